/*
 * Holds the state of one GUI component and converts it between three forms: the binary record
 * (Save and Load), the text dump (DumpText) and the EX definition (LoadEX). The dump and the EX
 * reader share one key table, while the binary record has no keys and depends on a fixed field
 * order and the data version. The child list keeps the numbers in order together with a count for
 * each number, and lets its live part start behind a dead front so that removals near the start
 * stay cheap. Changes to a child list advance a process-wide generation counter.
 */
#include "parts/core/gui_model.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <utility>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/values.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_names.h"

namespace partsengine {

namespace {

// The keys of the dump, in the dump's order; the EX definition uses the same.
enum EModelKey : size_t {
    // The values index the text table below, so a new key must go to the same place in both.
    kKeyPos,
    kKeyOrigin,
    kKeyOriginType,
    kKeyReverseTB,
    kKeyReverseLR,
    kKeyShow,
    kKeyShowOnEditor,
    kKeyMessageWindowShowLink,
    kKeyMessageWindowEffectLink,
    kKeyAlpha,
    kKeyAddColor,
    kKeySubColorMode,
    kKeyMulColor,
    kKeyDrawFilter,
    kKeyScale,
    kKeyAngle,
    kKeyArea,
    kKeyClip,
    kKeyMargin,
    kKeyAlphaClipper,
    kKeyOnCursorShowLink,
    kKeyScrollXLink,
    kKeyScrollYLink,
    kKeyScrollAlphaLink,
    kKeyCheckBoxShowLink,
    kKeyTextureFilter,
    kKeyTextureAddress,
    kKeyMipMap,
    kKeyClickable,
    kKeyOnCursorPassThrough,
    kKeyDrag,
    kKeySwipe,
    kKeyGazePointUpdate,
    kKeyAnchor,
    kKeyPixelHitTest,
    kKeyPosByRate,
    kKeyUpdateLock,
    kKeyWheelEnable,
    kKeyOnCursorSound,
    kKeyClickSound,
    kKeyRemark,
    kKeyTextureSuspend,
    kKeySpeedUp,
    // Stands last so that it equals the number of keys and sizes the table; it is no key itself.
    kModelKeyCount,
};

// A key's text is also what LoadEX looks up, so changing one changes both the written dump and the
// definitions that can be read. The array has a fixed size: a text left out at the end would leave
// a null pointer there, not a compile error.
constexpr const char* kModelKeysUtf8[kModelKeyCount] = {
    "坐标",
    "原点坐标",
    "原点坐标模式",
    "上下反转",
    "左右反转",
    "显示",
    "エディタ上显示",
    "文本内容窗口显示連動",
    "文本内容窗口視覚效果連動",
    "アルファ",
    "加算色",
    "減算色模式",
    "乗算色",
    "描画フィルタ",
    "放大縮小",
    "回転",
    "显示領域",
    "クリップ領域",
    "マージン",
    "アルファクリッパー",
    "オン光标显示連動",
    "滚动Ｘ坐标連動",
    "滚动Ｙ坐标連動",
    "滚动アルファ連動",
    "检查ボックス显示連動",
    "テクスチャフィルタリング",
    "テクスチャアドレッシング",
    "ミップ地图",
    "点击许可",
    "オン光标透過",
    "ドラッグ",
    "スワイプ",
    "注視点更新",
    "アンカー",
    "鼠标光标ピクセル判定",
    "坐标をレートとして認識する",
    "更新のロック",
    "ホイール生效",
    "オン光标效果音",
    "点击效果音",
    "备注",
    "テクスチャサスペンド",
    "スピードアップ生效",
};

// Built on the first call and then shared, so the texts are not prepared before something dumps or
// reads a definition.
const CGameTexts<kModelKeyCount>& ModelKeys() {
    static const CGameTexts<kModelKeyCount> keys(kModelKeysUtf8);
    return keys;
}

// From data version 39 on these are one byte; before, an int32 of which the
// low byte counts.
constexpr int32_t kByteFieldsVersion = 39;
// The first data versions whose records hold the second reserved value, the subtract colour mode
// and the speed-up flag. Load must not read these fields from an older record, because the bytes
// there belong to the next field.
constexpr int32_t kReservedBVersion = 41;
constexpr int32_t kSubColorModeVersion = 43;
constexpr int32_t kSpeedUpVersion = 36;
// Records up to this version carry 16 extra bytes just before the remark, which Load skips.
constexpr int32_t kLastPaddedVersion = 34;
constexpr size_t kOldRemarkPadding = 16;

// Reads the fields of one model record and hides the width changes between data versions. Each
// call consumes bytes from the shared reader, so the order of calls is the record's layout, and a
// false result means that the position can no longer be relied on.
class CModelRecordReader {
public:
    CModelRecordReader(int32_t version, fileimage::CFileImageAnalyser& reader) : m_version(version), m_r(reader) {}

