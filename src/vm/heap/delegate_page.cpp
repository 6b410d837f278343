#include "vm/heap/delegate_page.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "foundation/size_limits.h"
#include "vm/ain_file.h"
#include "vm/heap/page_table.h"
#include "vm/heap/script_hook.h"
#include "vm/heap/struct_page.h"

namespace vant3vm {

namespace {

struct SEntry {
    int32_t object;
    int32_t function;
    int32_t capture;
};

// The smallest record of one entry: object, an empty signature, capture.
constexpr uint64_t kMinEntryRecordBytes = 4 + 1 + 4;

SEntry ReadEntry(const memory::CFastMemory& buffer, int32_t i) {
    SEntry entry;
    std::memcpy(&entry, buffer.GetData() + static_cast<size_t>(i) * CDelegatePage::kEntryBytes, sizeof(entry));
    return entry;
}

void WriteEntry(memory::CFastMemory& buffer, int32_t i, const SEntry& entry) {
    std::memcpy(buffer.GetData() + static_cast<size_t>(i) * CDelegatePage::kEntryBytes, &entry, sizeof(entry));
}

// Drops in one pass the entries of the first `count` that `leaves` picks,
// the rest keeping their order and the call pass's cursor and end moving as
// removing each would move them; appends what those dropped captured to
// `captures`, in order. The buffer keeps its size for the caller to set.
// Returns the entries kept.
template <class Leaves>
int32_t DropEntries(memory::CFastMemory& slots, int32_t count, int32_t& cursor, int32_t& end, Leaves leaves,
                    std::vector<int32_t>& captures) {
    const int32_t passed = cursor;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        const SEntry entry = ReadEntry(slots, i);
        if (leaves(entry)) {
            if (i < passed) --cursor;
            --end;
            captures.push_back(entry.capture);
            continue;
        }
        if (kept != i) WriteEntry(slots, kept, entry);
        ++kept;
    }
    return kept;
}

const SFunction* FunctionOf(int32_t number) {
    const CAinFile* file = CAinFile::GetCurrent();
    return file ? file->GetFunction(number) : nullptr;
}

}  // namespace

static_assert(sizeof(SEntry) == CDelegatePage::kEntryBytes);

CDelegatePage::CDelegatePage(CPageTable& table) : CPage(kPageDelegate, table) {}

CDelegatePage::~CDelegatePage() = default;

void CDelegatePage::Reset() {
    CPage::Reset();
    m_cursor = 0;
    m_end = 0;
}

// ---- the page's own reference
//
// Releasing a captured page or touching a struct can reach script code that
// releases this delegate; an edit in progress holds a reference of its own
// so that the page cannot retire under it. A page outside the table (being
// built by a load) has no number to hold.

namespace {

bool HoldPage(CPage& page) {
    CPageTable& table = page.GetTable();
    return table.GetPage(page.GetNumber()) == &page && table.AddRef(page.GetNumber());
}

// After this the page may have retired: touch nothing of it.
bool DropPage(CPageTable& table, int32_t number, bool held) { return !held || table.Release(number); }

}  // namespace

// ---- entries

int32_t CDelegatePage::FindEntry(int32_t object, int32_t function) const {
    const int32_t count = GetEntryCount();
    for (int32_t i = 0; i < count; ++i) {
        const SEntry entry = ReadEntry(m_slots, i);
        if (entry.object == object && entry.function == function) return i;
    }
    return -1;
}

bool CDelegatePage::AddEntry(int32_t object, int32_t function, int32_t capture) {
    CPageTable& table = GetTable();
    const int32_t self = GetNumber();
    const bool held = HoldPage(*this);
    if (CStructPage* page = table.GetStructPage(object)) page->AddBackReference(self);
    // An entry's captured page holds a reference; a number naming no page
    // is not kept, so that a page made later under it is never released.
    if (capture != -1 && !table.AddRef(capture)) capture = -1;
    // An equal pair moves to the end: drop it first.
    bool added = Remove(object, function);
    if (added) {
        const uint64_t bytes = uint64_t(m_slots.GetSize()) + kEntryBytes;
        added = bytes <= INT32_MAX && m_slots.Resize(static_cast<uint32_t>(bytes));
        if (added) WriteEntry(m_slots, GetEntryCount() - 1, SEntry{object, function, capture});
    }
    if (!added) {
        // Nothing was appended: give back what the entry would have held.
        if (CStructPage* page = table.GetStructPage(object)) page->RemoveBackReference(self);
        if (capture != -1) (void)table.Release(capture);
    }
    return DropPage(table, self, held) && added;
}

