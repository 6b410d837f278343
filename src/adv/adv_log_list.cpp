/*
 * Keeps the back log as a deque of entries, the last of which is being written, and turns it into
 * a flat image and back. Script calls come through the dispatcher to the one list in a static
 * slot, which has to be created before they have any effect. Text goes to the last line of the
 * last entry; a change of name or an explicit break opens the next one. Saving packs the image
 * into script ints, and loading reverses this under a memory budget. The methods rely on the deque
 * holding at least one entry between calls.
 */
#include "adv/adv_log_list.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "foundation/fileimage.h"
#include "foundation/logline.h"
#include "foundation/vm_array_view.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace gorsk {

namespace {

constexpr char kImageTag[] = "ADL";
constexpr int32_t kImageVersion = 1;

// Owns the one list. The slot is empty until CreateADVLogList and again after DestroyADVLogList.
std::unique_ptr<CADVLogList>& LogListSlot() {
    static std::unique_ptr<CADVLogList> list;
    return list;
}

// Pairs are not looked at: an entry with pairs and a single empty line is still blank. Two empty
// lines are not.
bool IsBlank(const SADVLogEntry& entry) { return entry.lines.size() == 1 && entry.lines[0].empty(); }

// A count read from the image, checked against what is left: each item
// takes at least one byte, so a larger count is damage, found before
// anything is sized by it.
bool ReadCount(fileimage::CFileImageAnalyser& reader, int32_t& count) {
    return reader.ReadInt32(count) && count >= 0 && static_cast<size_t>(count) <= reader.GetRemaining();
}

// A string in memory: its slot in a list (which grows by doubling) and, past
// what fits in place, a block of its bytes.
size_t StringCharge(size_t length) {
    // 15 characters cost the flat 64. With 16, the bytes and their terminator round up to 32 and
    // 16 more are added for the block, so the charge is 64 + 48 = 112.
    constexpr size_t kInPlace = 15;
    return CADVLogList::kStringCharge + (length > kInPlace ? (length + 1 + 15) / 16 * 16 + 16 : 0);
}

// Charges every string the reader copies, before the copy, and every entry
// the load makes, against what a load may make.
class CLoadCharge final : public fileimage::ICopyGuard {
public:
    bool Take(size_t bytes) {
        // Compared before the subtraction, so m_left cannot wrap below zero. The refusal is
        // remembered because the reader's own failure looks the same as a damaged image.
        if (bytes > m_left) {
            m_refused = true;
            return false;
        }
        m_left -= bytes;
        return true;
    }
    bool AllowCopy(size_t length, size_t /*remainingAfter*/) override { return Take(StringCharge(length)); }
    bool Refused() const { return m_refused; }

private:
    size_t m_left = CADVLogList::kMaxLoadCharge;
    bool m_refused = false;
};

void LogRefusedImage(size_t bytes, const std::string& what) {
    WriteLogLine("back log: an image of " + std::to_string(bytes) + " bytes " + what + "; not loaded");
}

// Appends as it reads instead of reserving count slots, so memory follows the strings really
// found. On failure the strings read so far stay in out, and ReadImage keeps them.
bool ReadStrings(fileimage::CFileImageAnalyser& reader, int32_t count, std::vector<std::string>& out) {
    for (int32_t i = 0; i < count; ++i) {
        std::string text;
        if (!reader.ReadString(text)) return false;
        out.push_back(std::move(text));
    }
    return true;
}

}  // namespace

CADVLogList::CADVLogList() { Reset(); }

CADVLogList::~CADVLogList() = default;

// Restores the state the other methods count on: one entry with one empty line, so that
// m_entries.back() and its lines.back() exist. m_blankLines has to return to 0 with it, since it
// describes the last entry.
void CADVLogList::Reset() {
    m_entries.clear();
    m_entries.emplace_back();
    m_blankLines = 0;
    m_enabled = true;
}

void CADVLogList::Clear() { Reset(); }

void CADVLogList::AddText(const std::string& text, const std::string& name) {
    if (!m_enabled) return;
    // Compared before the name is stored. "A" and "B" under one name join into the line "AB"; "C"
    // under another name then starts a new entry, unless the current one has no text and is
    // reused.
    if (name != m_currentName) NewEntry();
    m_currentName = name;
    m_entries.back().lines.back() += text;
}

void CADVLogList::NewLine() {
    if (!m_enabled) return;
    m_entries.back().lines.emplace_back();
}

