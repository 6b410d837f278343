// One run of laid-out text: a piece of text with one font, one ruby font, one
// ruby text, one alignment code and one reveal timing; a line feed is a run
// of its own. Each character is its own sprite surface showing the
// character's place on a page shared by the run's characters; a stretch of
// full-width dashes is drawn as one unbroken line.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/values.h"
#include "parts/sprites/sprite_surface.h"
#include "parts/sprites/text_decoration.h"

namespace dalvet {
class CSprite;
}

namespace partsengine {

struct SDrawState;

using SpriteSurfaceList = std::vector<std::unique_ptr<CSpriteSurface>>;

// The characters of a text: a lead byte (0x81..0xFE) with the byte after it,
// or any other byte alone; line feeds are dropped. A lead byte that ends the
// text is a character of its own.
std::vector<std::string> SplitCharacters(const std::string& text);
// The same count without building the characters.
int32_t CountCharacters(const std::string& text);

// What ClipToArea decides for one box.
struct SClippedBox {
    bool visible = true;
    float x = 0.0f;
    float y = 0.0f;
    // In the box's own pixels; all zero for a box wholly inside, the clip
    // rectangle itself when it clips nothing.
    common::CRect cut;
};
// A box of w by h at (x, y) against the clip rectangle, whose left and top
// edges sit at the origin offsets: the area scrolls what it shows.
SClippedBox ClipToArea(int32_t w, int32_t h, int32_t ox, int32_t oy, const common::CRect& clip, float x, float y);
// The sprite surface drawn at the position with the cut as its area, from
// its top left, with the opacity folded into the state's alpha.
void DrawCharSprite(CSpriteSurface& sprite, const SDrawState& state, float x, float y, const common::CRect& cut,
                    float opacity);
// What renders one character of a run: the text-surface service unless
// something else is set (fuzzing and benchmarks without fonts). Main thread.
using CharSurfaceSource = common::CInterfacePtr<ISurface> (*)(const std::string& character,
                                                              const textsurface::CTextSurfaceProperty& property);
// Null puts the text-surface service back.
void SetCharSurfaceSource(CharSurfaceSource source);

// What a text's characters cost once built and drawn, charged to a GUI
// state load before they are made (a record may state a long text at the
// largest size): each character its sprite and its share of a frame's
// drawing; each character new to its run its picture (TextPictureCharge);
// each piece of a joined dash its own surface; each highlighted character
// the cell drawn behind it at every layout. An image's charge is at most
// 256 MiB; at twice that, a text cost at most about 250 MB and 2 s.
inline constexpr int64_t kTextCharCharge = 16384;
// Each run besides its characters: the run with its decorations (about
// 400 bytes) and its share of the layout and of each walk over the runs
// (about 1.5 us). A line feed is a run of no character, and so is an empty
// ruby base: a saved text of 4 MB of line feeds, uncharged, made four
// million runs, 1.7 GB and 7.9 s.
inline constexpr int64_t kTextRunCharge = 1024;
inline constexpr int64_t kTextChargePerPixel = 32;
inline constexpr int64_t kTextHighlightChargePerPixel = 48;
// A character's cell each way, as charged: the property's cell, at least a
// pixel and at most what the character renderer draws.
int64_t TextChargeCell(const textsurface::CTextSurfaceProperty& property);
// A character's picture: its cell in the glyph cache, on its run's page and
// as a texture, with a pixel's share of the time its bold and edge masks
// take, which grows with their weight (at the largest size and weights
// about 20 ms a character): kTextChargePerPixel and the margin a pixel.
// A pack font may draw the character at a stored size larger than its own
// (up to four times, or 256 samples for a small one) before scaling it
// down, at about 50 ns a pixel of that size's cell as a load draws it, and
// more with its margin (a character of size 1 from 64 pixels takes about
// 0.1 ms, 1 ms with an edge of 32): the picture is charged at least
// kTextDrawnChargePerPixel a pixel of that cell, and as much again for each
// 8 of its margin.
inline constexpr int64_t kTextDrawnChargePerPixel = 8;
int64_t TextPictureCharge(const textsurface::CTextSurfaceProperty& property);
// a * b, or INT64_MAX when that passes it; 0 when either is not above 0.
int64_t SaturatingCharge(int64_t a, int64_t b);
// a + b for charges (neither below 0), or INT64_MAX when that passes it.
int64_t SaturatingSum(int64_t a, int64_t b);
// A text's characters drawn as a text part draws them, each with a picture
// of its own at the property's size; and each line feed its run and the
// run and character of the space a box that shows line feeds draws for it.
int64_t TextCharactersCharge(const textsurface::CTextSurfaceProperty& property, const std::string& text);

// Opacity of something revealed at the given time: fades in over 200 ms.
float RevealOpacity(int32_t clock, int64_t shownAt);

class CTextLineSprite {
public:
    explicit CTextLineSprite(bool textureSuspended) : m_textureSuspended(textureSuspended) {}
    CTextLineSprite(const CTextLineSprite&) = delete;
    CTextLineSprite& operator=(const CTextLineSprite&) = delete;
    virtual ~CTextLineSprite();

