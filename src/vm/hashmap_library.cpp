/*
 * Keeps string-to-int maps for scripts in one list shared by all calls, where a map's number is
 * its index. Deleting a map leaves a null slot for a later create, so the other numbers stay
 * valid. HashMapDispatch turns a library call's index and arguments into a call of the matching
 * function. Saving writes the list as a byte image, compresses it and packs it into an int array;
 * loading empties the list and then does the reverse. Writer and reader count the same memory
 * costs, so a list too large to load is refused when saved.
 */
#include "vm/hashmap_library.h"

#include <cstddef>
#include <cstdint>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/imemory.h"
#include "foundation/keyed_hash.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/size_limits.h"
#include "vm/heap/vm_views.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/obj_type.h"

namespace vant3vm {

namespace {

using CHashMap = common::NameMap<int32_t>;
using CEntry = CHashMap::value_type;

constexpr int32_t kImageVersion = 1;
// Stands in an image where a map's entry count would be. A count is never negative, so a freed
// slot cannot be taken for an empty map, which is written as 0.
constexpr int32_t kFreeSlot = -1;
// The unpacked size comes from script data: anything larger than this is
// refused before a byte is allocated.
constexpr int64_t kMaxImageSize = 64 * 1024 * 1024;

// What loading an image makes beside its bytes, counted by the writer and
// charged by the reader: a slot in the list (which grows by doubling), a
// map, and an entry's node with its key and value, link and hash, its
// bucket and its key's block. The array sits compressed in a save, so its
// size says nothing of the file's: 64 KB of array may unpack to 64 MiB of
// empty maps, which would make over a GB. An image and what loading it makes
// stay within what any save's load may make.
constexpr uint64_t kSlotCost = 2 * sizeof(std::unique_ptr<CHashMap>);
constexpr uint64_t kMapCost = common::HeapBlockCost(sizeof(CHashMap));
constexpr uint64_t kMaxImageCharge = common::kLoadCostFloor;

// MakeImage and ReadImage both use this sum. Changing how one side counts without the other could
// let a save succeed that the load then refuses.
uint64_t EntryCost(size_t keyLength) {
    constexpr uint64_t kNode = sizeof(void*) + sizeof(std::pair<const std::string, int32_t>) + sizeof(size_t);
    return common::HeapBlockCost(kNode) + sizeof(void*) + common::StringHeapCost(keyLength);
}

// The list is made on first use, so it does not depend on the order in which static objects are
// initialised. A null element is a freed slot.
std::vector<std::unique_ptr<CHashMap>>& Maps() {
    static std::vector<std::unique_ptr<CHashMap>> maps;
    return maps;
}

// Gives null for a negative number, one past the list and a freed slot alike, so callers need a
// single test. The maps are separate heap objects, so a pointer to one stays valid when the list
// grows.
CHashMap* Find(int32_t map) {
    auto& maps = Maps();
    if (map < 0 || static_cast<size_t>(map) >= maps.size()) return nullptr;
    return maps[static_cast<size_t>(map)].get();
}

// A script walks a map's keys and values, and a save holds them, in the
// byte order of the keys (common::EntriesInKeyOrder): the table's own order
// changes from run to run.
using common::EntriesInKeyOrder;

// `charge`: what loading the image will make beside its bytes.
std::vector<uint8_t> MakeImage(uint64_t& charge) {
    // The layout is the version, the slot count, then for each slot either -1 or an entry count
    // followed by its key and value pairs. A list of one map {"a": 5} and one freed slot is
    // written as 1, 2, 1, "a", 5, -1 and charged two slots, one map and one entry.
    fileimage::CFileImageMaker maker;
    const auto& maps = Maps();
    maker.WriteInt32(kImageVersion);
    maker.WriteInt32(static_cast<int32_t>(maps.size()));
    charge = 0;
    for (const auto& map : maps) {
        charge += kSlotCost;
        // Freed slots are written too, because map numbers are positions: leaving one out would
        // shift the numbers of the maps after it.
        if (!map) {
            maker.WriteInt32(kFreeSlot);
            continue;
        }
        charge += kMapCost;
        maker.WriteInt32(static_cast<int32_t>(map->size()));
        for (const CEntry* entry : EntriesInKeyOrder(*map)) {
            charge += EntryCost(entry->first.size());
            maker.WriteString(entry->first);
            maker.WriteInt32(entry->second);
        }
    }
    return maker.GetVector();
}

bool PackImageIntoIntArray(IVMArray& array, const std::vector<uint8_t>& image) {
    // The limit is also what lets the size fit the int taken by Compress and the int32 in element
    // 0.
    if (image.size() > static_cast<size_t>(kMaxImageSize)) return false;
    common::CInterfacePtr<ICompressor> compressor = quibb::CreateZlibCompressor(0);
    if (!compressor.Get()) return false;
    common::CInterfacePtr<IMemory> packed(compressor->Compress(image.data(), static_cast<int>(image.size())));
    if (!packed.Get() || packed->GetSize() <= 0 || packed->GetBuffer() == nullptr) return false;
    const int64_t packedSize = packed->GetSize();
    // Rounds up to whole words, with one more element for the unpacked size. A packed size of 10
    // gives 3 words and an array of 4. Failures before the Alloc leave the array as it was.
    const int64_t words = (packedSize + 3) / 4;
    if (!array.Alloc(static_cast<int32_t>(words + 1))) return false;
    if (!array.SetInt(0, static_cast<int32_t>(image.size()))) return false;
    const uint8_t* bytes = packed->GetBuffer();
    for (int64_t w = 0; w < words; ++w) {
        uint8_t chunk[4] = {0, 0, 0, 0};
        // The last word may be partly filled: of 10 bytes, word 2 takes 10 - 8 = 2 and keeps zeros
        // in its upper half. The packed length is not stored, so the reader hands this padding to
        // the decompressor as well.
        const int64_t take = packedSize - w * 4 < 4 ? packedSize - w * 4 : 4;
        std::memcpy(chunk, bytes + w * 4, static_cast<size_t>(take));
        // Built by shifts, so the stored words are the same whatever the machine's byte order;
        // UnpackImageFromIntArray takes them apart in the same order.
        const uint32_t word = uint32_t(chunk[0]) | uint32_t(chunk[1]) << 8 | uint32_t(chunk[2]) << 16 |
                              uint32_t(chunk[3]) << 24;
        if (!array.SetInt(static_cast<int32_t>(w + 1), static_cast<int32_t>(word))) return false;
    }
    return true;
}

bool UnpackImageFromIntArray(IVMArray& array, std::vector<uint8_t>& image) {
    const int32_t count = array.GetCount();
    // The byte copy below is handed on with an int size.
    if (count < 2 || (int64_t(count) - 1) * 4 > INT32_MAX) return false;
    const int32_t* sizeWord = array.GetIntPointer(0);
    if (sizeWord == nullptr) return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(count - 1) * 4);
    for (int32_t i = 1; i < count; ++i) {
        const int32_t* element = array.GetIntPointer(i);
        if (element == nullptr) return false;
        const uint32_t word = static_cast<uint32_t>(*element);
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
    }
    const int32_t imageSize = *sizeWord;
    // A size of 0 marks the rest of the array as an image that is not compressed.
    // PackImageIntoIntArray does not produce this, since an image has at least its version and
    // slot count. The length of such an image is charged in ReadImage.
    if (imageSize == 0) {
        image = std::move(bytes);
        return true;
    }
    // Checked before the buffer is made, because the size is whatever the script's array holds.
    if (imageSize < 0 || imageSize > kMaxImageSize) return false;
    common::CInterfacePtr<IDecompressor> decompressor = quibb::CreateZlibDecompressor();
    if (!decompressor.Get()) return false;
    image.assign(static_cast<size_t>(imageSize), 0);
    return quibb::DecompressExact(decompressor.Get(), image.data(), imageSize, bytes.data(),
                                  static_cast<int>(bytes.size()));
}

// Refuses an image past what it may make, leaving no map, with a line.
bool RefuseImage(const common::CLoadBudget& budget) {
    Maps().clear();
    WriteLogLine(common::Format(messages::Text(messages::Id::HashMapImageMakesTooMuch),
                                common::KiBForLog(budget.GetLimit())));
    return false;
}

bool ReadImage(const std::vector<uint8_t>& image) {
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    int32_t version = 0;
    if (!reader.ReadInt32(version) || version != kImageVersion) return false;
    int32_t slots = 0;
    if (!reader.ReadInt32(slots)) return false;
    // Each slot, map and entry charged before it is made.
    common::CLoadBudget budget(kMaxImageCharge);
    if (!budget.Charge(image.size())) return RefuseImage(budget);
    // Slots are appended, so the list must be empty on entry for slot s to get number s again;
    // HashMapLoadFromArray clears it first.
    auto& maps = Maps();
    // Nothing is reserved from the counts in the image. A count larger than the data ends at a
    // failed read or at the budget, and a failed read returns false with the slots read so far
    // still in the list.
    for (int32_t s = 0; s < slots; ++s) {
        int32_t entries = 0;
        if (!reader.ReadInt32(entries)) return false;
        if (!budget.Charge(kSlotCost)) return RefuseImage(budget);
        if (entries == kFreeSlot) {
            maps.emplace_back();
            continue;
        }
        if (!budget.Charge(kMapCost)) return RefuseImage(budget);
        maps.push_back(std::make_unique<CHashMap>());
        CHashMap& map = *maps.back();
        for (int32_t e = 0; e < entries; ++e) {
            std::string key;
            int32_t value = 0;
            if (!reader.ReadString(key) || !reader.ReadInt32(value)) return false;
            // Charged before the insertion and before the key is moved away, while its length can
            // still be read.
            if (!budget.Charge(EntryCost(key.size()))) return RefuseImage(budget);
            map.emplace(std::move(key), value);
        }
    }
    return true;
}

int32_t MapArg(SHLLArg** args) {
    const SHLLArg* arg = Arg(args, 0);
    // A missing argument becomes -1, which Find answers with null, so the call acts as one on a
    // map that does not exist.
    return arg ? arg->GetInt() : -1;
}

std::string KeyArg(SHLLArg** args) {
    const SHLLArg* arg = Arg(args, 1);
    return arg ? arg->GetString() : std::string();
}

}  // namespace

