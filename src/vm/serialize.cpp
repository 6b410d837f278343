#include "vm/serialize.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>

#include "foundation/format.h"
#include "foundation/keyed_hash.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/size_limits.h"
#include "foundation/usernotice.h"
#include "vm/ain_file.h"
#include "vm/compressed_store.h"
#include "vm/heap/array_page.h"
#include "vm/heap/global_page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/heap/struct_page.h"
#include "vm/heap/type_class.h"
#include "vm/obj_type.h"
#include "vm/store_names.h"
#include "vm/vm.h"

namespace vant3vm {

const char kSerializeStructArrayKey[] = "cueugbbki_xaqake";

namespace {

using messages::Id;

constexpr int32_t kMagic = 1000;
constexpr int32_t kVersion = 9;
constexpr int32_t kHeaderSize = 64;
constexpr int32_t kOldHeaderSize = 56;
constexpr int32_t kEmptyText = 0x7FFFFFFF;
constexpr int32_t kMaxArrayLevels = 4;
// What the arrays of one load may create. Sizes are stored once per level
// and allocated rectangular, so a few bytes can ask for billions of arrays
// (an empty middle level hides the product from any check against the
// leaves): every array made at an outer level and every page-holding element
// counts as a page, every innermost element as a cell. A load makes at most
// one page and one cell for each byte of the unpacked file (a saved array
// takes at least four bytes for each page and cell it makes), at least the
// floors below whatever its size, and never more than the caps.
constexpr uint64_t kMaxLoadPages = uint64_t{1} << 20;
constexpr uint64_t kMaxLoadCells = uint64_t{1} << 24;
constexpr uint64_t kMinLoadPages = uint64_t{1} << 12;
constexpr uint64_t kMinLoadCells = uint64_t{1} << 16;
// Structs and arrays nest by value; a deeper chain than this is a damaged
// heap or a hostile file, and recursing on it would exhaust the stack.
constexpr int kMaxDepth = 64;
constexpr uint64_t kMaxStoredText = uint64_t{256} << 20;
// The values (array elements and struct members) a save may store again for
// pages it meets again, 4 MiB of them: a sound heap holds each page in one
// place and never meets one again.
constexpr uint64_t kMaxValuesStoredAgain = uint64_t{1} << 20;

bool Report(Id id, const std::string& name) { return usernotice::Error(common::Format(messages::Text(id), name)); }
bool ReportNumber(Id id, int32_t n) { return usernotice::Error(common::Format(messages::Text(id), n)); }

class CWriter {
public:
    void I32(int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    void Str(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
    }
    void PutAt(size_t pos, int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) bytes[pos + static_cast<size_t>(i)] = static_cast<uint8_t>(u >> (8 * i));
    }
    // Offsets are int32 in the file.
    bool Pos(int32_t& pos) const {
        if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
        pos = static_cast<int32_t>(bytes.size());
        return true;
    }
    std::vector<uint8_t> bytes;
};

// Reads the file's parts; with a budget, what a text read out of it keeps on
// the heap is charged before it is copied.
class CReader {
public:
    explicit CReader(const std::vector<uint8_t>& data, common::CLoadBudget* budget = nullptr)
        : m_data(data), m_budget(budget) {}
    // Charges a block of this many bytes about to be made for what is read.
    bool ChargeBlock(uint64_t bytes) { return !m_budget || m_budget->ChargeBlock(bytes); }
    bool I32(int32_t& v) {
        if (Remaining() < 4) return false;
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(m_data[m_pos + static_cast<size_t>(i)]) << (8 * i);
        v = static_cast<int32_t>(u);
        m_pos += 4;
        return true;
    }
    bool Str(std::string& s) {
        const uint8_t* start = m_data.data() + m_pos;
        const void* end = std::memchr(start, 0, Remaining());
        if (!end) return false;
        const size_t n = static_cast<size_t>(static_cast<const uint8_t*>(end) - start);
        if (m_budget && !m_budget->ChargeString(n)) return false;
        s.assign(reinterpret_cast<const char*>(start), n);
        m_pos += n + 1;
        return true;
    }
    bool Bytes(size_t n, std::string& s) {
        if (Remaining() < n) return false;
        s.assign(reinterpret_cast<const char*>(m_data.data() + m_pos), n);
        m_pos += n;
        return true;
    }
    // Moves only to a position inside the data.
    void SeekInside(int32_t offset) {
        if (offset >= 0 && static_cast<size_t>(offset) < m_data.size()) m_pos = static_cast<size_t>(offset);
    }
    size_t Remaining() const { return m_data.size() - m_pos; }
    size_t Pos() const { return m_pos; }

private:
    const std::vector<uint8_t>& m_data;
    common::CLoadBudget* m_budget;
    size_t m_pos = 0;
};

// A count read from the file, refused when entries of at least minBytes each
// could not fit in what is left.
bool ReadCount(CReader& r, size_t minBytes, int32_t& n) {
    if (!r.I32(n) || n < 0) return false;
    return static_cast<uint64_t>(n) * minBytes <= r.Remaining();
}

// A count and as many entries of `entrySize` bytes each in memory, charged
// before the list is sized.
bool ReadSizedCount(CReader& r, size_t minBytes, size_t entrySize, int32_t& n) {
    return ReadCount(r, minBytes, n) && r.ChargeBlock(uint64_t(n) * entrySize);
}

bool ReadValues(CReader& r, std::vector<int32_t>& values) {
    int32_t n = 0;
    if (!ReadSizedCount(r, 4, sizeof(int32_t), n)) return false;
    values.resize(static_cast<size_t>(n));
    for (int32_t& v : values)
        if (!r.I32(v)) return false;
    return true;
}

struct SObject {
    int32_t type = -1;  // saving: struct number until the types are collected
    std::vector<int32_t> values;
};

struct SRoot {
    int32_t code = 0;
    int32_t effective = 0;
    int32_t value = 0;
    int32_t extra = 0;
    std::string name;
};

struct SLeaf {
    int32_t type = 0;
    std::vector<int32_t> values;
};

struct SArrayEntry {
    std::vector<int32_t> sizes;  // innermost level first
    std::vector<SLeaf> leaves;
};

struct SMemberDesc {
    int32_t code = 0;
    int32_t effective = 0;
    std::string name;
};

struct SStructDesc {
    std::string name;
    std::vector<SMemberDesc> members;
};

struct SHeader {
    size_t position = 0;
    int32_t version = 0;
    int32_t recordOffset = -1;
    int32_t recordPresent = 0;
    int32_t words[16] = {};
};

// The type of an innermost element of arrays of that element type.
const CObjType& LeafType(const CObjType& elementType) {
    const CObjType* type = &elementType;
    while (type->code == kTypeArray) type = &type->FrontSubType();
    return *type;
}

// The code an innermost element is stored and restored by: an optional
// counts as what it holds.
int32_t LeafCode(const CObjType& elementType) {
    const CObjType& type = LeafType(elementType);
    return type.code == kTypeOptional ? type.GetEffectiveType() : type.code;
}

// Where a value lives: a slot of a variable page. Pages are looked up again
// on every access, since restoring may create pages and run constructors.
struct SSlot {
    int32_t page;
    int32_t slot;
};

// Checks the key and the header of an unpacked file; the reader is left
// after the header.
enum class EHeader { Ok, Silent, Reported };
EHeader ReadKeyAndHeader(CReader& r, const std::string& key, const std::string& fileName, bool fullHeader,
                         SHeader& header) {
    std::string storedKey;
    if (!r.Str(storedKey)) return EHeader::Silent;
    if (storedKey != key) {
        Report(Id::SerializeKeyMismatch, fileName);
        return EHeader::Reported;
    }
    header.position = r.Pos();
    int32_t magic = 0;
    if (!r.I32(magic) || !r.I32(header.version)) return EHeader::Silent;
    const int32_t size = !fullHeader && header.version < 8 ? kOldHeaderSize : kHeaderSize;
    if (r.Remaining() + 8 < static_cast<size_t>(size)) return EHeader::Silent;
    for (int32_t i = 2; i < size / 4; ++i) r.I32(header.words[i]);
    if (magic != kMagic) return EHeader::Silent;
    if (size == kHeaderSize) {
        header.recordOffset = header.words[14];
        header.recordPresent = header.words[15];
    }
    return EHeader::Ok;
}

class CSerializeLoader {
public:
    CSerializeLoader(CPageTable& table, const CAinFile& file) : m_table(table), m_file(file) {}