    // An equal decoration changes nothing; another one rebuilds.
    void SetDecoration(const CTextDecoration& decoration);
    void SetRubyDecoration(const CTextDecoration& decoration);
    // Builds the characters, starting the reveal at the accumulator and
    // moving it past this run's characters. A line feed builds nothing and
    // leaves the accumulator alone.
    void SetText(const std::string& text, const std::string& rubyText, bool dashJoin, int32_t charTime,
                 int32_t& accumulator);
    void Rebuild();
    // Grows the run to `text`, which starts with its own text, making only
    // the characters after it (and again the stretch of dashes it ends with,
    // which the new ones may join), with the same reveal timing: a script
    // growing one line a character at a time made the whole line anew at
    // each append. It shows and is charged what SetText of the whole text
    // shows and charges; what it was charged before is charged again to
    // the scope under way. False, with nothing changed, where the run cannot
    // grow so (another decoration or timing, ruby, an unbuilt run, a lone
    // lead byte at its end that the text pairs).
    bool ExtendText(const std::string& text, const std::string& rubyText, bool dashJoin, int32_t charTime,
                    int32_t& accumulator);

    int32_t MeasureRunWidth() const { return MeasureWidth(m_decoration.charSpace, m_chars); }
    int32_t MeasureRunHeight() const;
    static int32_t MeasureWidth(int32_t charSpace, const SpriteSurfaceList& sprites);

    void ClearHighlights();
    void AddHighlight(const CTextHighlightModel& range) { m_ranges.push_back(range); }
    void DrawChars(int32_t runHeight, const SDrawState& state, float x, float y, int32_t ox, int32_t oy,
                   const common::CRect& clip, int32_t clock);
    // Places only the characters from `from` on, as DrawChars with the same
    // values places them, the ones before standing where the last DrawChars
    // put them: a line grown by an append places its new characters alone.
    // False, placing nothing, where that cannot be (highlights, ruby, a
    // reveal still running, characters never placed).
    bool DrawCharsFrom(size_t from, const SDrawState& state, float x, float y, int32_t ox, int32_t oy,
                       const common::CRect& clip);
    void DrawRuby(const SDrawState& state, float x, float y, int32_t ox, int32_t oy, const common::CRect& clip,
                  int32_t clock);
    // A frame that only moves the reveal clock on (from, to] with the state
    // the last DrawChars and DrawRuby were given: the characters, cells and
    // ruby whose fade-in differs between the two clocks placed again where
    // those put them, as they would place them at to. A frame of a long text
    // still revealing then costs what changes in it, not the whole text.
    void RevealBetween(const SDrawState& state, int32_t from, int32_t to);
    // The clock at which its first character starts to fade in; INT32_MAX
    // once its reveal is over.
    int32_t RevealStart() const { return m_charTime > 0 ? m_startTime : INT32_MAX; }

    // Highlight cells first, so that they lie behind their characters.
    void Update();
    void SetMipmap(bool on);
    void CollectSprites(std::vector<dalvet::CSprite*>& list);
    bool HitTest(int32_t x, int32_t y, bool alphaTest) const;
    void SuspendTexture();
    void ResumeTexture();