void CADVLogList::NewEntry() {
    if (!m_enabled) return;
    const std::vector<std::string>& lines = m_entries.back().lines;
    // Only the lines past those already known blank are looked at: a break
    // after each of a million blank lines looks at each line once.
    while (m_blankLines + 1 < lines.size() && lines[m_blankLines].empty()) ++m_blankLines;
    // The scan stops at the first line with text or at the last line. For "", "a", "" it stops at
    // 1, and 1 + 1 < 3 shows text. For three empty lines it reaches 2, and the empty last line
    // settles that there is none. Adding 1 on the left avoids subtracting from a size of zero.
    const bool hasText = m_blankLines + 1 < lines.size() || (!lines.empty() && !lines.back().empty());
    // An entry without text is reused: breaks without text between them make
    // no empty entries.
    if (!hasText) return;
    // With 1000 entries kept, this makes 1001 and the oldest is dropped below, so the index of
    // each remaining entry goes down by one.
    m_entries.emplace_back();
    m_blankLines = 0;
    while (m_entries.size() > static_cast<size_t>(m_maxEntries)) m_entries.pop_front();
}

// Both lists grow together, which keeps a pair's two strings under the same index. A pair joins
// the current entry and never opens one.
void CADVLogList::AddPair(const std::string& first, const std::string& second) {
    if (!m_enabled) return;
    m_entries.back().pairFirst.push_back(first);
    m_entries.back().pairSecond.push_back(second);
}

const SADVLogEntry* CADVLogList::Entry(int32_t entry) const {
    // The negative test comes first, because a negative index cast to size_t would turn into a
    // huge one.
    if (entry < 0 || static_cast<size_t>(entry) >= m_entries.size()) return nullptr;
    return &m_entries[static_cast<size_t>(entry)];
}

// Only the last entry can be left out, so a fresh list gives 0 while its blank entry still exists
// for writing.
int32_t CADVLogList::GetEntryCount() const {
    const auto count = static_cast<int32_t>(m_entries.size());
    return IsBlank(m_entries.back()) ? count - 1 : count;
}

int32_t CADVLogList::GetLineCount(int32_t entry) const {
    const SADVLogEntry* found = Entry(entry);
    if (!found || found->lines.empty()) return 0;
    const auto count = static_cast<int32_t>(found->lines.size());
    // A trailing NewLine does not show as a line: "a", "b", "" counts 2, and a lone "" counts 0.
    return found->lines.back().empty() ? count - 1 : count;
}

std::string CADVLogList::GetLine(int32_t entry, int32_t line) const {
    const SADVLogEntry* found = Entry(entry);
    if (!found || line < 0 || static_cast<size_t>(line) >= found->lines.size()) return std::string();
    return found->lines[static_cast<size_t>(line)];
}

int32_t CADVLogList::GetPairCount(int32_t entry) const {
    const SADVLogEntry* found = Entry(entry);
    return found ? static_cast<int32_t>(found->pairFirst.size()) : 0;
}

std::string CADVLogList::GetPairFirst(int32_t entry, int32_t pair) const {
    const SADVLogEntry* found = Entry(entry);
    if (!found || pair < 0 || static_cast<size_t>(pair) >= found->pairFirst.size()) return std::string();
    return found->pairFirst[static_cast<size_t>(pair)];
}

std::string CADVLogList::GetPairSecond(int32_t entry, int32_t pair) const {
    const SADVLogEntry* found = Entry(entry);
    if (!found || pair < 0 || static_cast<size_t>(pair) >= found->pairSecond.size()) return std::string();
    return found->pairSecond[static_cast<size_t>(pair)];
}

// The layout is tag, version and entry count, then for each entry its line count, lines, pair
// count and pairs as first, second; the enabled byte and current name come last. ReadImage reads
// in this same order, so the two must change together.
std::vector<uint8_t> CADVLogList::MakeImage() const {
    fileimage::CFileImageMaker image;
    image.WriteString(kImageTag);
    image.WriteInt32(kImageVersion);
    image.WriteInt32(static_cast<int32_t>(m_entries.size()));
    for (const SADVLogEntry& entry : m_entries) {
        image.WriteInt32(static_cast<int32_t>(entry.lines.size()));
        for (const std::string& line : entry.lines) image.WriteString(line);
        image.WriteInt32(static_cast<int32_t>(entry.pairFirst.size()));
        for (size_t i = 0; i < entry.pairFirst.size(); ++i) {
            image.WriteString(entry.pairFirst[i]);
            image.WriteString(i < entry.pairSecond.size() ? entry.pairSecond[i] : std::string());
        }
    }
    image.WriteUInt8(m_enabled ? 1 : 0);
    image.WriteString(m_currentName);
    std::vector<uint8_t> bytes = image.GetVector();
    // Rounds up to a multiple of four with zero bytes, 13 becoming 16 and 16 staying 16. The
    // reader stops after the name and does not look at the padding.
    bytes.resize((bytes.size() + 3) / 4 * 4, 0);
    return bytes;
}