void CreateHashMapLibrary() { Maps().clear(); }

void DestroyHashMapLibrary() {
    auto& maps = Maps();
    maps.clear();
    // clear() frees the maps but keeps the list's own capacity; this asks for that memory back as
    // well.
    maps.shrink_to_fit();
}

int32_t HashMapCreate() {
    auto& maps = Maps();
    // Takes the lowest freed slot before growing the list. With maps 0, 1 and 2 and map 1 deleted,
    // the next two calls return 1 and 3. A number kept after its map was deleted can therefore
    // come to name a new map.
    for (size_t i = 0; i < maps.size(); ++i) {
        if (!maps[i]) {
            maps[i] = std::make_unique<CHashMap>();
            return static_cast<int32_t>(i);
        }
    }
    maps.push_back(std::make_unique<CHashMap>());
    return static_cast<int32_t>(maps.size() - 1);
}

void HashMapDelete(int32_t map) {
    // The slot is emptied, not erased from the list, which would renumber every map after it.
    if (Find(map)) Maps()[static_cast<size_t>(map)].reset();
}

void HashMapClear(int32_t map) {
    if (CHashMap* found = Find(map)) found->clear();
}

// True means that the map exists, not that the value was stored. To change the value of a present
// key, erase the key first.
bool HashMapSet(int32_t map, const std::string& key, int32_t value) {
    CHashMap* found = Find(map);
    if (!found) return false;
    found->emplace(key, value);  // a present key keeps its value
    return true;
}

