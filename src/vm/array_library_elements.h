// Element-level operations the Array library's two halves share: typed reads
// that report a refused element, element references, the values handed to
// script callbacks, and the sorting, searching and comparing functions the
// dispatcher hands on. Every element is reached through the array's view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/messages.h"

namespace vant3vm {

class CArrayPage;
class CObjType;
class IVMArray;
struct SHLLArg;
struct SVMValue;

namespace arraylib {

// Element i through the view; a refused element (out of range or of another
// class) is reported with the array's page, the index and the count and
// reads as 0, false, 0.0 or "".
int32_t GetElementInt(IVMArray& array, int32_t i);
bool GetElementBool(IVMArray& array, int32_t i);
float GetElementFloat(IVMArray& array, int32_t i);
// The same reads on the page itself, the one kind of array there is,
// called without going through the view: a sort reads two elements for
// every test it asks of a script.
int32_t GetElementInt(CArrayPage& array, int32_t i);
float GetElementFloat(CArrayPage& array, int32_t i);
std::string GetElementString(IVMArray& array, int32_t i);
// Element i's text where it lies, up to its 0 byte ("" when refused), valid
// until the array or the page changes: for tests that read no more of it
// than they compare, since one text may be held by every element of an
// array (its length alone is a walk of the whole text).
const char* ElementText(IVMArray& array, int32_t i);

// The type's code with a generic reference replaced by its reference code.
int32_t EffectiveCode(const CObjType& type);

// Reports the message (which takes the type code) as an error notice.
void ReportType(messages::Id id, int32_t code);

// The reference At, First, Last and the searches return: into the array for
// value elements, to the referenced variable or page for reference
// elements; a typed null reference for an index outside the array.
void ElementReference(SVMValue& result, IVMArray& array, int32_t i);

// The value a script callback receives for element i: structs by reference
// (the page counted while the value lives), everything else by value.
SVMValue CallbackArgument(IVMArray& array, int32_t i);

// The reference to the array itself that sorting functions return.
void ArraySelfReference(SVMValue& result, IVMArray& array);

// Removes the elements `erase` marks (an index past it is kept), keeping
// the others in their order, in one pass of swaps and one resize, and
// releases the removed ones first to last, as erasing each in turn did;
// erasing them one at a time moved every later element each time, which is
// quadratic for an array emptied from its front. False when none was
// removed.
bool EraseMarked(IVMArray& array, const std::vector<bool>& erase);

// The functions built on element tests (sorting, searching, counting,
// filtering, comparing). False when the index is not one of them; otherwise
// the result is written. `second` is the second array of EraseValues,
// Equals and EqualsBy (checked by the caller), null for the rest.
bool DispatchOrdered(SVMValue& result, unsigned index, IVMArray& array, IVMArray* second, SHLLArg** args);

}  // namespace arraylib
}  // namespace vant3vm