int32_t CDelegatePage::GetCapture(int32_t i) const {
    return i >= 0 && i < GetEntryCount() ? ReadEntry(m_slots, i).capture : -1;
}

bool CDelegatePage::SetEntry(int32_t i, int32_t object, int32_t function, int32_t capture) {
    if (i < 0 || i >= GetEntryCount()) return false;
    WriteEntry(m_slots, i, SEntry{object, function, capture});
    return true;
}

bool CDelegatePage::NextEntry(int32_t& object, int32_t& function, int32_t& capture) {
    // The end never passes the entry count during a pass; a loaded page's
    // cursor and end are checked all the same.
    if (m_cursor >= m_end || m_cursor < 0 || m_cursor >= GetEntryCount()) return false;
    const SEntry entry = ReadEntry(m_slots, m_cursor);
    object = entry.object;
    function = entry.function;
    capture = entry.capture;
    ++m_cursor;
    return true;
}

bool CDelegatePage::AddAll(CDelegatePage& source) {
    const int32_t added = source.GetEntryCount();
    if (added == 0 || &source == this) return true;
    CPageTable& table = GetTable();
    const int32_t self = GetNumber();

    // The source's entries are appended first, each holding its back-reference
    // and captured page, and only then are the older equal pairs dropped: the
    // captured pages those held are released last, once this page and the
    // source have been read, since a release can run script code that edits
    // either.
    const int32_t before = GetEntryCount();
    const uint64_t bytes = uint64_t(m_slots.GetSize()) + uint64_t(added) * kEntryBytes;
    if (bytes > INT32_MAX || !m_slots.Resize(static_cast<uint32_t>(bytes))) return false;
    std::memcpy(m_slots.GetData() + static_cast<size_t>(before) * kEntryBytes, source.m_slots.GetData(),
                static_cast<size_t>(added) * kEntryBytes);
    for (int32_t j = 0; j < added; ++j) {
        const SEntry entry = ReadEntry(m_slots, before + j);
        if (CStructPage* page = table.GetStructPage(entry.object)) page->AddBackReference(self);
        if (entry.capture != -1) (void)table.AddRef(entry.capture);
    }

    std::vector<int32_t> dropped;
    int32_t older = before;
    for (int32_t j = 0; j < added; ++j) {
        const SEntry entry = ReadEntry(m_slots, older + j);
        int32_t i = 0;
        while (i < older) {
            const SEntry old = ReadEntry(m_slots, i);
            if (old.object == entry.object && old.function == entry.function) break;
            ++i;
        }
        if (i == older) continue;
        const SEntry old = ReadEntry(m_slots, i);
        if (i < m_cursor) --m_cursor;
        --m_end;
        if (CStructPage* page = table.GetStructPage(old.object)) page->RemoveBackReference(self);
        if (old.capture != -1) dropped.push_back(old.capture);
        uint8_t* data = m_slots.GetData();
        std::memmove(data + static_cast<size_t>(i) * kEntryBytes, data + static_cast<size_t>(i + 1) * kEntryBytes,
                     m_slots.GetSize() - static_cast<size_t>(i + 1) * kEntryBytes);
        (void)m_slots.Resize(m_slots.GetSize() - kEntryBytes);  // shrinking never allocates
        --older;
    }

    const bool held = HoldPage(*this);
    for (const int32_t page : dropped) (void)table.Release(page);
    return DropPage(table, self, held);
}

bool CDelegatePage::RemoveAll(CDelegatePage& source) {
    CPageTable& table = GetTable();
    const int32_t self = GetNumber();
    const bool held = HoldPage(*this);
    bool removed = true;
    if (&source == this) {
        // Every pair of this page goes, first to last.
        for (int32_t n = GetEntryCount(); removed && n > 0 && GetEntryCount() > 0; --n) {
            const SEntry entry = ReadEntry(m_slots, 0);
            removed = Remove(entry.object, entry.function);
        }
    } else {
        // A removal can run script code that edits the source: read it afresh.
        for (int32_t j = 0; removed && j < source.GetEntryCount(); ++j) {
            const SEntry entry = ReadEntry(source.m_slots, j);
            removed = Remove(entry.object, entry.function);
        }
    }
    return DropPage(table, self, held) && removed;
}