// Mirrors what ReadImage charges: the tag, the name, each entry and each string in it. A new list
// with an empty name comes to 64 + 64 + 128 + 64 = 320. A string added to the image has to be
// added here too, or Save could write what Load refuses.
size_t CADVLogList::LoadCharge() const {
    size_t charge = StringCharge(std::strlen(kImageTag)) + StringCharge(m_currentName.size());
    for (const SADVLogEntry& entry : m_entries) {
        charge += kEntryCharge;
        for (const std::string& line : entry.lines) charge += StringCharge(line.size());
        for (size_t i = 0; i < entry.pairFirst.size(); ++i) {
            charge += StringCharge(entry.pairFirst[i].size());
            charge += StringCharge(i < entry.pairSecond.size() ? entry.pairSecond[i].size() : 0);
        }
    }
    return charge;
}

bool CADVLogList::ReadImage(const uint8_t* data, size_t size) {
    fileimage::CFileImageAnalyser reader(data, size);
    CLoadCharge charge;
    // Set before the first read, so the tag is charged as well.
    reader.SetCopyGuard(&charge);
    const auto refuse = [&](const std::string& what) {
        Reset();
        LogRefusedImage(size, what);
        return false;
    };
    std::string tag;
    int32_t version = 0;
    // Up to the Reset below, a failure leaves the present list as it was; after it, the old
    // entries are gone.
    if (!reader.ReadString(tag) || tag != kImageTag || !reader.ReadInt32(version) || version != kImageVersion)
        return false;
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    Reset();
    if (count < 0) return false;
    if (count > m_maxEntries)
        return refuse("states " + std::to_string(count) + " entries, more than the " + std::to_string(m_maxEntries) +
                      " a back log keeps");
    // The deque may be empty from here until the check after the loop. For a count of 0 the blank
    // entry from Reset stays.
    if (count > 0) m_entries.clear();
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i) {
        // Leaves ok true, so it is charge.Refused() after the loop that tells this stop from a
        // finished read.
        if (!charge.Take(kEntryCharge)) break;
        SADVLogEntry entry;
        // A new entry starts with one empty line, which would otherwise stand before the lines
        // read.
        entry.lines.clear();
        int32_t lines = 0;
        int32_t pairs = 0;
        ok = ReadCount(reader, lines) && ReadStrings(reader, lines, entry.lines);
        if (ok) {
            ok = ReadCount(reader, pairs);
            for (int32_t k = 0; ok && k < pairs; ++k) {
                std::string first;
                std::string second;
                ok = reader.ReadString(first) && reader.ReadString(second);
                if (!ok) break;
                entry.pairFirst.push_back(std::move(first));
                entry.pairSecond.push_back(std::move(second));
            }
        }
        // What was read stays, as far as it goes; the text always goes to a
        // line, so an entry keeps at least one.
        if (entry.lines.empty()) entry.lines.emplace_back();
        // Also reached when ok is false, so a partly read entry is kept with the lines and whole
        // pairs it got.
        m_entries.push_back(std::move(entry));
    }
    const auto refuseCharge = [&] {
        return refuse("makes more than the " + std::to_string(kMaxLoadCharge >> 20) + " MiB a back log may");
    };
    // Asked before ok, because running out of budget drops the whole list, while a cut or damaged
    // image keeps the entries it gave.
    if (charge.Refused()) return refuseCharge();
    if (m_entries.empty()) m_entries.emplace_back();
    if (!ok) return false;
    uint8_t enabled = 0;
    std::string name;
    if (!reader.ReadUInt8(enabled)) return false;
    // Only 1 turns recording on. If the byte is missing, the value from Reset, on, remains.
    m_enabled = enabled == 1;
    if (!reader.ReadString(name)) return charge.Refused() ? refuseCharge() : false;
    m_currentName = std::move(name);
    return true;
}