    bool Int(int32_t& out) { return m_r.ReadInt32(out); }
    bool Float(float& out) { return m_r.ReadFloat(out); }
    bool Bool(bool& out) { return m_r.ReadBool(out); }
    bool Byte(uint8_t& out) { return m_r.ReadUInt8(out); }
    // A one-byte field that older versions stored as an int32.
    bool SmallField(uint8_t& out) {
        if (m_version >= kByteFieldsVersion) return m_r.ReadUInt8(out);
        return WideByte(out);
    }
    // Reads four bytes whatever the version, for a field that is stored wide in every record, and
    // serves SmallField for the old ones.
    bool WideByte(uint8_t& out) {
        int32_t wide = 0;
        if (!m_r.ReadInt32(wide)) return false;
        // Only the low byte is kept: 258 becomes 2 and -1 becomes 255.
        out = uint8_t(uint32_t(wide) & 0xFF);
        return true;
    }
    bool String(std::string& out) { return m_r.ReadString(out); }
    size_t Remaining() const { return m_r.GetRemaining(); }
    bool Skip(size_t n) { return m_r.Skip(n); }
    int32_t Version() const { return m_version; }

private:
    int32_t m_version;
    fileimage::CFileImageAnalyser& m_r;
};

// The text is escaped before the quotes are added, so that a quote inside it cannot end the value
// early.
std::string Quoted(const std::string& text) { return "\"" + EscapeDumpText(text) + "\""; }

// EX "flag": an int, true only for 1.
bool ReadFlag(const common::CEXTreeReader& tree, EModelKey key, int32_t defaultValue) {
    return tree.GetInt(ModelKeys()[key].c_str(), defaultValue) == 1;
}

// An absent key gives 0, and a larger number is cut to its low byte: 257 is read as 1.
uint8_t ReadLowByte(const common::CEXTreeReader& tree, EModelKey key) {
    return uint8_t(uint32_t(tree.GetInt(ModelKeys()[key].c_str(), 0)) & 0xFF);
}

// The elements get their defaults from the caller, one by one, when they are fetched from the
// returned reader.
common::CEXArrayReader ReadArray(const common::CEXTreeReader& tree, EModelKey key) {
    return common::CEXArrayReader(tree.GetArray(ModelKeys()[key].c_str()));
}

}  // namespace

namespace {

// The view size is asked for each time a model is constructed, so the view must be set up before
// the first model; a later change of size does not reach existing models through here.
CProjection ModelProjection() {
    const common::CSize view = GetViewSize();
    return CProjection(view.width, view.height, 30.0f);
}

}  // namespace

CGUIModel::CGUIModel() : Projection(ModelProjection()) {}

CGUIModel::~CGUIModel() = default;

// Limits a colour part to what a byte holds: -5 gives 0, 128 stays, 300 gives 255. Testing both
// ends before the cast prevents wrapping, which would turn 300 into 44.
uint8_t CGUIModel::ClampColor(int32_t value) { return value >= 255 ? 255 : value < 1 ? 0 : uint8_t(value); }

void CGUIModel::SetAddColor(const common::SColor& color) {
    AddColorR = ClampColor(color.r);
    AddColorG = ClampColor(color.g);
    AddColorB = ClampColor(color.b);
}

void CGUIModel::SetMultiplyColor(const common::SColor& color) {
    MulColorR = ClampColor(color.r);
    MulColorG = ClampColor(color.g);
    MulColorB = ClampColor(color.b);
}

namespace {

// Counts how many list entries the searches and rebuilds looked at, over all child lists of the
// process. It measures work and has no influence on any result.
std::atomic<uint64_t> g_childNumberVisits{0};

// Relaxed order is enough, as the number stands alone and no other data is published through it.
void CountChildNumberVisits(uint64_t visits) { g_childNumberVisits.fetch_add(visits, std::memory_order_relaxed); }

}  // namespace

uint64_t CChildNumbers::Visits() { return g_childNumberVisits.load(std::memory_order_relaxed); }

namespace {

// Whether the run holds the number: every entry compared, with no branch a
// compiler could not turn into vector compares.
bool RunHolds(const int32_t* run, size_t length, int32_t number) {
    bool holds = false;
    for (size_t i = 0; i < length; ++i) holds |= run[i] == number;
    return holds;
}

// Where the number listed once stands, looked for in runs from either end
// in turn, each pair of runs twice as long as the last: a number near an end
// is met in a few steps, one in the middle in one fast pass over the list
// (compared one at a time from the ends in turn, a saved state's children
// leaving another list from its middle took seconds).
size_t FindUniqueFromTheEnds(const int32_t* numbers, size_t live, int32_t number) {
    // The numbers from front up to back are the ones not yet looked at; both bounds move inwards.
    size_t front = 0;
    size_t back = live;
    uint64_t visits = 0;
    // With ten numbers and the wanted one at index 5, the runs cover index 0, index 9, indexes 1
    // to 2, 7 to 8 and then 3 to 6, where it is found. That is ten visits in five fast compares.
    for (size_t run = 1; front < back; run *= 2) {
        const size_t head = std::min(run, back - front);
        visits += head;
        if (RunHolds(numbers + front, head, number)) {
            CountChildNumberVisits(visits);
            // RunHolds only tells that the number is in the run, so a second, short search finds
            // the exact place. The result is counted from the start of the live numbers, not from
            // the run.
            return size_t(std::find(numbers + front, numbers + front + head, number) - numbers);
        }
        front += head;
        // Worked out again after front has moved, so that the tail never overlaps the head just
        // searched. It can be 0, and an empty run holds nothing.
        const size_t tail = std::min(run, back - front);
        visits += tail;
        if (RunHolds(numbers + back - tail, tail, number)) {
            CountChildNumberVisits(visits);
            return size_t(std::find(numbers + back - tail, numbers + back, number) - numbers);
        }
        back -= tail;
    }
    CountChildNumberVisits(visits);
    // The length stands for "not found", as in IndexOf.
    return live;
}

// Never 0, which stands for no answer yet.
std::atomic<uint64_t> g_treeShape{1};

}  // namespace

// The counter only goes up, so two equal readings mean that no child list was marked as changed in
// between. It is shared by all lists: a difference does not tell which one changed.
uint64_t TreeShapeGeneration() { return g_treeShape.load(std::memory_order_relaxed); }

// To be called by whatever changes a child list. A call without a real change costs only a
// needless recalculation, whereas a forgotten one would let an outdated answer pass as current.
void MarkTreeShapeChanged() { g_treeShape.fetch_add(1, std::memory_order_relaxed); }

CChildNumbers::CChildNumbers(std::vector<int32_t> numbers) : m_numbers(std::move(numbers)) {
    // A number may occur more than once, so occurrences are counted instead of just noting its
    // presence; Remove depends on these counts being exact.
    for (const int32_t number : m_numbers) ++m_counts[number];
}

CChildNumbers& CChildNumbers::operator=(const CChildNumbers& other) {
    // Assigning a list to itself changes nothing, so the generation is not advanced either.
    if (this == &other) return *this;
    m_numbers = other.m_numbers;
    // The dead front is copied along with the numbers, so the start must come with it to point at
    // the same first live number.
    m_start = other.m_start;
    m_counts = other.m_counts;
    MarkTreeShapeChanged();
    return *this;
}

CChildNumbers& CChildNumbers::operator=(CChildNumbers&& other) noexcept {
    if (this == &other) return *this;
    m_numbers = std::move(other.m_numbers);
    m_start = other.m_start;
    m_counts = std::move(other.m_counts);
    // The source is emptied explicitly, because a moved-from container need not be empty, and an
    // old start or old counts would not fit its numbers any more.
    other.m_numbers.clear();
    other.m_start = 0;
    other.m_counts.clear();
    MarkTreeShapeChanged();
    return *this;
}

size_t CChildNumbers::IndexOf(int32_t number) const {
    // An absent number is answered without a walk over the list; the result is then size(), one
    // past the last valid index.
    if (!Contains(number)) return size();
    const size_t at = size_t(std::find(begin(), end(), number) - begin());
    CountChildNumberVisits(at + 1);
    return at;
}

void CChildNumbers::push_back(int32_t number) {
    MarkTreeShapeChanged();
    m_numbers.push_back(number);
    ++m_counts[number];
}

// The index counts live numbers, from 0 at the first one; an index past the end is lowered to the
// size and thus appends.
void CChildNumbers::Insert(size_t index, int32_t number) {
    MarkTreeShapeChanged();
    m_numbers.insert(begin() + std::ptrdiff_t(std::min(index, size())), number);
    ++m_counts[number];
}

// Takes out one occurrence, the first. An absent number leaves the list and the generation
// untouched.
void CChildNumbers::Remove(int32_t number) {
    const auto count = m_counts.find(number);
    if (count == m_counts.end()) return;
    // Children leave mostly from the ends (the oldest first when a build is
    // released, the newest when one is undone), so the nearer end is looked
    // at first; the first occurrence is the one that goes.
    const size_t live = size();
    size_t at = live;
    // Searching from both ends is right only for a number that occurs once, since from the back it
    // could meet a later duplicate. With duplicates the plain walk from the front finds the first
    // occurrence.
    if (count->second == 1) {
        at = FindUniqueFromTheEnds(&m_numbers[m_start], live, number);
    } else {
        at = IndexOf(number);
    }
    if (at >= live) return;
    MarkTreeShapeChanged();
    const auto first = m_numbers.begin() + std::ptrdiff_t(m_start);
    // The shorter side is moved. Removing 6 from 5, 6, 7, 8, 9 finds index 1, below 5 / 2 = 2: the
    // 5 moves one place up and the start goes to 1, leaving 5, 7, 8, 9 live.
    if (at < live / 2) {
        // The numbers before it move up one and the front starts one later.
        std::move_backward(first, first + std::ptrdiff_t(at), first + std::ptrdiff_t(at) + 1);
        ++m_start;
        // Once the dead front is longer than the live part it is erased. The wasted space thus
        // stays bounded, and the cost of the erase is spread over the many removals before it.
        if (m_start > m_numbers.size() - m_start) {
            m_numbers.erase(m_numbers.begin(), m_numbers.begin() + std::ptrdiff_t(m_start));
            m_start = 0;
        }
    } else {
        m_numbers.erase(first + std::ptrdiff_t(at));
    }
    // An entry must not stay at 0: the lookup at the top takes any entry found as a number that is
    // in the list.
    if (--count->second == 0) m_counts.erase(count);
}

// Removes many numbers in a single pass, where calling Remove for each would search the list again
// every time. Each mention takes out one occurrence from the front: 4, 5, 4 without one 4 leaves
// 5, 4.
void CChildNumbers::RemoveEach(const std::vector<int32_t>& numbers) {
    // How many first occurrences of each number go.
    std::unordered_map<int32_t, uint32_t> leaving;
    // Numbers that are not in the list are dropped here, so a request that matches nothing returns
    // without a new generation or a rebuild.
    for (const int32_t number : numbers)
        if (Contains(number)) ++leaving[number];
    if (leaving.empty()) return;
    MarkTreeShapeChanged();
    const size_t live = size();
    std::vector<int32_t> kept;
    kept.reserve(live);
    for (size_t i = m_start; i < m_numbers.size(); ++i) {
        const int32_t number = m_numbers[i];
        const auto goes = leaving.find(number);
        // A number whose quota is used up stays from here on, which is how later duplicates
        // survive. More mentions than occurrences do no harm; the rest of the quota is simply not
        // used.
        if (goes == leaving.end() || goes->second == 0) {
            kept.push_back(number);
            continue;
        }
        --goes->second;
        const auto count = m_counts.find(number);
        if (--count->second == 0) m_counts.erase(count);
    }
    CountChildNumberVisits(live);
    m_numbers = std::move(kept);
    // The new vector holds live numbers only, so the start goes back to 0 with it.
    m_start = 0;
}

void CChildNumbers::clear() {
    MarkTreeShapeChanged();
    m_numbers.clear();
    m_start = 0;
    m_counts.clear();
}

// Compares the live numbers in order. A dead front makes no difference, so two lists with
// different removal histories can be equal.
bool operator==(const CChildNumbers& a, const CChildNumbers& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool operator==(const CChildNumbers& a, const std::vector<int32_t>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Removing first keeps a child from being listed twice: adding 1 to 1, 2, 3 gives 2, 3, 1. An
// existing child therefore moves to the end.
void CGUIModel::AddChild(int32_t number) {
    RemoveChild(number);
    Children.push_back(number);
}

void CGUIModel::RemoveChild(int32_t number) { Children.Remove(number); }

// The index is a place in the list after the child has been taken out: moving 1 to index 2 in 1,
// 2, 3, 4 gives 2, 3, 1, 4. An index below 1 means the front, one at or past the size means the
// end, and a number that is no child is ignored.
void CGUIModel::MoveChild(int32_t number, int32_t index) {
    if (!Children.Contains(number)) return;
    // Compared as 64-bit values, so that a negative index is not turned into a huge unsigned one
    // and taken for the end.
    if (int64_t(index) >= int64_t(Children.size())) {
        AddChild(number);
        return;
    }
    Children.Remove(number);
    Children.Insert(index < 1 ? 0 : size_t(index), number);
}

// Outside debug mode the remark is dropped, so a model loaded and saved there writes an empty one.
void CGUIModel::SetRemark(const std::string& text) { Remark = IsDebugMode() ? text : std::string(); }

// Writes every field without names or lengths, so Load must read the same fields in the same order
// and widths. The layout is always the newest one: the image's data version must be at least 43
// for Load to read it back correctly.
bool CGUIModel::Save(fileimage::CFileImageMaker& maker) const {
    maker.WriteInt32(ReservedA);
    maker.WriteInt32(ReservedB);
    maker.WriteBool(Focusable);
    maker.WriteBool(Savable);
    maker.WriteBool(ExtraFlag);
    // Floats are written by their bits, so that they come back exactly as they were.
    maker.WriteInt32(std::bit_cast<int32_t>(PosX));
    maker.WriteInt32(std::bit_cast<int32_t>(PosY));
    maker.WriteInt32(PosZ);
    maker.WriteInt32(OriginX);
    maker.WriteInt32(OriginY);
    maker.WriteUInt8(OriginType);
    for (const bool flag : {ReverseTB, ReverseLR, Show, ShowOnEditor, MessageWindowShowLink, MessageWindowEffectLink})
        maker.WriteBool(flag);
    maker.WriteInt32(Alpha);
    // The colour parts are widened to four bytes each, and Load reads them as int32 accordingly.
    for (const int32_t c : {AddColorR, AddColorG, AddColorB}) maker.WriteInt32(c);
    maker.WriteBool(SubColorMode);
    for (const int32_t c : {MulColorR, MulColorG, MulColorB}) maker.WriteInt32(c);
    maker.WriteUInt8(DrawFilterType);
    for (const float f : {ScaleX, ScaleY, AngleX, AngleY, AngleZ}) maker.WriteInt32(std::bit_cast<int32_t>(f));
    for (const int32_t v : {AreaX, AreaY, AreaWidth, AreaHeight}) maker.WriteInt32(v);
    maker.WriteBool(ClipEnable);
    for (const int32_t v : {ClipX, ClipY, ClipWidth, ClipHeight}) maker.WriteInt32(v);
    for (const int32_t v : Margin) maker.WriteInt32(v);
    for (const int32_t v : {AlphaClipper, OnCursorShowLink, ScrollXLink, ScrollYLink, ScrollAlphaLink,
                            CheckBoxShowLink})
        maker.WriteInt32(v);
    // This type takes four bytes in every version, unlike the address type after it; Load reads it
    // with WideByte for that reason.
    maker.WriteInt32(TextureFilterType);
    maker.WriteUInt8(TextureAddressType);
    maker.WriteBool(MipMap);
    maker.WriteInt32(ParentNumber);
    // Only the live numbers are counted and written; the list's dead front never gets into the
    // image.
    maker.WriteInt32(int32_t(Children.size()));
    for (const int32_t child : Children) maker.WriteInt32(child);
    maker.WriteBool(Clickable);
    maker.WriteBool(OnCursorPassThrough);
    maker.WriteBool(Drag);
    maker.WriteUInt8(Swipe);
    maker.WriteBool(GazePointUpdate);
    for (const bool a : Anchor) maker.WriteBool(a);
    maker.WriteBool(PixelHitTest);
    maker.WriteBool(PosByRate);
    maker.WriteUInt8(UpdateLock);
    maker.WriteBool(WheelEnable);
    // All sound names are saved, whereas the dump and the EX definition know only those at index 2
    // and 3.
    for (const std::string& name : SoundNames) maker.WriteString(name);
    maker.WriteString(Remark);
    maker.WriteBool(TextureSuspend);
    maker.WriteBool(SpeedUp);
    return true;
}

// Reads a record in the order in which Save writes it, with branches for older versions. It stops
// at the first failed read and leaves the fields read so far changed, so a model that failed to
// load should not be used further.
bool CGUIModel::Load(int32_t version, fileimage::CFileImageAnalyser& reader) {
    CModelRecordReader r(version, reader);
    if (!r.Int(ReservedA)) return false;
    if (version >= kReservedBVersion) {
        if (!r.Int(ReservedB)) return false;
    } else {
        // The record has no such value, so it gets -1 explicitly instead of keeping what the model
        // held before.
        ReservedB = -1;
    }
    if (!r.Bool(Focusable) || !r.Bool(Savable) || !r.Bool(ExtraFlag)) return false;
    if (!r.Float(PosX) || !r.Float(PosY) || !r.Int(PosZ) || !r.Int(OriginX) || !r.Int(OriginY)) return false;
    if (!r.SmallField(OriginType)) return false;
    for (bool* flag : {&ReverseTB, &ReverseLR, &Show, &ShowOnEditor, &MessageWindowShowLink, &MessageWindowEffectLink})
        if (!r.Bool(*flag)) return false;
    if (!r.Int(Alpha) || !r.Int(AddColorR) || !r.Int(AddColorG) || !r.Int(AddColorB)) return false;
    if (version >= kSubColorModeVersion) {
        if (!r.Bool(SubColorMode)) return false;
    } else {
        // Older records know no subtract mode, and the flag must not keep an earlier value.
        SubColorMode = false;
    }
    if (!r.Int(MulColorR) || !r.Int(MulColorG) || !r.Int(MulColorB)) return false;
    if (!r.SmallField(DrawFilterType)) return false;
    for (float* f : {&ScaleX, &ScaleY, &AngleX, &AngleY, &AngleZ})
        if (!r.Float(*f)) return false;
    for (int32_t* v : {&AreaX, &AreaY, &AreaWidth, &AreaHeight})
        if (!r.Int(*v)) return false;
    if (!r.Bool(ClipEnable)) return false;
    for (int32_t* v : {&ClipX, &ClipY, &ClipWidth, &ClipHeight})
        if (!r.Int(*v)) return false;
    for (int32_t& v : Margin)
        if (!r.Int(v)) return false;
    for (int32_t* v : {&AlphaClipper, &OnCursorShowLink, &ScrollXLink, &ScrollYLink, &ScrollAlphaLink,
                       &CheckBoxShowLink})
        if (!r.Int(*v)) return false;
    if (!r.WideByte(TextureFilterType)) return false;
    if (!r.SmallField(TextureAddressType)) return false;
    if (!r.Bool(MipMap) || !r.Int(ParentNumber)) return false;
    // One number at a time: the count is never trusted to size anything.
    int32_t count = 0;
    // A count that the remaining bytes could hold must also fit the state limit, reckoned at twice
    // its stored size: 100 children ask for room for 800 bytes.
    if (!r.Int(count)) return false;
    // A list longer than the image's limit leaves room for is never made.
    if (count > 0 && uint64_t(count) * sizeof(int32_t) <= r.Remaining() &&
        !StateChargeRoom(int64_t(count) * int64_t(sizeof(int32_t)) * 2))
        return false;
    // A count of 0 or less reads nothing, and one larger than the image fails at the first read
    // past its end. The children are appended, so the model should have none before loading.
    for (int32_t i = 0; i < count; ++i) {
        int32_t child = 0;
        if (!r.Int(child)) return false;
        Children.push_back(child);
    }
    // Swipe is one byte in every version, so it goes through Byte and not SmallField.
    if (!r.Bool(Clickable) || !r.Bool(OnCursorPassThrough) || !r.Bool(Drag) || !r.Byte(Swipe)) return false;
    if (!r.Bool(GazePointUpdate)) return false;
    for (bool& a : Anchor)
        if (!r.Bool(a)) return false;
    if (!r.Bool(PixelHitTest) || !r.Bool(PosByRate)) return false;
    if (!r.SmallField(UpdateLock) || !r.Bool(WheelEnable)) return false;
    for (std::string& name : SoundNames)
        if (!r.String(name)) return false;
    // The skip has to come before the remark is read, or the padding would be taken for the start
    // of the string.
    if (version <= kLastPaddedVersion && !r.Skip(kOldRemarkPadding)) return false;
    // The remark is always read, to move the reader past it, and only then does SetRemark decide
    // whether it is kept.
    std::string remark;
    if (!r.String(remark)) return false;
    SetRemark(remark);
    if (!r.Bool(TextureSuspend)) return false;
    // For a record below version 36 nothing is read and SpeedUp keeps the value it had.
    if (version >= kSpeedUpVersion && !r.Bool(SpeedUp)) return false;
    return true;
}

// Writes one "key = value" line for each key in the enum's order. The parent, the children and the
// reserved values have no key and do not appear.
bool CGUIModel::DumpText(const std::string& indent, std::string& out, const SDumpContext& context) const {
    const SDumpWriter writer{&indent, &out};
    const CGameTexts<kModelKeyCount>& keys = ModelKeys();
    const auto line = [&](EModelKey key, const std::string& value) { writer.WriteLine(keys[key] + " = " + value); };
    // Bools and small types widen to int32 here, so a flag is written as 0 or 1, the form in which
    // ReadFlag takes it back.
    const auto flag = [&](EModelKey key, int32_t value) { line(key, common::Format("%d", value)); };
    using common::Format;

    line(kKeyPos, Format("[%f, %f, %d]", PosX, PosY, PosZ));
    line(kKeyOrigin, Format("[%d, %d]", OriginX, OriginY));
    flag(kKeyOriginType, OriginType);
    flag(kKeyReverseTB, ReverseTB);
    flag(kKeyReverseLR, ReverseLR);
    flag(kKeyShow, Show);
    flag(kKeyShowOnEditor, ShowOnEditor);
    flag(kKeyMessageWindowShowLink, MessageWindowShowLink);
    flag(kKeyMessageWindowEffectLink, MessageWindowEffectLink);
    flag(kKeyAlpha, Alpha);
    line(kKeyAddColor, Format("[%d, %d, %d]", AddColorR, AddColorG, AddColorB));
    flag(kKeySubColorMode, SubColorMode);
    line(kKeyMulColor, Format("[%d, %d, %d]", MulColorR, MulColorG, MulColorB));
    flag(kKeyDrawFilter, DrawFilterType);
    line(kKeyScale, Format("[%f, %f]", ScaleX, ScaleY));
    line(kKeyAngle, Format("[%f, %f, %f]", AngleX, AngleY, AngleZ));
    line(kKeyArea, Format("[%d, %d, %d, %d]", AreaX, AreaY, AreaWidth, AreaHeight));
    // The enable flag comes first, so the rectangle starts at index 1; LoadEX uses the same
    // places.
    line(kKeyClip, Format("[%d, %d, %d, %d, %d]", ClipEnable, ClipX, ClipY, ClipWidth, ClipHeight));
    line(kKeyMargin, Format("[%d, %d, %d, %d]", Margin[0], Margin[1], Margin[2], Margin[3]));
    // Names between quotes are escaped like every quoted value: these lines
    // become the property lines of written activity templates, which must
    // read back whatever a name holds.
    const auto escapedLink = [&](EModelKey key, int32_t number) {
        // Links are written as names, not numbers, because LoadEX resolves them by name in its own
        // context, where the numbers may differ.
        line(key, Quoted(context.NumberToName(number)));
    };
    escapedLink(kKeyAlphaClipper, AlphaClipper);
    escapedLink(kKeyOnCursorShowLink, OnCursorShowLink);
    escapedLink(kKeyScrollXLink, ScrollXLink);
    escapedLink(kKeyScrollYLink, ScrollYLink);
    escapedLink(kKeyScrollAlphaLink, ScrollAlphaLink);
    escapedLink(kKeyCheckBoxShowLink, CheckBoxShowLink);
    flag(kKeyTextureFilter, TextureFilterType);
    flag(kKeyTextureAddress, TextureAddressType);
    flag(kKeyMipMap, MipMap);
    flag(kKeyClickable, Clickable);
    flag(kKeyOnCursorPassThrough, OnCursorPassThrough);
    flag(kKeyDrag, Drag);
    flag(kKeySwipe, Swipe);
    flag(kKeyGazePointUpdate, GazePointUpdate);
    line(kKeyAnchor, Format("[%d, %d, %d, %d]", Anchor[0], Anchor[1], Anchor[2], Anchor[3]));
    flag(kKeyPixelHitTest, PixelHitTest);
    flag(kKeyPosByRate, PosByRate);
    flag(kKeyUpdateLock, UpdateLock);
    flag(kKeyWheelEnable, WheelEnable);
    line(kKeyOnCursorSound, Quoted(SoundNames[2]));
    line(kKeyClickSound, Quoted(SoundNames[3]));
    line(kKeyRemark, Quoted(Remark));
    flag(kKeyTextureSuspend, TextureSuspend);
    flag(kKeySpeedUp, SpeedUp);
    return true;
}

// Fills the model from a definition that uses the dump's keys. Absent entries get the default
// given at each read, overwriting what the model held, and nothing here reports failure. Values
// without a key, such as the parent, the children and the first two sound names, stay untouched.
bool CGUIModel::LoadEX(const common::CEXTreeReader& tree, const SEXReadContext& context) {
    const CGameTexts<kModelKeyCount>& keys = ModelKeys();
    const common::CEXArrayReader pos = ReadArray(tree, kKeyPos);
    PosX = pos.GetFloat(0, 0.0f);
    PosY = pos.GetFloat(1, 0.0f);
    PosZ = pos.GetInt(2, 0);
    const common::CEXArrayReader origin = ReadArray(tree, kKeyOrigin);
    OriginX = origin.GetInt(0, 0);
    OriginY = origin.GetInt(1, 0);
    const common::CEXArrayReader add = ReadArray(tree, kKeyAddColor);
    AddColorR = add.GetInt(0, 0);
    AddColorG = add.GetInt(1, 0);
    AddColorB = add.GetInt(2, 0);
    const common::CEXArrayReader mul = ReadArray(tree, kKeyMulColor);
    MulColorR = mul.GetInt(0, 0);
    MulColorG = mul.GetInt(1, 0);
    MulColorB = mul.GetInt(2, 0);
    const common::CEXArrayReader scale = ReadArray(tree, kKeyScale);
    // The default scale is 0 and not 1, so a definition has to state the scale for the component
    // to have a size.
    ScaleX = scale.GetFloat(0, 0.0f);
    ScaleY = scale.GetFloat(1, 0.0f);
    const common::CEXArrayReader angle = ReadArray(tree, kKeyAngle);
    AngleX = angle.GetFloat(0, 0.0f);
    AngleY = angle.GetFloat(1, 0.0f);
    AngleZ = angle.GetFloat(2, 0.0f);
    const common::CEXArrayReader area = ReadArray(tree, kKeyArea);
    AreaX = area.GetInt(0, 0);
    AreaY = area.GetInt(1, 0);
    AreaWidth = area.GetInt(2, 0);
    AreaHeight = area.GetInt(3, 0);
    const common::CEXArrayReader clip = ReadArray(tree, kKeyClip);
    // Any value but 0 enables the clip, while the flags read through ReadFlag and the anchors are
    // true only for exactly 1.
    ClipEnable = clip.GetInt(0, 0) != 0;
    ClipX = clip.GetInt(1, 0);
    ClipY = clip.GetInt(2, 0);
    ClipWidth = clip.GetInt(3, 0);
    ClipHeight = clip.GetInt(4, 0);
    const common::CEXArrayReader margin = ReadArray(tree, kKeyMargin);
    for (int i = 0; i < 4; ++i) Margin[size_t(i)] = margin.GetInt(i, 0);
    const common::CEXArrayReader anchor = ReadArray(tree, kKeyAnchor);
    for (int i = 0; i < 4; ++i) Anchor[size_t(i)] = anchor.GetInt(i, 0) == 1;

    OriginType = ReadLowByte(tree, kKeyOriginType);
    ReverseTB = ReadFlag(tree, kKeyReverseTB, 0);
    ReverseLR = ReadFlag(tree, kKeyReverseLR, 0);
    Show = ReadFlag(tree, kKeyShow, 0);
    // One of two flags that default to on, so a definition without this key still sets it; the
    // other is SpeedUp.
    ShowOnEditor = ReadFlag(tree, kKeyShowOnEditor, 1);
    MessageWindowShowLink = ReadFlag(tree, kKeyMessageWindowShowLink, 0);
    MessageWindowEffectLink = ReadFlag(tree, kKeyMessageWindowEffectLink, 0);
    Alpha = tree.GetInt(keys[kKeyAlpha].c_str(), 0);
    SubColorMode = ReadFlag(tree, kKeySubColorMode, 0);
    DrawFilterType = ReadLowByte(tree, kKeyDrawFilter);
    // Turns a linked component's name into its number through the context. An absent key is passed
    // on as an empty name, so the context decides what no link looks like.
    const auto linked = [&](EModelKey key) {
        return context.NameToNumber(tree.GetString(keys[key].c_str(), std::string()));
    };
    AlphaClipper = linked(kKeyAlphaClipper);
    OnCursorShowLink = linked(kKeyOnCursorShowLink);
    ScrollXLink = linked(kKeyScrollXLink);
    ScrollYLink = linked(kKeyScrollYLink);
    ScrollAlphaLink = linked(kKeyScrollAlphaLink);
    CheckBoxShowLink = linked(kKeyCheckBoxShowLink);
    TextureFilterType = ReadLowByte(tree, kKeyTextureFilter);
    TextureAddressType = ReadLowByte(tree, kKeyTextureAddress);
    MipMap = ReadFlag(tree, kKeyMipMap, 0);
    Clickable = ReadFlag(tree, kKeyClickable, 0);
    OnCursorPassThrough = ReadFlag(tree, kKeyOnCursorPassThrough, 0);
    Drag = ReadFlag(tree, kKeyDrag, 0);
    Swipe = ReadLowByte(tree, kKeySwipe);
    GazePointUpdate = ReadFlag(tree, kKeyGazePointUpdate, 0);
    PixelHitTest = ReadFlag(tree, kKeyPixelHitTest, 0);
    PosByRate = ReadFlag(tree, kKeyPosByRate, 0);
    UpdateLock = ReadLowByte(tree, kKeyUpdateLock);
    WheelEnable = ReadFlag(tree, kKeyWheelEnable, 0);
    // The indexes must match those in DumpText, or the cursor and click sounds would change places
    // on reading back.
    SoundNames[2] = tree.GetString(keys[kKeyOnCursorSound].c_str(), std::string());
    SoundNames[3] = tree.GetString(keys[kKeyClickSound].c_str(), std::string());
    // Goes through SetRemark, so the same debug-mode rule holds as for a loaded record.
    SetRemark(tree.GetString(keys[kKeyRemark].c_str(), std::string()));
    TextureSuspend = ReadFlag(tree, kKeyTextureSuspend, 0);
    SpeedUp = ReadFlag(tree, kKeySpeedUp, 1);
    return true;
}

}  // namespace partsengine
