/*
 * Presents several sources as one, asking them from front to back. The entries in m_readers own
 * the references; m_askOrder, rebuilt by EntriesChanged after every change, holds each distinct
 * source once for lookups by name. Scalar queries pick the first source where the name exists and
 * stay with it, while Find, GetTable and GetArray go on until a source gives a non-null answer.
 * Counts and lists of names run over m_readers itself, so a source entered twice is counted twice.
 */
#include "exdata/ex_reader_list.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>
#include <utility>

#include "foundation/messages.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"

namespace exfile {

namespace {

using ReaderVector = std::vector<common::CInterfacePtr<IEXReader>>;

// Shared by the lists in the process and grown by FirstAnswer alone. Relaxed order is enough,
// since the number guards no other data.
std::atomic<uint64_t> g_sourcesAsked{0};

// The first non-null answer of the sources in turn.
template <class Ask>
auto FirstAnswer(const std::vector<IEXReader*>& sources, Ask ask) -> decltype(ask(static_cast<IEXReader*>(nullptr))) {
    // The source that answers is counted too: when the second of three answers, the counter grows
    // by 2.
    for (IEXReader* reader : sources) {
        g_sourcesAsked.fetch_add(1, std::memory_order_relaxed);
        if (auto* found = ask(reader)) return found;
    }
    return nullptr;
}

}  // namespace

uint64_t ReaderListSourcesAsked() { return g_sourcesAsked.load(std::memory_order_relaxed); }

CEXReaderList::~CEXReaderList() = default;

ReaderVector CEXReaderList::Snapshot() const { return m_readers; }

// Must run after each change to m_readers: m_askOrder holds plain pointers without references and
// could otherwise point at released sources. Entries A, B, A give the order A, B.
void CEXReaderList::EntriesChanged() {
    m_askOrder.clear();
    std::unordered_set<IEXReader*> seen;
    for (const auto& holder : m_readers) {
        IEXReader* reader = holder.Get();
        if (reader && seen.insert(reader).second) m_askOrder.push_back(reader);
    }
}

IEXReader* CEXReaderList::FirstHaving(const char* name) const {
    return FirstAnswer(m_askOrder, [name](IEXReader* reader) { return reader->Exists(name) ? reader : nullptr; });
}

bool CEXReaderList::Reload() {
    // The loop runs over a copy, so entries added or removed during a reload do not disturb it. A
    // source that fails is reported and the rest are still reloaded.
    for (const auto& holder : Snapshot()) {
        IEXReader* reader = holder.Get();
        if (reader && !reader->Reload()) usernotice::Error(messages::Text(messages::Id::ExTextParseFailed));
    }
    return true;
}

bool CEXReaderList::AppendNames(vant3vm::IVMArray* array, const char* path, bool trees) {
    if (!path) return false;
    // The top level is gathered from each source in turn, whatever the single calls return; a
    // longer path is answered by the first source that succeeds.
    if (*path == '\0') {
        for (const auto& holder : m_readers) {
            IEXReader* reader = holder.Get();
            if (!reader) continue;
            if (trees) {
                reader->GetTreeNames(array, path);
            } else {
                reader->GetValueNames(array, path);
            }
        }
        return true;
    }
    for (const auto& holder : m_readers) {
        IEXReader* reader = holder.Get();
        if (!reader) continue;
        if (trees ? reader->GetTreeNames(array, path) : reader->GetValueNames(array, path)) return true;
    }
    return false;
}

bool CEXReaderList::GetTreeNames(vant3vm::IVMArray* array, const char* path) { return AppendNames(array, path, true); }

bool CEXReaderList::GetValueNames(vant3vm::IVMArray* array, const char* path) {
    return AppendNames(array, path, false);
}

bool CEXReaderList::AddFront(IEXReader* reader) {
    if (!reader) return false;
    m_readers.insert(m_readers.begin(), common::CInterfacePtr<IEXReader>(reader, common::kAddRef));
    EntriesChanged();
    return true;
}

bool CEXReaderList::AddBack(IEXReader* reader) {
    if (!reader) return false;
    m_readers.emplace_back(reader, common::kAddRef);
    EntriesChanged();
    return true;
}

void CEXReaderList::Remove(IEXReader* reader) {
    // The released entries go only after the list is consistent again: the
    // last release may run code that looks at this list.
    ReaderVector removed;
    ReaderVector kept;
    for (auto& holder : m_readers) (holder.Get() == reader ? removed : kept).push_back(std::move(holder));
    m_readers = std::move(kept);
    EntriesChanged();
}

ReaderVector CEXReaderList::GetEntries() { return m_readers; }

void CEXReaderList::SetEntries(ReaderVector readers) {
    readers.erase(std::remove_if(readers.begin(), readers.end(),
                                 [](const common::CInterfacePtr<IEXReader>& holder) { return !holder.IsValid(); }),
                  readers.end());
    // As in Remove: the entries let go are released once the list is whole.
    ReaderVector removed = std::exchange(m_readers, std::move(readers));
    EntriesChanged();
}

int CEXReaderList::GetType(const char* name) {
    IEXReader* reader = FirstHaving(name);
    return reader ? reader->GetType(name) : 0;
}

bool CEXReaderList::Exists(const char* name) { return FirstHaving(name) != nullptr; }

// The source is chosen by Exists, not by type: if the first one holding the name has a string
// there, that source's answer stands even when a later one holds an int.
int CEXReaderList::GetInt(const char* name, int defaultValue) {
    IEXReader* reader = FirstHaving(name);
    return reader ? reader->GetInt(name, defaultValue) : defaultValue;
}

float CEXReaderList::GetFloat(const char* name, float defaultValue) {
    IEXReader* reader = FirstHaving(name);
    return reader ? reader->GetFloat(name, defaultValue) : defaultValue;
}

void CEXReaderList::GetString(IString* out, const char* name, const char* defaultValue) {
    if (!out) return;
    IEXReader* reader = FirstHaving(name);
    if (reader) {
        reader->GetString(out, name, defaultValue);
    } else {
        out->SetString(defaultValue);
    }
}

int CEXReaderList::GetTreeCount() {
    int total = 0;
    for (const auto& holder : m_readers)
        if (IEXReader* reader = holder.Get()) total += reader->GetTreeCount();
    return total;
}

int CEXReaderList::GetValueCount() {
    int total = 0;
    for (const auto& holder : m_readers)
        if (IEXReader* reader = holder.Get()) total += reader->GetValueCount();
    return total;
}

// Walks n down through the sources: with 3 and 2 trees, n = 4 becomes 1 and names the second tree
// of the second source.
bool CEXReaderList::NthName(IString* out, int n, bool trees) {
    // A negative n would pass the comparison with count below and be handed to the first source.
    if (n < 0) return false;
    for (const auto& holder : m_readers) {
        IEXReader* reader = holder.Get();
        if (!reader) continue;
        const int count = trees ? reader->GetTreeCount() : reader->GetValueCount();
        if (n >= count) {
            n -= count;
            continue;
        }
        return trees ? reader->GetTreeName(out, n) : reader->GetValueName(out, n);
    }
    return false;
}

bool CEXReaderList::GetTreeName(IString* out, int n) { return NthName(out, n, true); }

bool CEXReaderList::GetValueName(IString* out, int n) { return NthName(out, n, false); }

// Unlike in the scalar queries, a source that has the name but gives no tree for it is passed over
// and the next one is asked.
IEXTreeReader* CEXReaderList::Find(const char* name) {
    return FirstAnswer(m_askOrder, [name](IEXReader* reader) { return reader->Find(name); });
}

IEXTableReader* CEXReaderList::GetTable(const char* name) {
    return FirstAnswer(m_askOrder, [name](IEXReader* reader) { return reader->GetTable(name); });
}

IEXArrayReader* CEXReaderList::GetArray(const char* name) {
    return FirstAnswer(m_askOrder, [name](IEXReader* reader) { return reader->GetArray(name); });
}

}  // namespace exfile