bool CDelegatePage::AddObjectCopyEach(int32_t newObject, int32_t oldObject) {
    CPageTable& table = GetTable();
    const int32_t self = GetNumber();
    const bool held = HoldPage(*this);
    // Adding appends entries of the new object and removes only entries of
    // the new object, so the old object's entries keep their order: the m-th
    // of them is found afresh after each addition.
    int32_t matches = 0;
    for (int32_t i = 0; i < GetEntryCount(); ++i)
        if (ReadEntry(m_slots, i).object == oldObject) ++matches;
    bool added = true;
    for (int32_t m = 0; added && m < matches; ++m) {
        int32_t seen = 0;
        int32_t i = 0;
        const int32_t count = GetEntryCount();
        for (; i < count; ++i) {
            if (ReadEntry(m_slots, i).object != oldObject) continue;
            if (seen == m) break;
            ++seen;
        }
        if (i == count) break;  // script code removed the rest meanwhile
        const SEntry entry = ReadEntry(m_slots, i);
        added = AddEntry(newObject, entry.function, entry.capture);
    }
    return DropPage(table, self, held) && added;
}

bool CDelegatePage::RemoveObjectEach(int32_t object) {
    CPageTable& table = GetTable();
    const int32_t self = GetNumber();
    const bool held = HoldPage(*this);
    bool removed = true;
    for (int32_t i = GetEntryCount() - 1; removed && i >= 0; --i) {
        // Script code run by a removal may have shortened the list.
        if (i >= GetEntryCount()) i = GetEntryCount() - 1;
        if (i < 0) break;
        const SEntry entry = ReadEntry(m_slots, i);
        if (entry.object == object) removed = Remove(entry.object, entry.function);
    }
    return DropPage(table, self, held) && removed;
}

bool CDelegatePage::AddObjectCopy(int32_t newObject, int32_t oldObject) {
    // An entry is its own twin.
    if (newObject == oldObject) return true;
    if (GetEntryCount() < kOnePassEntries) return AddObjectCopyEach(newObject, oldObject);
    CPageTable& table = GetTable();
    const int32_t self = GetNumber();
    const int32_t count = GetEntryCount();
    std::vector<SEntry> twins;
    for (int32_t i = 0; i < count; ++i) {
        const SEntry entry = ReadEntry(m_slots, i);
        if (entry.object == oldObject) twins.push_back(SEntry{newObject, entry.function, entry.capture});
    }
    if (twins.empty()) return true;

    // Each twin added one at a time dropped the first pair of the new object
    // with its function, then went to the end: for a function, of the pairs
    // there before (p) and its twins (t) the last max(p, 1) are left. So the
    // first min(p, t) pairs there before go, and of the twins all but the
    // last min(t, max(p, 1)). One pass does it all, where finding each twin
    // and each equal pair afresh from the first entry cost the square of
    // them. As Clear does, the captured pages of the pairs that go are
    // released only once all is in place: a release can run script code.
    struct SCounts {
        int32_t function = 0;
        int32_t before = 0;  // pairs of the new object there before
        int32_t twins = 0;
        int32_t beforeSeen = 0;
        int32_t twinsSeen = 0;
        bool operator<(int32_t f) const { return function < f; }
    };
    // By function: most delegates bind a struct's method once or a few times.
    std::vector<SCounts> counts;
    counts.reserve(twins.size());
    for (const SEntry& twin : twins) counts.push_back(SCounts{twin.function});
    std::sort(counts.begin(), counts.end(), [](const SCounts& x, const SCounts& y) { return x.function < y.function; });
    counts.erase(std::unique(counts.begin(), counts.end(),
                             [](const SCounts& x, const SCounts& y) { return x.function == y.function; }),
                 counts.end());
    const auto find = [&](int32_t function) -> SCounts* {
        const auto found = std::lower_bound(counts.begin(), counts.end(), function);
        return found != counts.end() && found->function == function ? &*found : nullptr;
    };
    for (const SEntry& twin : twins) ++find(twin.function)->twins;
    for (int32_t i = 0; i < count; ++i) {
        const SEntry entry = ReadEntry(m_slots, i);
        if (entry.object != newObject) continue;
        if (SCounts* c = find(entry.function)) ++c->before;
    }
    int32_t kept = count;
    for (const SCounts& c : counts) {
        kept -= std::min(c.before, c.twins);
        kept += std::min(c.twins, std::max(c.before, 1));
    }
    const uint64_t most = uint64_t(std::max(count, kept)) * kEntryBytes;
    if (most > INT32_MAX || !m_slots.Resize(static_cast<uint32_t>(most))) return false;

    const bool held = HoldPage(*this);
    CStructPage* page = table.GetStructPage(newObject);
    for (SEntry& twin : twins) {
        if (page) page->AddBackReference(self);
        // A number naming no page is not kept, as AddEntry does.
        if (twin.capture != -1 && !table.AddRef(twin.capture)) twin.capture = -1;
    }
    std::vector<int32_t> dropped;
    int32_t at = DropEntries(m_slots, count, m_cursor, m_end,
                             [&](const SEntry& entry) {
                                 if (entry.object != newObject) return false;
                                 SCounts* c = find(entry.function);
                                 return c && c->beforeSeen++ < std::min(c->before, c->twins);
                             },
                             dropped);
    for (const SEntry& twin : twins) {
        SCounts& c = *find(twin.function);
        if (c.twinsSeen++ < c.twins - std::min(c.twins, std::max(c.before, 1))) {
            --m_end;
            dropped.push_back(twin.capture);
            continue;
        }
        WriteEntry(m_slots, at++, twin);
    }
    (void)m_slots.Resize(static_cast<uint32_t>(at) * kEntryBytes);  // shrinking never allocates
    if (page)
        for (size_t n = 0; n < dropped.size(); ++n) page->RemoveBackReference(self);
    for (const int32_t capture : dropped)
        if (capture != -1) (void)table.Release(capture);
    return DropPage(table, self, held);
}