    // The file's bytes; the caller stores them.
    bool SaveGlobals(const std::string& key, const std::string& fileName, const std::string& group,
                     std::vector<uint8_t>& data, int32_t& count);
    // `loadLimit`: what the file's bytes and what is read out of them may
    // take in all (CCompressedStore::LoadCostLimit of the file as stored).
    bool LoadGlobals(const std::vector<uint8_t>& data, const std::string& key, const std::string& fileName,
                     const std::string& group, int32_t& count, uint64_t loadLimit = UINT64_MAX);
    bool SaveStructArray(const std::string& fileName, int32_t arrayPage, std::vector<uint8_t>& data);
    bool LoadStructArray(const std::vector<uint8_t>& data, const std::string& fileName, int32_t arrayPage,
                         uint64_t loadLimit = UINT64_MAX);
    // What a load of the file charges to its limit, the copies of a text
    // named more than once included: a writer pads the stored file for it.
    // Zero when the bytes do not read.
    uint64_t LoadCost(const std::vector<uint8_t>& data, const std::string& key);

    static bool ReadStoreFile(CCompressedStore& store, const std::string& fileName, std::vector<uint8_t>& data,
                              uint64_t& loadLimit) {
        uint64_t stored = 0;
        if (!store.Read(fileName, data, &stored) || data.empty()) return false;
        loadLimit = CCompressedStore::LoadCostLimit(stored);
        return true;
    }

private:
    // A save walks the values held inside the roots as a tree, one visit a
    // page; a sound heap holds each page in one place, so the visits are
    // at most its entries. A heap read from an image can hold one page in
    // many places, and the walk stored it anew in each (a chain of n such
    // pages stored 2^n): visits past the table's entries and
    // CPageTable::kCopyPagesBeyondTheTable, or texts past kMaxStoredText bytes, refuse the
    // save with a line naming the file. A text's page met again names the
    // text already stored (its load copies it for each name, as it would
    // copy a text stored for each); an array or a struct met again is
    // stored again, its values past kMaxValuesStoredAgain refusing the save.
    void BeginStore(const std::string& fileName);
    bool TakeStore(size_t textBytes);
    // Marks the page met; true when the walk met it before.
    bool MeetAgain(int32_t pageNumber);
    bool TakeValuesAgain(uint64_t values);
    bool StoreValue(int32_t code, int32_t word, int32_t& stored, int depth);
    bool StoreString(int32_t word, int32_t& stored);
    bool StoreStruct(int32_t pageNumber, int32_t& stored, int depth);
    bool StoreArray(int32_t pageNumber, int32_t& stored, int depth);
    bool WalkArray(int32_t pageNumber, int32_t level, SArrayEntry& entry, int depth);
    void CollectStructTypes();
    bool BuildFile(const std::string& key, const std::string& group, std::vector<uint8_t>& data);

    bool ReadFile(const std::vector<uint8_t>& data, const std::string& key, const std::string& fileName,
                  uint64_t loadLimit);
    bool ReadParts(const std::vector<uint8_t>& data, const std::string& key, const std::string& fileName);
    // The global roots by name, as a load of globals indexes them.
    bool IndexRoots(common::NameMap<size_t>& byName);
    bool RestoreValue(int32_t code, SSlot at, int32_t stored, int depth);
    bool RestoreString(SSlot at, int32_t stored);
    bool RestoreStruct(SSlot at, int32_t stored, int depth);
    bool StoredArrayFits(SSlot at, int32_t stored) const;
    bool WriteArray(SSlot at, int32_t stored, int depth);
    bool TakeArrayBudget(const SArrayEntry& entry, const CObjType& elementType);
    // Counts pages and cells about to be made against the load's budget.
    bool TakePages(uint64_t pages, uint64_t cells);
    // What the load's copies of texts named more than once charge past the
    // file's own copy of every text: at most, since every name in the file
    // is counted, restored or not.
    uint64_t TextCopiesPastTheFile() const;
    bool FillArray(int32_t pageNumber, int32_t level, const SArrayEntry& entry, size_t& nextLeaf, int depth);
    // CAinFile::FindVariableIndex, a long list through an index of its key
    // names.
    int32_t FindMember(const std::vector<SVariable>& members, const std::string& name);