void HashMapErase(int32_t map, const std::string& key) {
    if (CHashMap* found = Find(map)) found->erase(key);
}

int32_t HashMapCount(int32_t map) {
    const CHashMap* found = Find(map);
    return found ? static_cast<int32_t>(found->size()) : 0;
}

// False for a number without a map, although HashMapCount gives 0 there.
bool HashMapIsEmpty(int32_t map) {
    const CHashMap* found = Find(map);
    return found && found->empty();
}

bool HashMapContains(int32_t map, const std::string& key) {
    const CHashMap* found = Find(map);
    return found && found->count(key) != 0;
}

// `value` may be null to ask only whether the key is there, and it is left untouched when the
// result is false.
bool HashMapGet(int32_t map, const std::string& key, int32_t* value) {
    const CHashMap* found = Find(map);
    if (!found) return false;
    const auto it = found->find(key);
    if (it == found->end()) return false;
    if (value) *value = it->second;
    return true;
}

std::vector<std::string> HashMapKeys(int32_t map) {
    std::vector<std::string> keys;
    if (const CHashMap* found = Find(map)) {
        keys.reserve(found->size());
        for (const CEntry* entry : EntriesInKeyOrder(*found)) keys.push_back(entry->first);
    }
    return keys;
}

// Uses the same key order as HashMapKeys, so element i of both lists belongs to the same entry
// while the map is unchanged: {"b": 2, "a": 1} gives the keys a, b and the values 1, 2.
std::vector<int32_t> HashMapValues(int32_t map) {
    std::vector<int32_t> values;
    if (const CHashMap* found = Find(map)) {
        values.reserve(found->size());
        for (const CEntry* entry : EntriesInKeyOrder(*found)) values.push_back(entry->second);
    }
    return values;
}