bool CDelegatePage::RemoveObject(int32_t object) {
    if (GetEntryCount() < kOnePassEntries) return RemoveObjectEach(object);
    CPageTable& table = GetTable();
    const int32_t self = GetNumber();
    const bool held = HoldPage(*this);
    // Every entry of the object leaves the buffer in one pass, the rest
    // keeping their order, as removing each (last to first) would leave it;
    // one at a time, each found from the first entry and the rest moved up,
    // a heap image's delegate of many entries took the square of them. As
    // Clear does, nothing held is dropped until all have left: a captured
    // page's release can run script code, which sees none of them.
    std::vector<int32_t> captures;
    const int32_t count = GetEntryCount();
    const int32_t kept = DropEntries(
        m_slots, count, m_cursor, m_end, [&](const SEntry& entry) { return entry.object == object; }, captures);
    if (kept < count) {
        (void)m_slots.Resize(static_cast<size_t>(kept) * kEntryBytes);  // shrinking never allocates
        if (CStructPage* page = table.GetStructPage(object))
            for (size_t n = 0; n < captures.size(); ++n) page->RemoveBackReference(self);
        for (auto capture = captures.rbegin(); capture != captures.rend(); ++capture)
            if (*capture != -1) (void)table.Release(*capture);
    }
    return DropPage(table, self, held);
}

// ---- IVMDelegate

bool CDelegatePage::Clear() {
    CPageTable& table = GetTable();
    const int32_t self = GetNumber();
    const bool held = HoldPage(*this);
    // The entries leave the page before anything they hold is dropped, so
    // script code reached from a release sees an empty delegate; the buffer
    // comes back afterwards to keep its capacity.
    memory::CFastMemory entries;
    entries.MoveAssign(m_slots);
    m_cursor = 0;
    m_end = 0;
    const int32_t count = static_cast<int32_t>(entries.GetSize() / kEntryBytes);
    for (int32_t i = 0; i < count; ++i) {
        const SEntry entry = ReadEntry(entries, i);
        if (CStructPage* page = table.GetStructPage(entry.object)) page->RemoveBackReference(self);
    }
    for (int32_t i = 0; i < count; ++i) {
        const SEntry entry = ReadEntry(entries, i);
        if (entry.capture != -1) (void)table.Release(entry.capture);
    }
    if (m_slots.GetSize() == 0) {
        m_slots.MoveAssign(entries);
        (void)m_slots.Resize(0);
    }
    if (!held) return table.GetPage(self) == this;
    return DropPage(table, self, held);
}

bool CDelegatePage::Set(int32_t object, int32_t function) {
    CPageTable& table = GetTable();
    const int32_t self = GetNumber();
    const bool held = HoldPage(*this);
    (void)Clear();
    const bool added = Add(object, function);
    return DropPage(table, self, held) && added;
}