    bool IsLineBreak() const { return m_text.size() == 1 && m_text[0] == '\n'; }
    int32_t GetCharCount() const { return CountCharacters(m_text); }
    const std::string& GetText() const { return m_text; }
    const std::string& GetRubyText() const { return m_rubyText; }
    const CTextDecoration& GetDecoration() const { return m_decoration; }
    const CTextDecoration& GetRubyDecoration() const { return m_rubyDecoration; }
    const SpriteSurfaceList& CharSprites() const { return m_chars; }
    const SpriteSurfaceList& RubySprites() const { return m_ruby; }
    const SpriteSurfaceList& HighlightSprites() const { return m_highlights; }
    int32_t GetStartTime() const { return m_startTime; }
    int32_t GetEndTime() const { return m_endTime; }
    int32_t GetCharTime() const { return m_charTime; }
    // The characters' sprites before this one are those made before the
    // last ExtendText (none after SetText).
    size_t GrownFrom() const { return m_grownFrom; }
    // The reveal is over for good.
    void FinishReveal() { m_charTime = 0; }
    // What the run itself and building its characters and its ruby was
    // charged, whether or not a GUI state load was counting; and whether
    // that load's limit refused them, leaving the run unbuilt.
    int64_t GetCharge() const { return SaturatingSum(m_charge, m_runCharge); }
    bool IsChargeRefused() const { return m_chargeRefused || m_runChargeRefused; }
    // Charges the run itself (kTextRunCharge) once, before anything is
    // built for it; false when the load's limit refuses it.
    bool ChargeRun();

    int32_t positionCode = 7;

private:
    // False when the charge of a GUI state load refused what the
    // characters would make: nothing more of them is built.
    bool BuildCharSprites(const std::string& text, SpriteSurfaceList& target, bool dashJoin,
                          const textsurface::CTextSurfaceProperty& property);
    std::unique_ptr<CSpriteSurface> NewSprite() const;
    // Adds bytes to what the run's characters were charged; false once a
    // GUI state load's limit refuses them.
    bool ChargeChars(int64_t bytes);
    // The pieces of a joined stretch of k dashes, charged; false when
    // refused. `alreadyCharged` of them were charged before.
    bool AddDashStretch(SpriteSurfaceList& target, size_t k, int64_t alreadyCharged,
                        const textsurface::CTextSurfaceProperty& property);
    // Notes the characters of m_text an extension starts from.
    void NoteTail();
    // Places the characters from `from` on, the pen moved past those before.
    void PlaceChars(size_t from, int32_t runHeight, const SDrawState& state, float x, float y, int32_t ox,
                    int32_t oy, const common::CRect& clip, int32_t clock);
    void DrawHighlightCell(const CTextHighlightModel& range, int32_t width, int32_t height, const SDrawState& state,
                           float x, float y, int32_t ox, int32_t oy, const common::CRect& clip, float opacity);

    // Where the last DrawChars put each character, with the index of its
    // highlight cell (or -1), and each cell and ruby character.
    struct SPlacedChar {
        SClippedBox box;
        int32_t cell = -1;
    };
    void RevealRuby(const SDrawState& state, int32_t from, int32_t to, bool all);
    // The ruby's characters share the run's reveal time evenly: the time of
    // each, and ruby character j's opacity at the clock (opaque once the
    // reveal is over), alike for a whole placement and a reveal frame.
    float RubyShare() const;
    float RubyOpacity(int32_t clock, size_t j, float share) const;

    std::string m_text;
    std::string m_rubyText;
    CTextDecoration m_decoration;
    CTextDecoration m_rubyDecoration;
    SpriteSurfaceList m_chars;
    SpriteSurfaceList m_ruby;
    SpriteSurfaceList m_highlights;
    std::vector<CTextHighlightModel> m_ranges;
    std::vector<SPlacedChar> m_placedChars;
    std::vector<SClippedBox> m_placedCells;
    std::vector<SClippedBox> m_placedRuby;
    bool m_dashJoin = true;
    int32_t m_charTime = 0;
    // The time SetText was given (a reveal over sets m_charTime to 0).
    int32_t m_givenCharTime = 0;
    // Of m_text: its characters, the dashes it ends with, and whether a
    // lone lead byte ends it.
    int64_t m_charCount = 0;
    size_t m_tailDashes = 0;
    bool m_loneLeadTail = false;
    size_t m_grownFrom = 0;
    // For a run grown by ExtendText: each character drawn in it, with the
    // index of a sprite showing its glyph (-1 where none does). Made at the
    // first extension.
    std::unique_ptr<std::unordered_map<std::string, std::ptrdiff_t>> m_glyphsAt;
    int32_t m_startTime = 0;
    int32_t m_endTime = 0;
    int64_t m_charge = 0;
    bool m_chargeRefused = false;
    int64_t m_runCharge = 0;
    bool m_runChargeRefused = false;
    bool m_textureSuspended;
};

}  // namespace partsengine
