// The back log: the text of the last messages shown to the player, one entry
// a message (its lines and pairs of strings the script keeps with it), kept
// so that the script can page back through it and store it in save data as
// an "ADL" image in a script int array. The script's "GorskADVLogList"
// library is its interface.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace vant3vm {
class IVMArray;
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace gorsk {

struct SADVLogEntry {
    // One string a line; a new entry holds one empty line.
    std::vector<std::string> lines{std::string()};
    std::vector<std::string> pairFirst;
    std::vector<std::string> pairSecond;
};

class CADVLogList {
public:
    static constexpr int32_t kMaxEntries = 1000;
    // What loading an image may make (its entries, lines, pairs and name, as
    // LoadCharge counts them); an image of more bytes is refused unread.
    static constexpr size_t kMaxLoadCharge = size_t(64) << 20;
    // Charged for an entry, and for each string besides its bytes past
    // what fits in place.
    static constexpr size_t kEntryCharge = 128;
    static constexpr size_t kStringCharge = 64;

    CADVLogList();
    CADVLogList(const CADVLogList&) = delete;
    CADVLogList& operator=(const CADVLogList&) = delete;
    virtual ~CADVLogList();

    // One blank entry, recording on; the current name stays.
    void Clear();
    void AddText(const std::string& text, const std::string& name);
    void NewLine();
    void NewEntry();
    void AddPair(const std::string& first, const std::string& second);
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

    // Entries less a blank current one; lines less an empty last one. Numbers
    // outside the counts give 0 and "".
    int32_t GetEntryCount() const;
    int32_t GetLineCount(int32_t entry) const;
    std::string GetLine(int32_t entry, int32_t line) const;
    int32_t GetPairCount(int32_t entry) const;
    std::string GetPairFirst(int32_t entry, int32_t pair) const;
    std::string GetPairSecond(int32_t entry, int32_t pair) const;
    const std::string& GetCurrentName() const { return m_currentName; }

    // The image, padded to whole ints.
    std::vector<uint8_t> MakeImage() const;
    // Reads an image back; false for a wrong tag or version, a negative
    // count or a read past the end, leaving what was read (never an empty
    // list). An image of more entries than the list keeps, or making more
    // than kMaxLoadCharge, is refused with a log line and leaves the list
    // empty.
    bool ReadImage(const uint8_t* data, size_t size);
    // What loading the list's image makes, as its reader counts it.
    size_t LoadCharge() const;
    // False, the array untouched and a log line written, for a list whose
    // image its reader would refuse.
    bool Save(vant3vm::IVMArray* array) const;
    bool Load(vant3vm::IVMArray* array);

private:
    void Reset();
    const SADVLogEntry* Entry(int32_t entry) const;

    std::deque<SADVLogEntry> m_entries;
    // The first lines of the last entry, its last line apart, known to hold
    // no text: text goes only to an entry's last line, so they stay blank
    // while the entry stays the last.
    size_t m_blankLines = 0;
    int32_t m_maxEntries = kMaxEntries;
    bool m_enabled = true;
    std::string m_currentName;
};

bool CreateADVLogList();
void DestroyADVLogList();
CADVLogList* GetADVLogList();

enum EGorskFunction : unsigned {
    kGorskClear = 0,
    kGorskAddText = 1,
    kGorskNewLine = 2,
    kGorskNewEntry = 3,
    kGorskAddPair = 4,
    kGorskSetEnabled = 5,
    kGorskIsEnabled = 6,
    kGorskGetEntryCount = 7,
    kGorskGetLineCount = 8,
    kGorskGetLine = 9,
    kGorskGetPairCount = 10,
    kGorskGetPairFirst = 11,
    kGorskGetPairSecond = 12,
    kGorskSave = 13,
    kGorskLoad = 14,
    kGorskFunctionCount = 15,
};

void GorskADVLogListDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterGorskADVLogListLibrary();

}  // namespace gorsk