    CPageTable& m_table;
    const CAinFile& m_file;
    std::string m_fileName;
    std::string m_group;
    std::vector<SObject> m_objects;
    std::vector<SRoot> m_roots;
    std::vector<std::string> m_strings;
    std::vector<SArrayEntry> m_arrays;
    std::vector<int32_t> m_scalars;
    std::vector<int32_t> m_saveTypes;  // struct numbers
    std::vector<SStructDesc> m_loadTypes;
    // Every object and array entry is restored at most once: a file whose
    // entries name each other cannot make the load go round.
    std::vector<bool> m_objectUsed;
    std::vector<bool> m_arrayUsed;
    // Whether an array entry's leaves are not all of one element type: every
    // global or member naming the entry asked it, and a file may name one
    // entry of many leaves by many members.
    std::vector<bool> m_arrayLeavesMixed;
    // What the texts' copies into their pages may make before they are
    // charged: each text once, as the writer names each (the file's own
    // copy, read out of it, was charged). A file may name one long text from
    // every member and element, each a copy.
    uint64_t m_textCopiesLeft = 0;
    uint64_t m_storesLimit = 0;
    uint64_t m_storesLeft = 0;
    uint64_t m_storedTextLeft = 0;
    uint64_t m_valuesAgainLeft = 0;
    bool m_storeRefused = false;
    std::vector<bool> m_metPages;
    // The index in m_strings of each text's page stored.
    std::unordered_map<int32_t, int32_t> m_storedTextOfPage;
    uint64_t m_pagesLimit = kMinLoadPages;
    uint64_t m_cellsLimit = kMinLoadCells;
    uint64_t m_pagesLeft = kMinLoadPages;
    uint64_t m_cellsLeft = kMinLoadCells;
    common::CLoadBudget m_budget{UINT64_MAX};
    // For each struct's member list met, the first member of each key name:
    // every stored member of every object looked its name up in the list,
    // so a file of c members cost c times the struct's members.
    std::unordered_map<const std::vector<SVariable>*, common::NameMap<int32_t>> m_memberIndexes;
};

// ---- saving

void CSerializeLoader::BeginStore(const std::string& fileName) {
    m_fileName = fileName;
    m_storesLimit = static_cast<uint64_t>(m_table.GetEntryCount()) + CPageTable::kCopyPagesBeyondTheTable;
    m_storesLeft = m_storesLimit;
    m_storedTextLeft = kMaxStoredText;
    m_valuesAgainLeft = kMaxValuesStoredAgain;
    m_storeRefused = false;
    m_metPages.assign(static_cast<size_t>(m_table.GetEntryCount()), false);
    m_storedTextOfPage.clear();
}

bool CSerializeLoader::MeetAgain(int32_t pageNumber) {
    if (pageNumber < 0 || static_cast<size_t>(pageNumber) >= m_metPages.size()) return false;
    const bool met = m_metPages[static_cast<size_t>(pageNumber)];
    m_metPages[static_cast<size_t>(pageNumber)] = true;
    return met;
}

bool CSerializeLoader::TakeValuesAgain(uint64_t values) {
    if (values <= m_valuesAgainLeft) {
        m_valuesAgainLeft -= values;
        return true;
    }
    if (!m_storeRefused) {
        m_storeRefused = true;
        WriteLogLine(common::Format(messages::Text(Id::SerializeSaveValuesAgainTooMany), m_fileName,
                                    static_cast<int32_t>(kMaxValuesStoredAgain)));
    }
    return false;
}

bool CSerializeLoader::TakeStore(size_t textBytes) {
    if (m_storesLeft > 0 && textBytes <= m_storedTextLeft) {
        --m_storesLeft;
        m_storedTextLeft -= textBytes;
        return true;
    }
    if (!m_storeRefused) {
        m_storeRefused = true;
        WriteLogLine(common::Format(messages::Text(Id::SerializeSaveTooLarge), m_fileName,
                                    static_cast<int32_t>(std::min<uint64_t>(m_storesLimit, INT32_MAX)),
                                    static_cast<int32_t>(kMaxStoredText >> 10)));
    }
    return false;
}

bool CSerializeLoader::StoreValue(int32_t code, int32_t word, int32_t& stored, int depth) {
    if (code == kTypeVoid || code == kTypeDelegate) {
        stored = 0;
        return true;
    }
    if (IsScalarType(code)) {
        stored = word;
        return true;
    }
    if (IsReferenceType(code)) {
        stored = -1;
        return true;
    }
    switch (code) {
    case kTypeString: return StoreString(word, stored);
    case kTypeStruct: return StoreStruct(word, stored, depth);
    case kTypeArray: return StoreArray(word, stored, depth);
    default: return false;
    }
}

bool CSerializeLoader::StoreString(int32_t word, int32_t& stored) {
    if (word == -1) {
        stored = -1;
        return true;
    }
    const CStringPage* page = m_table.GetStringPage(word);
    if (!page || !page->Get()) return false;
    const std::string_view text = page->Get();
    if (!TakeStore(text.size())) return false;
    if (text.empty()) {
        stored = kEmptyText;
        return true;
    }
    const auto [at, first] = m_storedTextOfPage.try_emplace(word, static_cast<int32_t>(m_strings.size()));
    stored = at->second;
    if (first) m_strings.emplace_back(text);
    return true;
}

bool CSerializeLoader::StoreStruct(int32_t pageNumber, int32_t& stored, int depth) {
    if (pageNumber == -1) {
        stored = -1;
        return true;
    }
    if (depth > kMaxDepth || !TakeStore(0)) return false;
    const CStructPage* page = m_table.GetStructPage(pageNumber);
    if (!page || !page->GetStructRecord()) return false;
    const int32_t structNumber = page->GetStructIndex();
    if (structNumber < 0) return false;
    const std::vector<SVariable>& members = page->GetStructRecord()->members;
    if (MeetAgain(pageNumber) && !TakeValuesAgain(members.size())) return false;
    const size_t index = m_objects.size();
    m_objects.push_back(SObject{structNumber, {}});
    std::vector<int32_t> list;
    list.reserve(members.size());
    for (size_t j = 0; j < members.size(); ++j) {
        int32_t word = 0;
        // Re-fetched: storing a member never changes the heap, but the page
        // pointer must not outlive a vector it does not own.
        if (!m_table.GetStructPage(pageNumber)->GetSlot(static_cast<int32_t>(j), word)) return false;
        int32_t value = word;
        if (j == 0 || members[j - 1].type.code != kTypeOptional) {
            const CObjType& type = members[j].type;
            const int32_t code = type.code == kTypeOptional ? type.GetEffectiveType() : type.code;
            if (!StoreValue(code, word, value, depth + 1)) return false;
        }
        list.push_back(static_cast<int32_t>(m_scalars.size()));
        m_scalars.push_back(value);
    }
    m_objects[index].values = std::move(list);
    stored = static_cast<int32_t>(index);
    return true;
}

bool CSerializeLoader::StoreArray(int32_t pageNumber, int32_t& stored, int depth) {
    if (pageNumber == -1) {
        stored = -1;
        return true;
    }
    if (depth > kMaxDepth) return false;
    CArrayPage* page = m_table.GetArrayPage(pageNumber);
    if (!page) return false;
    const int32_t levels = page->GetElementType()->GetArrayNesting() + 2;
    if (levels > kMaxArrayLevels) return Report(Id::SerializeTooManyArrayLevels, m_fileName);
    const size_t index = m_arrays.size();
    m_arrays.emplace_back();
    SArrayEntry entry;
    entry.sizes.assign(static_cast<size_t>(levels), 0);
    if (!WalkArray(pageNumber, levels - 1, entry, depth)) return false;
    m_arrays[index] = std::move(entry);
    stored = static_cast<int32_t>(index);
    return true;
}

bool CSerializeLoader::WalkArray(int32_t pageNumber, int32_t level, SArrayEntry& entry, int depth) {
    CArrayPage* page = m_table.GetArrayPage(pageNumber);
    if (!page || !TakeStore(0)) return false;
    const int32_t count = page->GetCount();
    // An outer level stores no values of its own: its arrays count theirs.
    const uint64_t values = level > 0 ? 0 : static_cast<uint64_t>(std::max(count, page->GetSlotCount()));
    if (MeetAgain(pageNumber) && !TakeValuesAgain(values)) return false;
    entry.sizes[static_cast<size_t>(level)] = count;
    if (level > 0) {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t* element = m_table.GetArrayPage(pageNumber)->ElementAt(i);
            if (!element || !m_table.GetArrayPage(*element)) return false;
            if (!WalkArray(*element, level - 1, entry, depth)) return false;
        }
        return true;
    }
    SLeaf leaf;
    leaf.type = LeafCode(*page->GetElementType());
    if (IsScalarType(leaf.type)) {
        const int32_t* slots = page->GetSlots();
        if (slots) leaf.values.assign(slots, slots + page->GetSlotCount());
    } else {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t* element = m_table.GetArrayPage(pageNumber)->ElementAt(i);
            int32_t value = 0;
            if (!element || !StoreValue(leaf.type, *element, value, depth + 1)) return false;
            leaf.values.push_back(value);
        }
    }
    entry.leaves.push_back(std::move(leaf));
    return true;
}

void CSerializeLoader::CollectStructTypes() {
    std::map<int32_t, int32_t> order;
    for (size_t i = 1; i < m_objects.size(); ++i) order[m_objects[i].type] = 0;
    m_saveTypes.clear();
    for (auto& [number, index] : order) {
        index = static_cast<int32_t>(m_saveTypes.size());
        m_saveTypes.push_back(number);
    }
    for (size_t i = 1; i < m_objects.size(); ++i) m_objects[i].type = order[m_objects[i].type];
}