bool CADVLogList::Save(vant3vm::IVMArray* array) const {
    if (!array) return false;
    // Written, such a list would never load back.
    if (LoadCharge() > kMaxLoadCharge) {
        WriteLogLine("back log: the log makes more than the " + std::to_string(kMaxLoadCharge >> 20) +
                     " MiB a load of it may; not saved");
        return false;
    }
    const std::vector<uint8_t> image = MakeImage();
    const auto count = static_cast<int32_t>(image.size() / 4);
    // Reached only after the charge check, so a list too large to load leaves the array's old
    // contents alone. The padding makes the division by 4 above exact.
    if (!array->Alloc(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t value = 0;
        // Copies the four bytes as they lie in memory, and Load copies them back the same way, so
        // the round trip needs the same byte order on both sides.
        std::memcpy(&value, image.data() + static_cast<size_t>(i) * 4, 4);
        if (!array->SetInt(i, value)) return false;
    }
    return true;
}

bool CADVLogList::Load(vant3vm::IVMArray* array) {
    if (!array) return false;
    const int32_t count = array->GetCount();
    // An empty array is taken as an empty log and counts as success.
    if (count <= 0) {
        Reset();
        return true;
    }
    // Every byte an image's reader reads is charged at least once.
    if (static_cast<size_t>(count) > kMaxLoadCharge / 4) {
        Reset();
        LogRefusedImage(static_cast<size_t>(count) * 4, "is larger than any load of a back log may make");
        return false;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(count) * 4);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t* element = array->GetIntPointer(i);
        // The bytes are gathered before ReadImage is called, so a missing element leaves the
        // present list untouched.
        if (!element) return false;
        uint8_t word[4];
        std::memcpy(word, element, 4);
        bytes.insert(bytes.end(), word, word + 4);
    }
    return ReadImage(bytes.data(), bytes.size());
}

bool CreateADVLogList() {
    // The old list is destroyed before the new one is made, and pointers obtained earlier from
    // GetADVLogList become invalid.
    LogListSlot().reset();
    LogListSlot() = std::make_unique<CADVLogList>();
    return true;
}

void DestroyADVLogList() { LogListSlot().reset(); }

CADVLogList* GetADVLogList() { return LogListSlot().get(); }

// Without a list, the void functions do nothing and the queries answer false, 0 or an empty
// string. An index of 15 or more gives an invalid result.
void GorskADVLogListDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (result == nullptr) return;
    if (index >= kGorskFunctionCount) {
        result->SetInvalid();
        return;
    }
    using vant3vm::IntArg;
    using vant3vm::StringArg;
    CADVLogList* list = GetADVLogList();
    const auto done = [result] { result->SetType(vant3vm::kTypeVoid); };
    switch (index) {
        case kGorskClear:
            if (list) list->Clear();
            return done();
        case kGorskAddText:
            if (list) list->AddText(StringArg(args, 0), StringArg(args, 1));
            return done();
        case kGorskNewLine:
            if (list) list->NewLine();
            return done();
        case kGorskNewEntry:
            if (list) list->NewEntry();
            return done();
        case kGorskAddPair:
            if (list) list->AddPair(StringArg(args, 0), StringArg(args, 1));
            return done();
        case kGorskSetEnabled:
            if (list) list->SetEnabled(vant3vm::BoolArg(args, 0));
            return done();
        case kGorskIsEnabled: return result->SetBool(list && list->IsEnabled());
        case kGorskGetEntryCount: return result->SetInt(list ? list->GetEntryCount() : 0);
        case kGorskGetLineCount: return result->SetInt(list ? list->GetLineCount(IntArg(args, 0)) : 0);
        case kGorskGetLine:
            return result->SetString(list ? list->GetLine(IntArg(args, 0), IntArg(args, 1)) : std::string());
        case kGorskGetPairCount: return result->SetInt(list ? list->GetPairCount(IntArg(args, 0)) : 0);
        case kGorskGetPairFirst:
            return result->SetString(list ? list->GetPairFirst(IntArg(args, 0), IntArg(args, 1)) : std::string());
        case kGorskGetPairSecond:
            return result->SetString(list ? list->GetPairSecond(IntArg(args, 0), IntArg(args, 1)) : std::string());
        case kGorskSave: return result->SetBool(list && list->Save(vant3vm::ArrayArg(args, 0)));
        // The range check above leaves only kGorskLoad for this branch.
        default: return result->SetBool(list && list->Load(vant3vm::ArrayArg(args, 0)));
    }
}

void RegisterGorskADVLogListLibrary() {
    static_cast<void>(hllbinder::RegisterDispatcher("GorskADVLogList", &GorskADVLogListDispatch));
}

}  // namespace gorsk
