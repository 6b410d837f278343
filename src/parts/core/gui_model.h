// The properties every parts component carries, whatever its type:
// placement, appearance, links to other components by number, input
// permissions, sound names, its place in the tree and its own projection;
// with its save record, its text dump and its EX definition keys.
#pragma once

#include <array>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "parts/core/projection.h"

namespace common {
class CEXTreeReader;
struct SColor;
}  // namespace common
namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

// The data version that save records are written in; readers take 34 on.
inline constexpr int32_t kGUIDataVersion = 48;

// The callers' records (the activity templates): a dump writes a linked
// component as the text this gives for its number, and an EX read turns a
// name into a number through the other. Both functions must be present.
struct SDumpContext {
    std::function<std::string(int32_t)> NumberToName;
};
struct SEXReadContext {
    std::function<int32_t(const std::string&)> NameToNumber;
};

// The shape of every components tree: it changes whenever a children list
// changes, a map makes or releases a component, or a map registers a
// clipper. An answer worked out from the tree holds while it stays the same.
uint64_t TreeShapeGeneration();
void MarkTreeShapeChanged();

// A component's child numbers in order, with a count of each number beside
// them: whether a number is listed is answered without a walk over the
// list, and a number leaving from near either end moves only the numbers on
// that side, so building or emptying a parent of n children costs no n steps
// a child (a hundred thousand top-level components took seconds to make).
// A damaged record may list a number more than once; the count keeps that.
class CChildNumbers {
public:
    using value_type = int32_t;
    using size_type = size_t;
    using const_iterator = std::vector<int32_t>::const_iterator;
    using iterator = const_iterator;

    CChildNumbers() = default;
    CChildNumbers(std::vector<int32_t> numbers);  // NOLINT(google-explicit-constructor): assigned as a list
    CChildNumbers(std::initializer_list<int32_t> numbers) : CChildNumbers(std::vector<int32_t>(numbers)) {}
    CChildNumbers(const CChildNumbers&) = default;
    CChildNumbers(CChildNumbers&&) noexcept = default;
    // A list taking another's numbers changes the tree's shape.
    CChildNumbers& operator=(const CChildNumbers& other);
    CChildNumbers& operator=(CChildNumbers&& other) noexcept;
    ~CChildNumbers() = default;

    std::vector<int32_t> ToVector() const { return std::vector<int32_t>(begin(), end()); }
    const_iterator begin() const { return m_numbers.begin() + std::ptrdiff_t(m_start); }
    const_iterator end() const { return m_numbers.end(); }
    size_t size() const { return m_numbers.size() - m_start; }
    bool empty() const { return size() == 0; }
    int32_t operator[](size_t index) const { return m_numbers[m_start + index]; }
    int32_t front() const { return m_numbers[m_start]; }
    int32_t back() const { return m_numbers.back(); }

    bool Contains(int32_t number) const { return m_counts.count(number) != 0; }
    // Where the first occurrence is; the size when absent.
    size_t IndexOf(int32_t number) const;
    void push_back(int32_t number);
    // At index, the end at or past the size.
    void Insert(size_t index, int32_t number);
    // The first occurrence; nothing when absent.
    void Remove(int32_t number);
    // As Remove of each in turn, in one pass over the list.
    void RemoveEach(const std::vector<int32_t>& numbers);
    void clear();

    // List entries looked at by every list of the process, so tests can
    // show that building and emptying a parent stays linear.
    static uint64_t Visits();

    friend bool operator==(const CChildNumbers& a, const CChildNumbers& b);
    friend bool operator==(const CChildNumbers& a, const std::vector<int32_t>& b);

private:
    // Entries before m_start have left from the front; they are dropped
    // once they outnumber the rest.
    std::vector<int32_t> m_numbers;
    size_t m_start = 0;
    std::unordered_map<int32_t, uint32_t> m_counts;
};

class CGUIModel {
public:
    // The defaults below, and the projection set up for the view size at
    // angle 30.
    CGUIModel();
    CGUIModel(const CGUIModel&) = default;
    CGUIModel& operator=(const CGUIModel&) = default;
    virtual ~CGUIModel();