bool CSerializeLoader::BuildFile(const std::string& key, const std::string& group, std::vector<uint8_t>& data) {
    CWriter w;
    w.Str(key);
    const size_t headerPos = w.bytes.size();
    w.bytes.resize(headerPos + kHeaderSize, 0);
    w.Str(group);
    int32_t header[16] = {kMagic, kVersion, kHeaderSize, static_cast<int32_t>(m_roots.size()) - 1};
    if (!w.Pos(header[4])) return false;
    header[5] = static_cast<int32_t>(m_objects.size());
    for (const SObject& o : m_objects) {
        w.I32(o.type);
        w.I32(static_cast<int32_t>(o.values.size()));
        for (int32_t v : o.values) w.I32(v);
    }
    if (!w.Pos(header[6])) return false;
    header[7] = static_cast<int32_t>(m_roots.size());
    for (const SRoot& r : m_roots) {
        w.I32(r.code);
        w.I32(r.effective);
        w.I32(r.value);
        w.I32(r.extra);
        w.Str(r.name);
    }
    if (!w.Pos(header[8])) return false;
    header[9] = static_cast<int32_t>(m_strings.size());
    for (const std::string& s : m_strings) w.Str(s);
    if (!w.Pos(header[10])) return false;
    header[11] = static_cast<int32_t>(m_arrays.size());
    for (const SArrayEntry& a : m_arrays) {
        w.I32(static_cast<int32_t>(a.sizes.size()));
        for (int32_t s : a.sizes) w.I32(s);
        w.I32(static_cast<int32_t>(a.leaves.size()));
        for (const SLeaf& leaf : a.leaves) {
            w.I32(static_cast<int32_t>(leaf.values.size()));
            w.I32(leaf.type);
            for (int32_t v : leaf.values) w.I32(v);
        }
    }
    if (!w.Pos(header[12])) return false;
    header[13] = static_cast<int32_t>(m_scalars.size());
    for (int32_t v : m_scalars) w.I32(v);
    w.I32(static_cast<int32_t>(m_saveTypes.size()));
    for (int32_t number : m_saveTypes) {
        const SStruct& s = m_file.structs[static_cast<size_t>(number)];
        w.Str(s.name);
        w.I32(static_cast<int32_t>(s.members.size()));
        for (const SVariable& m : s.members) {
            w.I32(m.type.code);
            w.I32(m.type.GetEffectiveType());
            w.Str(m.secondName);
        }
    }
    if (!w.Pos(header[14])) return false;
    header[15] = 0;
    for (int i = 0; i < 16; ++i) w.PutAt(headerPos + static_cast<size_t>(i) * 4, header[i]);
    data = std::move(w.bytes);
    return true;
}

bool CSerializeLoader::SaveGlobals(const std::string& key, const std::string& fileName, const std::string& group,
                                   std::vector<uint8_t>& data, int32_t& count) {
    count = 0;
    BeginStore(fileName);
    if (group.empty()) return false;
    const int32_t groupNumber = m_file.FindObjectGroup(group);
    const CGlobalPage* globals = m_table.GetGlobalPage(m_table.GetGlobalPageNumber());
    if (!globals) return false;
    const std::vector<SVariable>& list = m_file.globals;
    m_roots.assign(list.size() + 1, SRoot{});
    m_objects.assign(1, SObject{-1, {}});
    int32_t stored = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const SVariable& g = list[i];
        if (g.objectGroup != groupNumber || groupNumber < 0 || g.secondName.empty()) continue;
        const int32_t slot = static_cast<int32_t>(i);
        SRoot& root = m_roots[i];
        root.code = g.type.code;
        root.effective = g.type.GetEffectiveType();
        root.name = g.secondName;
        if (g.type.code == kTypeOptional &&
            !m_table.GetGlobalPage(m_table.GetGlobalPageNumber())->GetSlot(slot + 1, root.extra))
            return false;
        int32_t word = 0;
        if (!m_table.GetGlobalPage(m_table.GetGlobalPageNumber())->GetSlot(slot, word)) return false;
        int32_t value = 0;
        if (!StoreValue(root.effective, word, value, 0)) return false;
        m_roots[i].value = value;
        m_objects[0].values.push_back(slot);
        ++stored;
    }
    CollectStructTypes();
    if (!BuildFile(key, group, data)) return false;
    count = stored;
    return true;
}

bool CSerializeLoader::SaveStructArray(const std::string& fileName, int32_t arrayPage, std::vector<uint8_t>& data) {
    BeginStore(fileName);
    CArrayPage* page = m_table.GetArrayPage(arrayPage);
    if (!page || page->GetCount() < 1 || page->GetElementType()->code != kTypeStruct) return false;
    const int32_t count = page->GetCount();
    m_roots.assign(static_cast<size_t>(count) + 1, SRoot{});
    m_objects.assign(1, SObject{-1, {}});
    for (int32_t i = 0; i < count; ++i) {
        const int32_t* element = m_table.GetArrayPage(arrayPage)->ElementAt(i);
        int32_t value = 0;
        if (!element || !StoreStruct(*element, value, 0)) return false;
        SRoot& root = m_roots[static_cast<size_t>(i)];
        root.code = kTypeStruct;
        root.effective = kTypeStruct;
        root.value = value;
        m_objects[0].values.push_back(i);
    }
    CollectStructTypes();
    return BuildFile(kSerializeStructArrayKey, kSerializeStructArrayKey, data);
}

// ---- loading

bool CSerializeLoader::ReadFile(const std::vector<uint8_t>& data, const std::string& key,
                                const std::string& fileName, uint64_t loadLimit) {
    m_fileName = fileName;
    if (data.empty()) return false;
    // The bytes and every list and text read out of them, each charged before
    // it is made.
    m_budget = common::CLoadBudget(loadLimit);
    const auto bits = [](size_t n) { return uint64_t(n + 63) / 64 * 8; };
    if (!m_budget.Charge(data.size()) || !ReadParts(data, key, fileName) ||
        !m_budget.ChargeBlock(bits(m_objects.size())) || !m_budget.ChargeBlock(bits(m_arrays.size())) ||
        !m_budget.ChargeBlock(bits(m_arrays.size())))
        return RefuseLoadPastLimit(m_fileName, m_budget);
    m_objectUsed.assign(m_objects.size(), false);
    m_arrayUsed.assign(m_arrays.size(), false);
    m_arrayLeavesMixed.assign(m_arrays.size(), false);
    m_textCopiesLeft = 0;
    for (const std::string& text : m_strings) m_textCopiesLeft += common::StringHeapCost(text.size());
    for (size_t i = 0; i < m_arrays.size(); ++i) {
        const std::vector<SLeaf>& leaves = m_arrays[i].leaves;
        m_arrayLeavesMixed[i] = std::any_of(leaves.begin(), leaves.end(),
                                            [&](const SLeaf& leaf) { return leaf.type != leaves.front().type; });
    }
    return true;
}