bool CDelegatePage::Add(int32_t object, int32_t function) {
    if (function <= 0) return true;
    int32_t capture = -1;
    const SFunction* record = FunctionOf(function);
    IScriptHook* hook = GetTable().GetScriptHook();
    if (record && record->isClosure && hook) capture = hook->GetCurrentLocalPage();
    return AddEntry(object, function, capture);
}

bool CDelegatePage::Remove(int32_t object, int32_t function) {
    CPageTable& table = GetTable();
    const int32_t self = GetNumber();
    const bool held = HoldPage(*this);
    const int32_t i = FindEntry(object, function);
    if (i >= 0) {
        const SEntry entry = ReadEntry(m_slots, i);
        if (i < m_cursor) --m_cursor;
        --m_end;
        // The entry leaves the buffer before its captured page is released,
        // which can run script code that edits this delegate.
        uint8_t* data = m_slots.GetData();
        std::memmove(data + static_cast<size_t>(i) * kEntryBytes, data + static_cast<size_t>(i + 1) * kEntryBytes,
                     m_slots.GetSize() - static_cast<size_t>(i + 1) * kEntryBytes);
        (void)m_slots.Resize(m_slots.GetSize() - kEntryBytes);  // shrinking never allocates
        if (CStructPage* page = table.GetStructPage(entry.object)) page->RemoveBackReference(self);
        if (entry.capture != -1) (void)table.Release(entry.capture);
    }
    (void)DropPage(table, self, held);
    return true;
}

int32_t CDelegatePage::GetObject(int32_t i) {
    return i >= 0 && i < GetEntryCount() ? ReadEntry(m_slots, i).object : -1;
}

int32_t CDelegatePage::GetFunction(int32_t i) {
    return i >= 0 && i < GetEntryCount() ? ReadEntry(m_slots, i).function : 0;
}

bool CDelegatePage::Exists(int32_t object, int32_t function) { return FindEntry(object, function) >= 0; }

void CDelegatePage::GetNames(IString* out) {
    if (!out) return;
    std::string names;
    const int32_t count = GetEntryCount();
    for (int32_t i = 0; i < count; ++i) {
        const SFunction* function = FunctionOf(ReadEntry(m_slots, i).function);
        if (!function) continue;
        if (!names.empty()) names += ", ";
        names += function->name;
    }
    out->SetString(names.c_str());
}

// ---- heap image

bool CDelegatePage::Load(fileimage::CFileImageAnalyser& image) {
    int32_t cursor = 0;
    int32_t end = 0;
    int32_t count = 0;
    if (!ReadRefCount(image) || !image.ReadInt32(cursor) || !image.ReadInt32(end) || !image.ReadInt32(count))
        return false;
    // Bounded by the bytes left before anything is sized.
    if (count < 0 || static_cast<uint64_t>(count) > image.GetRemaining() / kMinEntryRecordBytes) return false;
    const uint64_t bytes = uint64_t(count) * kEntryBytes;
    if (bytes > INT32_MAX || !GetTable().ChargeLoad(common::HeapBlockCost(bytes)) ||
        !m_slots.Resize(static_cast<uint32_t>(bytes)))
        return false;
    const CAinFile* file = CAinFile::GetCurrent();
    std::string signature;
    for (int32_t i = 0; i < count; ++i) {
        SEntry entry{-1, 0, -1};
        if (!image.ReadInt32(entry.object) || !image.ReadString(signature) || !image.ReadInt32(entry.capture))
            return false;
        // A function the code file no longer has leaves the entry in place,
        // calling nothing.
        if (file && !signature.empty()) {
            const auto found = file->functionsBySignature.find(signature);
            if (found != file->functionsBySignature.end()) entry.function = found->second;
        }
        WriteEntry(m_slots, i, entry);
    }
    m_cursor = cursor;
    m_end = end;
    return true;
}

uint64_t CDelegatePage::RecordLoadCharge() const {
    return common::HeapBlockCost(uint64_t(GetEntryCount()) * kEntryBytes);
}

bool CDelegatePage::Save(fileimage::CFileImageMaker& image) const {
    WriteHeader(image);
    image.WriteInt32(m_cursor);
    image.WriteInt32(m_end);
    const int32_t count = GetEntryCount();
    image.WriteInt32(count);
    for (int32_t i = 0; i < count; ++i) {
        const SEntry entry = ReadEntry(m_slots, i);
        const SFunction* function = FunctionOf(entry.function);
        image.WriteInt32(entry.object);
        image.WriteString(function ? function->signature : std::string());
        image.WriteInt32(entry.capture);
    }
    return true;
}

}  // namespace vant3vm