    // R, G and B, each 255 from 255 up and 0 below 1; alpha is not used.
    void SetAddColor(const common::SColor& color);
    void SetMultiplyColor(const common::SColor& color);
    // One channel as those store it.
    static uint8_t ClampColor(int32_t value);

    // Moves a present number to the end.
    void AddChild(int32_t number);
    // The first occurrence; nothing when absent.
    void RemoveChild(int32_t number);
    // Nothing when the number is not a child; an index at or past the count
    // (before removal) moves it to the end, one below 1 to the front.
    void MoveChild(int32_t number, int32_t index);

    // Kept only in debug mode; an empty text otherwise.
    void SetRemark(const std::string& text);

    // The record of the current data version; always true.
    bool Save(fileimage::CFileImageMaker& maker) const;
    // A record of that data version. False at the first short read, with
    // the fields read so far kept. Children are appended to the list.
    bool Load(int32_t version, fileimage::CFileImageAnalyser& reader);
    // Exactly 43 lines; always true.
    bool DumpText(const std::string& indent, std::string& out, const SDumpContext& context) const;
    // Every EX key is read and stored, present or not; a missing key gives
    // its EX default, which is 0 for most (also where the constructor's
    // default differs). Always true.
    bool LoadEX(const common::CEXTreeReader& tree, const SEXReadContext& context);

    int32_t ReservedA = -1;
    int32_t ReservedB = -1;
    bool Focusable = true;
    bool Savable = true;
    bool ExtraFlag = false;
    float PosX = 0.0f;
    float PosY = 0.0f;
    int32_t PosZ = 0;
    int32_t OriginX = 0;
    int32_t OriginY = 0;
    uint8_t OriginType = 1;
    bool ReverseTB = false;
    bool ReverseLR = false;
    bool Show = true;
    bool ShowOnEditor = true;
    bool MessageWindowShowLink = false;
    bool MessageWindowEffectLink = false;
    int32_t Alpha = 255;
    // Kept by the component update, never saved.
    float OnCursorShowRate = 0.0f;
    int32_t AddColorR = 0;
    int32_t AddColorG = 0;
    int32_t AddColorB = 0;
    bool SubColorMode = false;
    int32_t MulColorR = 255;
    int32_t MulColorG = 255;
    int32_t MulColorB = 255;
    uint8_t DrawFilterType = 0;
    float ScaleX = 1.0f;
    float ScaleY = 1.0f;
    float AngleX = 0.0f;
    float AngleY = 0.0f;
    float AngleZ = 0.0f;
    int32_t AreaX = 0;
    int32_t AreaY = 0;
    int32_t AreaWidth = 0;
    int32_t AreaHeight = 0;
    bool ClipEnable = false;
    int32_t ClipX = 0;
    int32_t ClipY = 0;
    int32_t ClipWidth = 0;
    int32_t ClipHeight = 0;
    std::array<int32_t, 4> Margin{};
    // Component numbers, 0 for none.
    int32_t AlphaClipper = 0;
    int32_t OnCursorShowLink = 0;
    int32_t ScrollXLink = 0;
    int32_t ScrollYLink = 0;
    int32_t ScrollAlphaLink = 0;
    int32_t CheckBoxShowLink = 0;
    uint8_t TextureFilterType = 1;
    uint8_t TextureAddressType = 0;
    bool MipMap = false;
    int32_t ParentNumber = 0;
    CChildNumbers Children;
    CProjection Projection;
    bool Clickable = false;
    bool OnCursorPassThrough = false;
    bool Drag = false;
    uint8_t Swipe = 0;
    bool GazePointUpdate = false;
    std::array<bool, 4> Anchor{};
    bool PixelHitTest = false;
    // [2] the cursor-over sound, [3] the click sound.
    std::array<std::string, 4> SoundNames;
    bool PosByRate = false;
    uint8_t UpdateLock = 0;
    bool WheelEnable = false;
    std::string Remark;
    bool TextureSuspend = false;
    bool SpeedUp = true;
};

}  // namespace partsengine