bool CSerializeLoader::ReadParts(const std::vector<uint8_t>& data, const std::string& key,
                                 const std::string& fileName) {
    m_pagesLimit = std::min(kMaxLoadPages, std::max<uint64_t>(kMinLoadPages, data.size()));
    m_cellsLimit = std::min(kMaxLoadCells, std::max<uint64_t>(kMinLoadCells, data.size()));
    m_pagesLeft = m_pagesLimit;
    m_cellsLeft = m_cellsLimit;
    CReader r(data, &m_budget);
    SHeader header;
    if (ReadKeyAndHeader(r, key, fileName, false, header) != EHeader::Ok) return false;
    if (header.version < 7 || header.version > 9)
        return ReportNumber(Id::SerializeVersionUnsupported, header.version);
    // Offsets and counts: object, root, string, array, scalar.
    const int32_t* words = header.words + 4;
    if (!r.Str(m_group)) return false;
    for (int32_t count : {words[1], words[3], words[5], words[7], words[9]})
        if (count < 0) return false;

    r.SeekInside(words[0]);
    if (words[1] > 0) {
        if (static_cast<uint64_t>(words[1]) * 8 > r.Remaining() ||
            !r.ChargeBlock(uint64_t(words[1]) * sizeof(SObject)))
            return false;
        m_objects.resize(static_cast<size_t>(words[1]));
        for (SObject& o : m_objects)
            if (!r.I32(o.type) || !ReadValues(r, o.values)) return false;
    }
    r.SeekInside(words[2]);
    if (words[3] > 0) {
        if (static_cast<uint64_t>(words[3]) * 17 > r.Remaining() || !r.ChargeBlock(uint64_t(words[3]) * sizeof(SRoot)))
            return false;
        m_roots.resize(static_cast<size_t>(words[3]));
        for (SRoot& root : m_roots)
            if (!r.I32(root.code) || !r.I32(root.effective) || !r.I32(root.value) || !r.I32(root.extra) ||
                !r.Str(root.name))
                return false;
    }
    r.SeekInside(words[4]);
    if (words[5] > 0) {
        if (static_cast<uint64_t>(words[5]) > r.Remaining() ||
            !r.ChargeBlock(uint64_t(words[5]) * sizeof(std::string)))
            return false;
        m_strings.resize(static_cast<size_t>(words[5]));
        for (std::string& s : m_strings)
            if (!r.Str(s)) return false;
    }
    r.SeekInside(words[6]);
    if (words[7] > 0) {
        if (static_cast<uint64_t>(words[7]) * 8 > r.Remaining() ||
            !r.ChargeBlock(uint64_t(words[7]) * sizeof(SArrayEntry)))
            return false;
        m_arrays.resize(static_cast<size_t>(words[7]));
        for (SArrayEntry& a : m_arrays) {
            if (!ReadValues(r, a.sizes)) return false;
            int32_t leaves = 0;
            if (!ReadSizedCount(r, 8, sizeof(SLeaf), leaves)) return false;
            a.leaves.resize(static_cast<size_t>(leaves));
            for (SLeaf& leaf : a.leaves) {
                int32_t m = 0;
                if (!ReadCount(r, 4, m) || !r.I32(leaf.type) || static_cast<uint64_t>(m) * 4 > r.Remaining() ||
                    !r.ChargeBlock(uint64_t(m) * sizeof(int32_t)))
                    return false;
                leaf.values.resize(static_cast<size_t>(m));
                for (int32_t& v : leaf.values) r.I32(v);
            }
        }
    }
    r.SeekInside(words[8]);
    if (words[9] > 0) {
        if (static_cast<uint64_t>(words[9]) * 4 > r.Remaining() ||
            !r.ChargeBlock(uint64_t(words[9]) * sizeof(int32_t)))
            return false;
        m_scalars.resize(static_cast<size_t>(words[9]));
        for (int32_t& v : m_scalars) r.I32(v);
    }
    int32_t types = 0;
    if (!ReadSizedCount(r, 5, sizeof(SStructDesc), types)) return false;
    m_loadTypes.resize(static_cast<size_t>(types));
    for (SStructDesc& t : m_loadTypes) {
        int32_t members = 0;
        if (!r.Str(t.name) || !ReadSizedCount(r, 9, sizeof(SMemberDesc), members)) return false;
        t.members.resize(static_cast<size_t>(members));
        for (SMemberDesc& m : t.members)
            if (!r.I32(m.code) || !r.I32(m.effective) || !r.Str(m.name)) return false;
    }
    return true;
}

bool CSerializeLoader::IndexRoots(common::NameMap<size_t>& byName) {
    // A hash node with its key and value, and its bucket.
    constexpr uint64_t kIndexEntrySize = sizeof(void*) + sizeof(std::pair<const std::string, size_t>) + sizeof(size_t);
    for (int32_t index : m_objects[0].values) {
        if (index < 0 || static_cast<size_t>(index) >= m_roots.size()) return false;
        const std::string& name = m_roots[static_cast<size_t>(index)].name;
        if (!m_budget.Charge(common::HeapBlockCost(kIndexEntrySize) + sizeof(void*) + common::StringHeapCost(name.size())))
            return false;
        byName[name] = static_cast<size_t>(index);
    }
    return true;
}

uint64_t CSerializeLoader::TextCopiesPastTheFile() const {
    std::vector<uint64_t> names(m_strings.size(), 0);
    const auto name = [&](int32_t stored) {
        if (stored >= 0 && static_cast<size_t>(stored) < names.size()) ++names[static_cast<size_t>(stored)];
    };
    for (const SRoot& root : m_roots)
        if (root.effective == kTypeString) name(root.value);
    for (size_t i = 1; i < m_objects.size(); ++i) {
        const SObject& object = m_objects[i];
        if (object.type < 0 || static_cast<size_t>(object.type) >= m_loadTypes.size()) continue;
        const std::vector<SMemberDesc>& members = m_loadTypes[static_cast<size_t>(object.type)].members;
        for (size_t k = 0; k < members.size() && k < object.values.size(); ++k) {
            const int32_t scalar = object.values[k];
            if (members[k].effective == kTypeString && scalar >= 0 && static_cast<size_t>(scalar) < m_scalars.size())
                name(m_scalars[static_cast<size_t>(scalar)]);
        }
    }
    for (const SArrayEntry& entry : m_arrays)
        for (const SLeaf& leaf : entry.leaves)
            if (leaf.type == kTypeString)
                for (const int32_t value : leaf.values) name(value);
    // The load charges each copy past what the file's own copies of all its
    // texts cover.
    uint64_t copies = 0;
    uint64_t covered = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const uint64_t cost = common::StringHeapCost(m_strings[i].size());
        copies += names[i] * cost;
        covered += cost;
    }
    return copies > covered ? copies - covered : 0;
}

uint64_t CSerializeLoader::LoadCost(const std::vector<uint8_t>& data, const std::string& key) {
    common::NameMap<size_t> byName;
    if (!ReadFile(data, key, "", UINT64_MAX)) return 0;
    if (!m_objects.empty() && !IndexRoots(byName)) return 0;
    return m_budget.GetUsed() + TextCopiesPastTheFile();
}

bool CSerializeLoader::RestoreValue(int32_t code, SSlot at, int32_t stored, int depth) {
    if (IsScalarType(code)) return m_table.SetVariable(at.page, at.slot, stored);
    if (code == kTypeVoid || code == kTypeDelegate || IsReferenceType(code)) return true;
    switch (code) {
    case kTypeString: return RestoreString(at, stored);
    case kTypeStruct: return RestoreStruct(at, stored, depth);
    case kTypeArray: return WriteArray(at, stored, depth);
    default: return false;
    }
}

bool CSerializeLoader::RestoreString(SSlot at, int32_t stored) {
    int32_t word = 0;
    if (!m_table.GetVariable(at.page, at.slot, word)) return false;
    if (stored == -1) {
        if (m_table.GetStringPage(word)) m_table.Release(word);
        return m_table.SetVariable(at.page, at.slot, -1);
    }
    if (stored != kEmptyText && (stored < 0 || static_cast<size_t>(stored) >= m_strings.size())) return false;
    const uint64_t copy =
        stored == kEmptyText ? 0 : common::StringHeapCost(m_strings[static_cast<size_t>(stored)].size());
    const uint64_t covered = std::min(copy, m_textCopiesLeft);
    m_textCopiesLeft -= covered;
    if (!m_budget.Charge(copy - covered)) return RefuseLoadPastLimit(m_fileName, m_budget);
    if (!m_table.GetStringPage(word)) {
        word = m_table.CreateEmptyString();
        if (word < 0) return false;
        if (!m_table.SetVariable(at.page, at.slot, word)) {
            m_table.Release(word);
            return false;
        }
    }
    CStringPage* page = m_table.GetStringPage(word);
    return page && page->Assign(stored == kEmptyText ? std::string() : m_strings[static_cast<size_t>(stored)]);
}