// Counts freed slots too, so it is the bound of the map numbers and not the number of live maps.
int32_t HashMapSlotCount() { return static_cast<int32_t>(Maps().size()); }

bool HashMapSaveToArray(IVMArray* array) {
    if (array == nullptr || array->GetElementTypeCode() != kTypeInt) return false;
    // Refused, the array kept, when loading it back would be.
    uint64_t charge = 0;
    const std::vector<uint8_t> image = MakeImage(charge);
    // The same total that ReadImage charges: the image's bytes first, then its slots, maps and
    // entries.
    if (image.size() + charge > kMaxImageCharge) return false;
    return PackImageIntoIntArray(*array, image);
}

bool HashMapLoadFromArray(IVMArray* array) {
    // The current maps are dropped before the array is looked at, so a null or unreadable array
    // leaves the list empty.
    CreateHashMapLibrary();
    if (array == nullptr) return false;
    std::vector<uint8_t> image;
    if (!UnpackImageFromIntArray(*array, image)) return false;
    return ReadImage(image);
}

void HashMapDispatch(SVMValue* result, unsigned index, SHLLArg** args) {
    if (result == nullptr) return;
    // Create takes no argument: only the others read the map number.
    const int32_t map = index > kHashMapCreate && index < kHashMapSaveToArray ? MapArg(args) : -1;
    switch (index) {
    case kHashMapCreate: result->SetInt(HashMapCreate()); return;
    case kHashMapDelete: HashMapDelete(map); result->SetType(kTypeVoid); return;
    case kHashMapClear: HashMapClear(map); result->SetType(kTypeVoid); return;
    case kHashMapSet: {
        const SHLLArg* value = Arg(args, 2);
        result->SetBool(HashMapSet(map, KeyArg(args), value ? value->GetInt() : 0));
        return;
    }
    case kHashMapErase: HashMapErase(map, KeyArg(args)); result->SetType(kTypeVoid); return;
    case kHashMapCount: result->SetInt(HashMapCount(map)); return;
    case kHashMapIsEmpty: result->SetBool(HashMapIsEmpty(map)); return;
    case kHashMapIsNotEmpty: result->SetBool(!HashMapIsEmpty(map)); return;
    case kHashMapContains: result->SetBool(HashMapContains(map, KeyArg(args))); return;
    case kHashMapGet: {
        const SHLLArg* ref = Arg(args, 2);
        int32_t* target = ref ? ref->GetIntRef() : nullptr;
        // The lookup goes through a local, so the script's variable is written only when the key
        // was found. Without a reference argument the call still reports whether the key is
        // present.
        int32_t value = 0;
        const bool found = HashMapGet(map, KeyArg(args), &value);
        if (found && target) *target = value;
        result->SetBool(found);
        return;
    }
    case kHashMapKeys: result->SetStringArray(HashMapKeys(map)); return;
    case kHashMapValues: result->SetIntArray(HashMapValues(map)); return;
    case kHashMapSaveToArray: result->SetBool(HashMapSaveToArray(ArrayArg(args, 0))); return;
    case kHashMapLoadFromArray: result->SetBool(HashMapLoadFromArray(ArrayArg(args, 0))); return;
    default: result->SetInvalid(); return;
    }
}

void RegisterHashMapLibrary() { (void)hllbinder::RegisterDispatcher("HashMap", &HashMapDispatch); }

}  // namespace vant3vm
