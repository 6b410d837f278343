// The script's "HashMap" library: string-to-int maps kept outside the script
// heap in one process-wide list, named by their index in it. The whole list
// can be packed into a script int array and restored from one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vant3vm {

class IVMArray;
struct SHLLArg;
struct SVMValue;

enum EHashMapFunction : unsigned {
    kHashMapCreate = 0,
    kHashMapDelete = 1,
    kHashMapClear = 2,
    kHashMapSet = 3,
    kHashMapErase = 4,
    kHashMapCount = 5,
    kHashMapIsEmpty = 6,
    kHashMapIsNotEmpty = 7,
    kHashMapContains = 8,
    kHashMapGet = 9,
    kHashMapKeys = 10,
    kHashMapValues = 11,
    kHashMapSaveToArray = 12,
    kHashMapLoadFromArray = 13,
    kHashMapFunctionCount = 14,
};

// Starts an empty list, destroying any maps held before.
void CreateHashMapLibrary();
// Destroys every map; the list is empty afterwards.
void DestroyHashMapLibrary();

// The operations behind the dispatcher. An invalid map number (negative,
// past the end or a free slot) gives false, 0 or an empty result.
int32_t HashMapCreate();
void HashMapDelete(int32_t map);
void HashMapClear(int32_t map);
bool HashMapSet(int32_t map, const std::string& key, int32_t value);
void HashMapErase(int32_t map, const std::string& key);
int32_t HashMapCount(int32_t map);
bool HashMapIsEmpty(int32_t map);
bool HashMapContains(int32_t map, const std::string& key);
bool HashMapGet(int32_t map, const std::string& key, int32_t* value);
// Keys and values walk the byte order of the keys, the same in every run.
std::vector<std::string> HashMapKeys(int32_t map);
std::vector<int32_t> HashMapValues(int32_t map);
// The number of slots in the list, free ones included.
int32_t HashMapSlotCount();

// Packs the whole list into the int array (reallocated). False without an
// array, for one that does not hold ints, when packing fails or when loading
// the image would be refused, the array kept.
bool HashMapSaveToArray(IVMArray* array);
// Replaces the list with the one packed in the array. The list is emptied
// first whatever follows; a failure keeps the maps read before it, except an
// image making more than a save's load may (256 MiB with its bytes), which
// is refused with a log line and leaves none.
bool HashMapLoadFromArray(IVMArray* array);

// The dispatcher (see hll_values.h for the convention).
void HashMapDispatch(SVMValue* result, unsigned index, SHLLArg** args);

// Serves "HashMap" with the dispatcher from now on.
void RegisterHashMapLibrary();

}  // namespace vant3vm