bool CSerializeLoader::RestoreStruct(SSlot at, int32_t stored, int depth) {
    int32_t word = 0;
    if (!m_table.GetVariable(at.page, at.slot, word)) return false;
    if (stored == -1) {
        if (m_table.GetStructPage(word)) m_table.Release(word);
        return m_table.SetVariable(at.page, at.slot, -1);
    }
    if (depth > kMaxDepth || stored < 1 || static_cast<size_t>(stored) >= m_objects.size()) return false;
    if (m_objectUsed[static_cast<size_t>(stored)]) return false;
    m_objectUsed[static_cast<size_t>(stored)] = true;
    const SObject& object = m_objects[static_cast<size_t>(stored)];
    if (object.type < 0 || static_cast<size_t>(object.type) >= m_loadTypes.size()) return false;
    const SStructDesc& type = m_loadTypes[static_cast<size_t>(object.type)];
    if (object.values.size() != type.members.size()) return false;
    if (!m_table.GetStructPage(word)) {
        // The struct's value makes the pages of what it holds by value too.
        const auto found = m_file.structsByName.find(type.name);
        if (found != m_file.structsByName.end() &&
            !TakePages(std::max<uint64_t>(1, m_file.StructValuePages(found->second)), 0))
            return false;
        word = m_table.CreateStructPageByName(type.name);
        if (word < 0) return false;
        if (!m_table.SetVariable(at.page, at.slot, word)) {
            m_table.Release(word);
            return false;
        }
    }
    const int32_t pageNumber = word;
    for (size_t k = 0; k < type.members.size(); ++k) {
        const int32_t scalar = object.values[k];
        if (scalar < 0 || static_cast<size_t>(scalar) >= m_scalars.size()) return false;
        const SMemberDesc& member = type.members[k];
        if (member.name == "<vtable>") continue;
        const CStructPage* page = m_table.GetStructPage(pageNumber);
        if (!page || !page->GetStructRecord()) return false;
        const std::vector<SVariable>& members = page->GetStructRecord()->members;
        const int32_t j = FindMember(members, member.name);
        if (j < 0) continue;
        const CObjType& current = members[static_cast<size_t>(j)].type;
        if (current.code != member.code || current.GetEffectiveType() != member.effective) continue;
        if (member.effective == kTypeArray &&
            !StoredArrayFits(SSlot{pageNumber, j}, m_scalars[static_cast<size_t>(scalar)]))
            continue;
        if (!RestoreValue(member.effective, SSlot{pageNumber, j}, m_scalars[static_cast<size_t>(scalar)],
                          depth + 1))
            return false;
        if (member.code == kTypeOptional) {
            if (k + 1 >= object.values.size()) return false;
            const int32_t flag = object.values[k + 1];
            if (flag < 0 || static_cast<size_t>(flag) >= m_scalars.size()) return false;
            if (!m_table.SetVariable(pageNumber, j + 1, m_scalars[static_cast<size_t>(flag)])) return false;
        }
    }
    return true;
}

int32_t CSerializeLoader::FindMember(const std::vector<SVariable>& members, const std::string& name) {
    // A short list is scanned sooner than hashed.
    constexpr size_t kIndexedFrom = 32;
    if (name.empty() || members.size() < kIndexedFrom) return CAinFile::FindVariableIndex(members, name);
    const auto [at, made] = m_memberIndexes.try_emplace(&members);
    common::NameMap<int32_t>& index = at->second;
    if (made) {
        for (size_t i = 0; i < members.size(); ++i)
            if (!members[i].secondName.empty()) index.emplace(members[i].secondName, static_cast<int32_t>(i));
    }
    const auto found = index.find(name);
    return found == index.end() ? -1 : found->second;
}

// Whether a stored array may go into the array in the slot: its levels and
// its leaves' element type must be the array's. One saved before the
// element type changed (array<int> then, array<float> now) does not fit and
// is passed over like a global whose type changed, keeping its value. What
// WriteArray refuses as damage (an entry past the table, a slot without an
// array) is left for it to report.
bool CSerializeLoader::StoredArrayFits(SSlot at, int32_t stored) const {
    if (stored < 0 || static_cast<size_t>(stored) >= m_arrays.size()) return true;
    int32_t word = 0;
    CArrayPage* page = m_table.GetVariable(at.page, at.slot, word) ? m_table.GetArrayPage(word) : nullptr;
    if (!page) return true;
    const SArrayEntry& entry = m_arrays[static_cast<size_t>(stored)];
    const int32_t levels = static_cast<int32_t>(entry.sizes.size());
    if (levels < 1) return true;
    const CObjType& elementType = *page->GetElementType();
    if (levels > kMaxArrayLevels || elementType.GetArrayNesting() + 2 != levels) return false;
    // Every leaf of the element type's code, told from the first leaf and
    // whether the others differ from it, found once a load.
    return entry.leaves.empty() ||
           (!m_arrayLeavesMixed[static_cast<size_t>(stored)] && entry.leaves.front().type == LeafCode(elementType));
}

// Counts what allocating the entry's levels will create against the load's
// budget, before anything is made.
bool CSerializeLoader::TakeArrayBudget(const SArrayEntry& entry, const CObjType& elementType) {
    // Past every budget, and far from overflowing when multiplied again.
    constexpr uint64_t kSaturated = uint64_t{1} << 40;
    // A struct element is made with its page and a slot for each member, each
    // slot a cell: the writer saves at least a word for each.
    const CObjType& leaf = LeafType(elementType);
    const bool structLeaf =
        leaf.code == kTypeStruct && leaf.index >= 0 && static_cast<size_t>(leaf.index) < m_file.structs.size();
    const uint64_t slotsPerElement =
        structLeaf ? std::max<uint64_t>(1, m_file.structs[static_cast<size_t>(leaf.index)].members.size()) : 1;
    // A struct element makes its members' pages too, and those of the structs
    // it holds by value, all before the file's values are read into them.
    const uint64_t pagesPerElement =
        structLeaf ? std::clamp<uint64_t>(m_file.StructValuePages(leaf.index), 1, kSaturated) : 1;
    uint64_t arrays = 1;  // at the level being allocated
    uint64_t pages = 0;
    uint64_t cells = 0;
    for (size_t l = entry.sizes.size(); l-- > 0;) {
        const uint64_t made = std::min(arrays * static_cast<uint64_t>(entry.sizes[l]), kSaturated);
        if (l > 0) {
            pages += made;
            arrays = made;
        } else {
            cells = made * slotsPerElement;
            if (IsPageValueType(LeafCode(elementType)))
                pages += made > kSaturated / pagesPerElement ? kSaturated : made * pagesPerElement;
        }
    }
    return TakePages(pages, cells);
}

bool CSerializeLoader::TakePages(uint64_t pages, uint64_t cells) {
    pages = std::min(pages, uint64_t{1} << 40);
    if (pages > m_pagesLeft || cells > m_cellsLeft) {
        auto shown = [](uint64_t n) { return static_cast<int32_t>(std::min<uint64_t>(n, INT32_MAX)); };
        const uint64_t wantedPages = m_pagesLimit - m_pagesLeft + pages;
        const uint64_t wantedCells = m_cellsLimit - m_cellsLeft + cells;
        WriteLogLine(common::Format(messages::Text(Id::SerializeLoadCostExceeded), m_fileName, shown(wantedPages),
                                    shown(wantedCells), shown(m_pagesLimit), shown(m_cellsLimit)));
        return false;
    }
    m_pagesLeft -= pages;
    m_cellsLeft -= cells;
    return true;
}

bool CSerializeLoader::WriteArray(SSlot at, int32_t stored, int depth) {
    if (stored < 0) return true;
    if (static_cast<size_t>(stored) >= m_arrays.size())
        return usernotice::Error(messages::Text(Id::SerializeWriteArrayError));
    int32_t word = 0;
    if (!m_table.GetVariable(at.page, at.slot, word) || word < 0) return false;
    CArrayPage* page = m_table.GetArrayPage(word);
    if (!page) return usernotice::Error(messages::Text(Id::SerializeWriteArrayPageError));
    if (depth > kMaxDepth || m_arrayUsed[static_cast<size_t>(stored)]) return false;
    m_arrayUsed[static_cast<size_t>(stored)] = true;
    const SArrayEntry& entry = m_arrays[static_cast<size_t>(stored)];
    const int32_t levels = static_cast<int32_t>(entry.sizes.size());
    if (levels < 1) return page->Free();
    // The file's shape must be the array's: a leaf must never be read as page
    // numbers of another kind. Callers pass over arrays that do not fit;
    // this guards the struct-array path and keeps a refused array as it was.
    if (!StoredArrayFits(at, stored)) return false;
    // Sizes are capped by the leaf data present: the innermost arrays the
    // outer sizes make must each have a leaf, and none may be longer than the
    // longest leaf.
    uint64_t innermost = 1;
    for (int32_t l = levels - 1; l >= 1; --l) {
        if (entry.sizes[static_cast<size_t>(l)] < 0) return false;
        innermost = std::min<uint64_t>(innermost * static_cast<uint64_t>(entry.sizes[static_cast<size_t>(l)]),
                                       uint64_t{1} << 40);
    }
    if (innermost > entry.leaves.size()) return false;
    size_t longest = 0;
    for (const SLeaf& leaf : entry.leaves) longest = std::max(longest, leaf.values.size());
    if (entry.sizes[0] < 0 || static_cast<size_t>(entry.sizes[0]) > longest) return false;
    if (!TakeArrayBudget(entry, *page->GetElementType())) return false;
    if (!page->Free()) return false;

    // Allocate level by level, rectangular.
    std::vector<int32_t> current{word};
    for (int32_t l = levels - 1; l >= 0; --l) {
        std::vector<int32_t> next;
        for (int32_t number : current) {
            CArrayPage* array = m_table.GetArrayPage(number);
            if (!array || !array->Alloc(entry.sizes[static_cast<size_t>(l)])) return false;
            if (l == 0) continue;
            for (int32_t i = 0; i < array->GetCount(); ++i) next.push_back(*m_table.GetArrayPage(number)->ElementAt(i));
        }
        current = std::move(next);
    }
    size_t nextLeaf = 0;
    return FillArray(word, levels - 1, entry, nextLeaf, depth);
}

bool CSerializeLoader::FillArray(int32_t pageNumber, int32_t level, const SArrayEntry& entry, size_t& nextLeaf,
                                 int depth) {
    CArrayPage* page = m_table.GetArrayPage(pageNumber);
    if (!page) return false;
    const int32_t count = page->GetCount();
    if (level > 0) {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t* element = m_table.GetArrayPage(pageNumber)->ElementAt(i);
            if (!element || !FillArray(*element, level - 1, entry, nextLeaf, depth)) return false;
        }
        return true;
    }
    if (nextLeaf >= entry.leaves.size()) return false;
    const SLeaf& leaf = entry.leaves[nextLeaf++];
    const int32_t code = LeafCode(*page->GetElementType());
    if (leaf.type != code) return false;
    if (IsScalarType(code)) {
        if (leaf.values.size() > static_cast<size_t>(page->GetSlotCount())) return false;
        for (size_t i = 0; i < leaf.values.size(); ++i)
            if (!page->SetSlot(static_cast<int32_t>(i), leaf.values[i])) return false;
        return true;
    }
    if (leaf.values.size() > static_cast<size_t>(count)) return false;
    const int32_t step = page->GetSlotsPerElement();
    for (size_t i = 0; i < leaf.values.size(); ++i)
        if (!RestoreValue(code, SSlot{pageNumber, static_cast<int32_t>(i) * step}, leaf.values[i], depth + 1))
            return false;
    return true;
}

bool CSerializeLoader::LoadGlobals(const std::vector<uint8_t>& data, const std::string& key,
                                   const std::string& fileName, const std::string& group, int32_t& count,
                                   uint64_t loadLimit) {
    count = 0;
    if (!ReadFile(data, key, fileName, loadLimit)) return false;
    if (!m_group.empty() && !group.empty() && m_group != group) return true;
    const int32_t globalPage = m_table.GetGlobalPageNumber();
    if (!m_table.GetGlobalPage(globalPage) || m_objects.empty()) return false;
    common::NameMap<size_t> byName;
    if (!IndexRoots(byName)) return RefuseLoadPastLimit(m_fileName, m_budget);
    const std::vector<SVariable>& list = m_file.globals;
    int32_t loaded = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const SVariable& g = list[i];
        if (g.secondName.empty()) continue;
        const auto found = byName.find(g.secondName);
        if (found == byName.end()) continue;
        const SRoot& root = m_roots[found->second];
        if (root.code != g.type.code || root.effective != g.type.GetEffectiveType()) continue;
        const int32_t slot = static_cast<int32_t>(i);
        if (root.effective == kTypeArray && !StoredArrayFits(SSlot{globalPage, slot}, root.value)) continue;
        if (!RestoreValue(root.effective, SSlot{globalPage, slot}, root.value, 0)) return false;
        if (g.type.code == kTypeOptional && !m_table.SetVariable(globalPage, slot + 1, root.extra)) return false;
        ++loaded;
    }
    count = loaded;
    return true;
}

bool CSerializeLoader::LoadStructArray(const std::vector<uint8_t>& data, const std::string& fileName,
                                       int32_t arrayPage, uint64_t loadLimit) {
    CArrayPage* page = m_table.GetArrayPage(arrayPage);
    if (!page || page->GetCount() < 1) return false;
    if (!ReadFile(data, kSerializeStructArrayKey, fileName, loadLimit)) return false;
    if (m_group != kSerializeStructArrayKey || m_objects.empty()) return false;
    // The root table ends with one empty entry.
    const size_t stored = m_roots.empty() ? 0 : m_roots.size() - 1;
    const int32_t count = m_table.GetArrayPage(arrayPage)->GetCount();
    if (static_cast<size_t>(count) > stored) return false;
    CArrayPage* array = m_table.GetArrayPage(arrayPage);
    if (array->GetElementType()->code != kTypeStruct) return false;
    const int32_t step = array->GetSlotsPerElement();
    for (int32_t i = 0; i < count; ++i) {
        const SRoot& root = m_roots[static_cast<size_t>(i)];
        // Elements hold struct pages: a root of another kind would write a
        // number where a page number belongs.
        if (root.effective != kTypeStruct) return false;
        if (!RestoreValue(root.effective, SSlot{arrayPage, i * step}, root.value, 0)) return false;
    }
    return true;
}

// Hands the file's bytes to the store, padded so that the share of its
// stored size covers what reading it makes.
bool WriteLoadable(CCompressedStore& store, CPageTable& table, const CAinFile& file, const std::string& key,
                   const std::string& fileName, const std::vector<uint8_t>& data) {
    CSerializeLoader measure(table, file);
    return store.Write(fileName, data, measure.LoadCost(data, key));
}

// ---- records

bool WriteRecordIn(CCompressedStore& store, CPageTable& table, const CAinFile& file, const std::string& key,
                   const std::string& fileName, const std::string& text) {
    if (text.empty()) return Report(Id::SerializeRecordEmpty, fileName);
    std::vector<uint8_t> data;
    if (!store.Read(fileName, data)) return Report(Id::SerializeReadFailed, fileName);
    if (data.empty()) return false;
    CReader r(data);
    SHeader header;
    if (ReadKeyAndHeader(r, key, fileName, true, header) != EHeader::Ok) return false;
    if (header.version < 8) return ReportNumber(Id::SerializeRecordVersionUnsupported, header.version);
    // The record replaces whatever followed the record offset, an older
    // record included; an offset past the data is a damaged file, and an
    // offset inside the key or the header is one too.
    if (header.recordOffset < 0 || static_cast<size_t>(header.recordOffset) > data.size() ||
        static_cast<size_t>(header.recordOffset) < header.position + kHeaderSize)
        return false;
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    CWriter w;
    w.bytes.assign(data.begin(), data.begin() + header.recordOffset);
    w.PutAt(header.position + 60, 1);
    w.I32(static_cast<int32_t>(text.size()));
    w.bytes.insert(w.bytes.end(), text.begin(), text.end());
    if (!WriteLoadable(store, table, file, key, fileName, w.bytes)) return Report(Id::SerializeOverwriteFailed, fileName);
    return true;
}

bool ReadRecordIn(CCompressedStore& store, const std::string& key, const std::string& fileName, std::string& text) {
    std::vector<uint8_t> data;
    if (!store.Read(fileName, data)) return Report(Id::SerializeReadFailed, fileName);
    if (data.empty()) return false;
    CReader r(data);
    SHeader header;
    if (ReadKeyAndHeader(r, key, fileName, true, header) != EHeader::Ok) return false;
    if (header.version < 9) return false;
    if (header.recordPresent == 0) return true;
    if (header.recordOffset < 0 || static_cast<size_t>(header.recordOffset) < header.position + kHeaderSize)
        return false;
    r.SeekInside(header.recordOffset);
    if (static_cast<size_t>(header.recordOffset) != r.Pos()) return false;
    int32_t length = 0;
    if (!r.I32(length) || length < 0) return false;
    if (length == 0) return true;
    return r.Bytes(static_cast<size_t>(length), text);
}

CCompressedStore& ChooseStore(CStrellVM& vm, bool useSaveStore) {
    return useSaveStore ? vm.GetSaveStore() : vm.GetDebugStore();
}

}  // namespace

bool SerializeSave(CStrellVM& vm, const std::string& key, const std::string& fileName, const std::string& groupName,
                   int32_t& count) {
    count = 0;
    if (!IsConfinedStoreName(fileName)) return false;
    CSerializeLoader loader(vm.GetPageTable(), vm.GetAinFile());
    std::vector<uint8_t> data;
    int32_t stored = 0;
    if (!loader.SaveGlobals(key, fileName, groupName, data, stored) ||
        !WriteLoadable(vm.GetSaveStore(), vm.GetPageTable(), vm.GetAinFile(), key, fileName, data))
        return false;
    count = stored;
    return true;
}

bool SerializeLoad(CStrellVM& vm, const std::string& key, const std::string& fileName, const std::string& groupName,
                   int32_t& count) {
    count = 0;
    if (!IsConfinedStoreName(fileName)) return false;
    std::vector<uint8_t> data;
    uint64_t loadLimit = 0;
    CSerializeLoader loader(vm.GetPageTable(), vm.GetAinFile());
    if (CSerializeLoader::ReadStoreFile(vm.GetSaveStore(), fileName, data, loadLimit) &&
        loader.LoadGlobals(data, key, fileName, groupName, count, loadLimit))
        return true;
    vm.GetSaveStore().NoteFailedLoad(fileName);
    return false;
}

bool SerializeWriteRecord(CStrellVM& vm, const std::string& key, const std::string& fileName,
                          const std::string& text) {
    if (!IsConfinedStoreName(fileName)) return false;
    return WriteRecordIn(vm.GetSaveStore(), vm.GetPageTable(), vm.GetAinFile(), key, fileName, text);
}

bool SerializeReadRecord(CStrellVM& vm, const std::string& key, const std::string& fileName, std::string& text) {
    if (!IsConfinedStoreName(fileName)) return false;
    return ReadRecordIn(vm.GetSaveStore(), key, fileName, text);
}

bool SerializeSaveStructArray(CStrellVM& vm, const std::string& fileName, int32_t arrayPage, bool useSaveStore) {
    if (!IsConfinedStoreName(fileName)) return false;
    CSerializeLoader loader(vm.GetPageTable(), vm.GetAinFile());
    std::vector<uint8_t> data;
    return loader.SaveStructArray(fileName, arrayPage, data) &&
           WriteLoadable(ChooseStore(vm, useSaveStore), vm.GetPageTable(), vm.GetAinFile(), kSerializeStructArrayKey,
                         fileName, data);
}

bool SerializeLoadStructArray(CStrellVM& vm, const std::string& fileName, int32_t arrayPage, bool useSaveStore) {
    if (!IsConfinedStoreName(fileName)) return false;
    CArrayPage* page = vm.GetPageTable().GetArrayPage(arrayPage);
    if (!page || page->GetCount() < 1) return false;
    std::vector<uint8_t> data;
    uint64_t loadLimit = 0;
    CCompressedStore& store = ChooseStore(vm, useSaveStore);
    CSerializeLoader loader(vm.GetPageTable(), vm.GetAinFile());
    if (CSerializeLoader::ReadStoreFile(store, fileName, data, loadLimit) &&
        loader.LoadStructArray(data, fileName, arrayPage, loadLimit))
        return true;
    store.NoteFailedLoad(fileName);
    return false;
}

bool SerializeWriteStructRecord(CStrellVM& vm, const std::string& fileName, const std::string& text,
                                bool useSaveStore) {
    if (!IsConfinedStoreName(fileName)) return false;
    return WriteRecordIn(ChooseStore(vm, useSaveStore), vm.GetPageTable(), vm.GetAinFile(), kSerializeStructArrayKey,
                         fileName, text);
}

bool SerializeReadStructRecord(CStrellVM& vm, const std::string& fileName, std::string& text, bool useSaveStore) {
    if (!IsConfinedStoreName(fileName)) return false;
    return ReadRecordIn(ChooseStore(vm, useSaveStore), kSerializeStructArrayKey, fileName, text);
}

bool SerializeSaveGlobalsToData(CPageTable& table, const CAinFile& file, const std::string& key,
                                const std::string& groupName, std::vector<uint8_t>& data, int32_t& count) {
    count = 0;
    CSerializeLoader loader(table, file);
    return loader.SaveGlobals(key, "", groupName, data, count);
}

bool SerializeSaveStructArrayToData(CPageTable& table, const CAinFile& file, int32_t arrayPage,
                                    std::vector<uint8_t>& data) {
    CSerializeLoader loader(table, file);
    return loader.SaveStructArray("", arrayPage, data);
}

bool SerializeLoadGlobalsFromData(CPageTable& table, const CAinFile& file, const std::vector<uint8_t>& data,
                                  const std::string& key, const std::string& groupName, int32_t& count,
                                  uint64_t loadLimit) {
    CSerializeLoader loader(table, file);
    return loader.LoadGlobals(data, key, "fuzz", groupName, count, loadLimit);
}

bool SerializeLoadStructArrayFromData(CPageTable& table, const CAinFile& file, const std::vector<uint8_t>& data,
                                      int32_t arrayPage, uint64_t loadLimit) {
    CSerializeLoader loader(table, file);
    return loader.LoadStructArray(data, "fuzz", arrayPage, loadLimit);
}

}  // namespace vant3vm
