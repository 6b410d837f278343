/*
 * Turns a run of text, with optional ruby above it, into sprites and draws them with clipping,
 * highlights and a timed reveal. SetText splits the text, charges for it, renders the characters
 * and packs them onto shared pages; ExtendText adds to the end of a run without rendering it all
 * again. DrawChars and DrawRuby place the sprites and store their boxes, and RevealBetween later
 * redraws from those boxes, so it needs them to have run first. A reveal is in progress while
 * m_charTime is above 0; drawing sets it to 0 once the characters are opaque.
 */
#include "parts/sprites/text_line_sprite.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "cg/graph/graph.h"
#include "cg/sprites/sprite.h"
#include "cg/text/text_surface_cache.h"
#include "foundation/keyed_hash.h"
#include "graphics/surface_factory.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/surface_pack_list.h"
#include "parts/sprites/text_sprite_texts.h"

namespace partsengine {

namespace {

constexpr int32_t kPageSide = 2048;
// The character renderer draws nothing larger than a 1448-pixel square.
constexpr int64_t kLargestChargedCell = 1448;
constexpr float kRevealRate = 0.005f;
// Past this many milliseconds after it shows a character is opaque (1 /
// kRevealRate, with room for the rounding of the rate).
constexpr int64_t kFadeSpan = 256;

// While this is null, CreateTextSurface draws the characters.
CharSurfaceSource g_charSource = nullptr;

common::CInterfacePtr<ISurface> RenderCharacter(const std::string& c, const textsurface::CTextSurfaceProperty& p) {
    return g_charSource ? g_charSource(c, p) : textsurface::CreateTextSurface(c, p);
}

// Starts a two-byte character when another byte follows. The second byte isn't checked, so even a
// line feed there belongs to the pair.
bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// The place of the character's surface on the pack's pages.
void PlaceCharSurface(CSpriteSurface& sprite, const CSurfacePackList& pack, ISurface* surface) {
    // A sprite without a surface on the pages still takes its place in the run; ExtendText sees
    // from useArea that it has no glyph to share.
    if (!surface) return;
    common::CPoint at;
    const CSurfacePackPage* page = pack.Find(surface, at);
    if (!page) return;
    if (!sprite.sprite) sprite.CreateSprite();
    sprite.SetSurface(page->GetSurface().Get());
    sprite.useArea = true;
    sprite.area = common::CRect(at.x, at.y, surface->GetWidth(), surface->GetHeight());
}

void SetSpriteShown(CSpriteSurface& sprite, bool shown) {
    sprite.shown = shown;
    if (sprite.sprite) sprite.sprite->SetShown(shown ? 1 : 0);
}

void SuspendSprites(SpriteSurfaceList& list) {
    for (const std::unique_ptr<CSpriteSurface>& s : list) s->SuspendTexture();
}

void ResumeSprites(SpriteSurfaceList& list) {
    for (const std::unique_ptr<CSpriteSurface>& s : list) s->ResumeTexture();
}

}  // namespace

void SetCharSurfaceSource(CharSurfaceSource source) { g_charSource = source; }

int64_t TextChargeCell(const textsurface::CTextSurfaceProperty& property) {
    return std::clamp<int64_t>(property.GetCellSize(), 1, kLargestChargedCell);
}

// Prices one glyph picture by its area, with the margin raising the price of each pixel. If the
// text is drawn larger than asked, a second price is made from the drawn size and the higher one
// counts. There a margin of 8 gives (8 + 8) / 8 = 2, twice the base rate.
int64_t TextPictureCharge(const textsurface::CTextSurfaceProperty& property) {
    const int64_t cell = TextChargeCell(property);
    const int64_t charge = SaturatingCharge(
        cell * cell, kTextChargePerPixel + std::clamp<int64_t>(property.GetMargin(), 0, kLargestChargedCell));
    const int32_t drawnSize = textsurface::GetDrawnTextSize(property);
    if (drawnSize <= property.GetSize()) return charge;
    textsurface::CTextSurfaceProperty drawn = property;
    drawn.SetSize(drawnSize);
    const int64_t drawnCell = TextChargeCell(drawn);
    const int64_t margin = std::clamp<int64_t>(drawn.GetMargin(), 0, kLargestChargedCell);
    return std::max(charge, SaturatingCharge(drawnCell * drawnCell, kTextDrawnChargePerPixel * (8 + margin) / 8));
}

// The limit is tested by division before multiplying, since signed overflow is undefined. Zero or
// a negative factor costs nothing.
int64_t SaturatingCharge(int64_t a, int64_t b) {
    if (a <= 0 || b <= 0) return 0;
    return a > std::numeric_limits<int64_t>::max() / b ? std::numeric_limits<int64_t>::max() : a * b;
}

// Needs b to be zero or more: a is cut to the room b leaves, and a negative b would overflow the
// subtraction.
int64_t SaturatingSum(int64_t a, int64_t b) { return std::min(a, std::numeric_limits<int64_t>::max() - b) + b; }

// Charges a picture for each character, repeats included: "aab" costs three pictures here but two
// in BuildCharSprites. Line feeds are charged apart, each with two runs.
int64_t TextCharactersCharge(const textsurface::CTextSurfaceProperty& property, const std::string& text) {
    const auto lineFeeds = int64_t(std::count(text.begin(), text.end(), '\n'));
    return SaturatingSum(SaturatingCharge(kTextCharCharge + TextPictureCharge(property), CountCharacters(text)),
                         SaturatingCharge(kTextCharCharge + 2 * kTextRunCharge, lineFeeds));
}

// Line feeds get no entry. A lead byte that ends the text stands alone, so the bytes 82 A0 41 82
// give three entries.
std::vector<std::string> SplitCharacters(const std::string& text) {
    std::vector<std::string> chars;
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (IsLeadByte(b) && i + 1 < n) {
            chars.emplace_back(text, i, 2);
            i += 2;
        } else {
            if (b != '\n') chars.emplace_back(1, char(b));
            ++i;
        }
    }
    return chars;
}

// Has to walk the bytes just as SplitCharacters does: a run's end time comes from this count, and
// its sprites from that list.
int32_t CountCharacters(const std::string& text) {
    int32_t count = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (IsLeadByte(b) && i + 1 < n) {
            ++count;
            i += 2;
        } else {
            if (b != '\n') ++count;
            ++i;
        }
    }
    return count;
}

// Cuts a w by h box at x, y to the clip rectangle and shifts it so that the clip's corner lands on
// ox, oy. For a clip from 0 to 100 and ox 0, a 20 wide box at -5 keeps 15 pixels from column 5 and
// is drawn at 0; one at 90 keeps 10 pixels from column 0 and stays at 90.
SClippedBox ClipToArea(int32_t w, int32_t h, int32_t ox, int32_t oy, const common::CRect& clip, float x, float y) {
    SClippedBox box;
    const float cx = float(clip.pos.x), cy = float(clip.pos.y);
    const float cw = float(clip.size.width), ch = float(clip.size.height);
    // An empty clip hides nothing: the box keeps its place, without the shift, and the empty
    // rectangle is passed on as the cut.
    if (clip.size.width <= 0 || clip.size.height <= 0) {
        box.x = x;
        box.y = y;
        box.cut = clip;
        return box;
    }
    const float right = x + float(w), bottom = y + float(h);
    if (cx + cw <= x || cy + ch <= y || right <= cx || bottom <= cy) {
        box.visible = false;
        box.x = x;
        box.y = y;
        return box;
    }
    if (!(x > cx && y > cy && right < cx + cw && bottom < cy + ch)) {
        const auto left = int32_t(cx - x);
        const auto top = int32_t(cy - y);
        box.cut.pos.x = left > 0 ? left : 0;
        box.cut.pos.y = top > 0 ? top : 0;
        box.cut.size.width = (x < cx && right > cx + cw) ? clip.size.width : int32_t(std::min(cx + cw - x, right - cx));
        box.cut.size.height =
            (y < cy && bottom > cy + ch) ? clip.size.height : int32_t(std::min(cy + ch - y, bottom - cy));
    }
    box.x = cx > x ? float(ox) : x - (cx - float(ox));
    box.y = cy > y ? float(oy) : y - (cy - float(oy));
    return box;
}

// Works on a copy, so the caller's state can serve the next character. Both steps round down:
// opacity 0.5 gives 127, and with a state alpha of 128 the sprite gets 127 * 128 / 255 = 63.
void DrawCharSprite(CSpriteSurface& sprite, const SDrawState& state, float x, float y, const common::CRect& cut,
                    float opacity) {
    SDrawState placed = state;
    placed.Translate(x, y);
    placed.AreaX = cut.pos.x;
    placed.AreaY = cut.pos.y;
    placed.AreaWidth = cut.size.width;
    placed.AreaHeight = cut.size.height;
    placed.OriginType = 1;
    const auto scaled = int64_t(opacity * 255.0f);
    placed.Alpha = int32_t(float(scaled * state.Alpha) * (1.0f / 255.0f));
    sprite.Draw(placed);
}

// Rises from 0 at the moment of showing to 1 after 200 ms: 100 ms in gives 0.5. A clock before
// shownAt gives a negative value, which is clamped to 0.
float RevealOpacity(int32_t clock, int64_t shownAt) {
    return std::clamp(float(int64_t(clock) - shownAt) * kRevealRate, 0.0f, 1.0f);
}

// ---- the run

CTextLineSprite::~CTextLineSprite() = default;

// A sprite made while textures are suspended starts suspended too, as SuspendTexture reached only
// those that existed then.
std::unique_ptr<CSpriteSurface> CTextLineSprite::NewSprite() const {
    auto sprite = std::make_unique<CSpriteSurface>();
    if (m_textureSuspended) sprite->textureSuspended = true;
    return sprite;
}

bool CTextLineSprite::ChargeRun() {
    m_runCharge = kTextRunCharge;
    m_runChargeRefused = !ChargeState(kTextRunCharge);
    return !m_runChargeRefused;
}

void CTextLineSprite::SetDecoration(const CTextDecoration& decoration) {
    if (decoration == m_decoration) return;
    m_decoration = decoration;
    Rebuild();
}

void CTextLineSprite::SetRubyDecoration(const CTextDecoration& decoration) {
    if (decoration == m_rubyDecoration) return;
    m_rubyDecoration = decoration;
    Rebuild();
}

// Replaces the text and makes all sprites anew. When a run is built, the accumulator comes in as
// its start time and leaves as its end, so five characters at 50 ms from 1000 hand 1250 to the
// next run.
void CTextLineSprite::SetText(const std::string& text, const std::string& rubyText, bool dashJoin, int32_t charTime,
                              int32_t& accumulator) {
    if (text == m_text && rubyText == m_rubyText && dashJoin == m_dashJoin && charTime == m_charTime &&
        accumulator == m_startTime)
        return;
    m_chars.clear();
    m_ruby.clear();
    m_glyphsAt.reset();
    m_grownFrom = 0;
    m_charge = 0;
    m_chargeRefused = false;
    // A lone line feed has no sprites and takes no reveal time, so the accumulator stays where it
    // is.
    if (text.size() == 1 && text[0] == '\n') {
        m_text = text;
        m_rubyText.clear();
        NoteTail();
        return;
    }
    // Ruby is tried only once the characters themselves were accepted. Its own result can be
    // dropped, as ChargeChars records a refusal in m_chargeRefused.
    if (BuildCharSprites(text, m_chars, dashJoin, m_decoration.property))
        (void)BuildCharSprites(rubyText, m_ruby, dashJoin, m_rubyDecoration.property);
    m_text = text;
    m_rubyText = rubyText;
    m_dashJoin = dashJoin;
    m_charTime = charTime;
    // m_charTime drops to 0 when the reveal ends; this copy stays, so ExtendText can still compare
    // the time it is given.
    m_givenCharTime = charTime;
    m_startTime = accumulator;
    // Counted from the text, not the sprites, so a run whose glyphs couldn't be made still takes
    // its time.
    m_endTime = SaturateToInt32(int64_t(m_startTime) + int64_t(charTime) * CountCharacters(text));
    accumulator = m_endTime;
    NoteTail();
}

// Gathers what ExtendText needs to know about the end of the text: "ab" followed by two dashes
// gives a count of 4 and a tail of 2.
void CTextLineSprite::NoteTail() {
    const std::string& dash = TextSpriteText(ETextSpriteText::FullWidthDash);
    m_charCount = 0;
    m_tailDashes = 0;
    m_loneLeadTail = false;
    const size_t n = m_text.size();
    for (size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(m_text[i]);
        const size_t width = IsLeadByte(b) && i + 1 < n ? 2 : 1;
        if (b != '\n') ++m_charCount;
        // A lead byte left alone at the end would pair with the first byte added, changing a
        // character that already has its sprite.
        m_loneLeadTail = width == 1 && IsLeadByte(b);
        m_tailDashes = m_text.compare(i, width, dash) == 0 ? m_tailDashes + 1 : 0;
        i += width;
    }
}

// Adds characters at the end while keeping the earlier sprites. False means nothing was changed
// and the text has to go through SetText. True means the run took the text, even if its sprites
// were dropped over a refused charge or failed packing.
bool CTextLineSprite::ExtendText(const std::string& text, const std::string& rubyText, bool dashJoin,
                                 int32_t charTime, int32_t& accumulator) {
    // Only a plain continuation qualifies: no ruby, the same timing, the old text as a prefix and
    // no line feed in the added part. A sprite count that differs from m_charCount means there is
    // no full set of sprites to build on.
    if (!rubyText.empty() || !m_rubyText.empty() || m_text.empty() || IsLineBreak() || m_loneLeadTail ||
        dashJoin != m_dashJoin || charTime != m_givenCharTime || accumulator != m_startTime || IsChargeRefused() ||
        m_chars.size() != size_t(m_charCount) || text.size() < m_text.size() ||
        text.compare(0, m_text.size(), m_text) != 0 || text.find('\n', m_text.size()) != std::string::npos)
        return false;
    const std::string& dash = TextSpriteText(ETextSpriteText::FullWidthDash);
    const textsurface::CTextSurfaceProperty& property = m_decoration.property;
    // The stretch of dashes the run ends with is made again: the characters
    // added may join it.
    const size_t kept = size_t(m_charCount) - m_tailDashes;
    // Holds the old tail dashes followed by the added characters. When "ab" and two dashes grow by
    // a dash and "c", kept is 2, this list has 4 entries and count is 6.
    const std::vector<std::string> chars = SplitCharacters(text.substr(m_text.size() - m_tailDashes * dash.size()));
    const int64_t count = int64_t(kept + chars.size());
    // Made on the first extension, then kept up to date. It maps a character to the index of a
    // sprite that shows its glyph from a page, or to -1 when none does; a later sprite replaces a
    // -1 but not a usable index.
    if (!m_glyphsAt) {
        m_glyphsAt = std::make_unique<std::unordered_map<std::string, std::ptrdiff_t>>();
        const std::vector<std::string> made = SplitCharacters(m_text);
        for (size_t i = 0; i < made.size(); ++i) {
            const std::ptrdiff_t at = m_chars[i]->useArea ? std::ptrdiff_t(i) : -1;
            auto [it, added] = m_glyphsAt->try_emplace(made[i], at);
            if (!added && it->second < 0) it->second = at;
        }
    }
    std::unordered_map<std::string, std::ptrdiff_t>& glyphsAt = *m_glyphsAt;
    m_chars.resize(kept);
    // The sprites just dropped stood for dashes, so only the dash's entry can point past the ones
    // kept.
    if (const auto d = glyphsAt.find(dash); d != glyphsAt.end() && d->second >= std::ptrdiff_t(kept)) d->second = -1;
    // Must run after the sprites are made, because the loop below still needs the old
    // m_tailDashes. m_grownFrom becomes the first sprite made again or added, or 0 when the
    // sprites were dropped.
    const auto grown = [&] {
        m_grownFrom = std::min(kept, m_chars.size());
        m_text = text;
        m_charTime = charTime;
        m_endTime = SaturateToInt32(int64_t(m_startTime) + int64_t(charTime) * count);
        accumulator = m_endTime;
        m_charCount = count;
        m_loneLeadTail = !chars.empty() && chars.back().size() == 1 && IsLeadByte(chars.back()[0]);
        m_tailDashes = 0;
        for (size_t i = chars.size(); i-- > 0 && chars[i] == dash;) ++m_tailDashes;
        return true;
    };
    // What the whole text set at once is charged: the run as it was, each
    // character added, each character new to the run its picture.
    const int64_t picture = TextPictureCharge(property);
    // As a whole build that is refused or cannot pack its glyphs: no
    // character.
    const auto noCharacters = [&] {
        m_chars.clear();
        m_glyphsAt.reset();
        return grown();
    };
    if (!ChargeState(GetCharge())) {
        m_chargeRefused = true;
        return noCharacters();
    }
    if (!ChargeChars(SaturatingCharge(kTextCharCharge, count - m_charCount))) return noCharacters();
    std::vector<common::CInterfacePtr<ISurface>> surfaces(chars.size());
    std::vector<common::CInterfacePtr<ISurface>> distinct;
    std::unordered_set<ISurface*> seen;
    for (size_t i = 0; i < chars.size(); ++i) {
        const auto [it, added] = glyphsAt.try_emplace(chars[i], -1);
        // Only a character new to the run pays for a picture, and it pays before the picture is
        // rendered.
        if (added && !ChargeChars(picture)) return noCharacters();
        if (it->second >= 0) continue;
        surfaces[i] = RenderCharacter(chars[i], property);
        if (surfaces[i].IsValid() && seen.insert(surfaces[i].Get()).second) distinct.push_back(surfaces[i]);
    }
    CSurfacePackList pack(kPageSide);
    if (!distinct.empty()) {
        const common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
        const common::CInterfacePtr<IGraph> graph = graph::GetGraph();
        if (!factory.IsValid() || !graph.IsValid() || !pack.Build(distinct, *factory.Get(), *graph.Get()))
            return noCharacters();
    }
    m_chars.reserve(size_t(count));
    for (size_t i = 0; i < chars.size();) {
        if (dashJoin && chars[i] == dash) {
            size_t k = 1;
            while (i + k < chars.size() && chars[i + k] == dash) ++k;
            if (k >= 2) {
                // The stretch the run ended with was charged as joined.
                const size_t charged = i == 0 && m_tailDashes >= 2 ? m_tailDashes : 0;
                if (!AddDashStretch(m_chars, k, int64_t(charged), property)) return noCharacters();
                i += k;
                continue;
            }
        }
        m_chars.push_back(NewSprite());
        CSpriteSurface& sprite = *m_chars.back();
        // The index survives the growth of m_chars, since sprites are only appended from here on.
        std::ptrdiff_t& at = glyphsAt[chars[i]];
        if (at >= 0) {
            // The glyph already stands on one of the run's pages.
            const CSpriteSurface& shown = *m_chars[size_t(at)];
            sprite.CreateSprite();
            sprite.SetSurface(shown.GetSurface().Get());
            sprite.useArea = true;
            sprite.area = shown.area;
        } else {
            PlaceCharSurface(sprite, pack, surfaces[i].Get());
            if (sprite.useArea) at = std::ptrdiff_t(m_chars.size() - 1);
        }
        ++i;
    }
    return grown();
}

// Adds to m_charge before asking, so the total includes a refused amount too, and stops at the
// 64-bit maximum instead of overflowing.
bool CTextLineSprite::ChargeChars(int64_t bytes) {
    constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
    m_charge = m_charge > kMost - bytes ? kMost : m_charge + bytes;
    if (ChargeState(bytes)) return true;
    m_chargeRefused = true;
    return false;
}

// Makes one sprite for each dash, so sprite indices still match characters: k of 4 gives a left
// piece, two middle ones and a right one. Needs k of at least 2. alreadyCharged takes off what a
// shorter stretch paid: 2 joined dashes growing to 5 pay for 3 more pictures. The charge comes
// first, so a refusal adds nothing to the target.
bool CTextLineSprite::AddDashStretch(SpriteSurfaceList& target, size_t k, int64_t alreadyCharged,
                                     const textsurface::CTextSurfaceProperty& property) {
    if (!ChargeChars(SaturatingCharge(TextPictureCharge(property), int64_t(k) - alreadyCharged))) return false;
    const std::string& dash = TextSpriteText(ETextSpriteText::FullWidthDash);
    int32_t w = 0;
    if (!textsurface::GetCharCellWidth(property, dash, w)) w = 0;
    const int32_t h = property.GetCellSize();
    target.push_back(NewSprite());
    target.back()->textProperty = property;
    target.back()->CreateDashLeftPiece(w, h);
    for (size_t j = 0; j + 2 < k; ++j) {
        target.push_back(NewSprite());
        target.back()->textProperty = property;
        target.back()->CreateDashMiddlePiece(w, h);
    }
    target.push_back(NewSprite());
    target.back()->textProperty = property;
    target.back()->CreateDashRightPiece(w, h);
    return true;
}

// Clearing the old text keeps SetText from seeing the same text as no change. The start goes in
// through a local, so no caller's accumulator moves, and a reveal that is over passes a time of 0
// and isn't played again.
void CTextLineSprite::Rebuild() {
    const std::string text = std::move(m_text);
    const std::string ruby = std::move(m_rubyText);
    m_text.clear();
    m_rubyText.clear();
    int32_t start = m_startTime;
    SetText(text, ruby, m_dashJoin, m_charTime, start);
}

// Returns false only for a refused charge. Without a factory or graph, or when packing fails, it
// returns true and adds no sprites. Otherwise each character gets one sprite, with or without a
// picture.
bool CTextLineSprite::BuildCharSprites(const std::string& text, SpriteSurfaceList& target, bool dashJoin,
                                       const textsurface::CTextSurfaceProperty& property) {
    const std::vector<std::string> chars = SplitCharacters(text);
    if (chars.empty()) return true;
    const int64_t picture = TextPictureCharge(property);
    if (!ChargeChars(SaturatingCharge(kTextCharCharge, int64_t(chars.size())))) return false;
    std::vector<common::CInterfacePtr<ISurface>> surfaces;
    surfaces.reserve(chars.size());
    common::NameViewSet drawn;
    for (const std::string& c : chars) {
        // Asking before rendering stops the work at the first refusal, while the target is still
        // untouched.
        if (drawn.insert(c).second && !ChargeChars(picture)) return false;
        surfaces.push_back(RenderCharacter(c, property));
    }
    std::vector<common::CInterfacePtr<ISurface>> distinct;
    std::unordered_set<ISurface*> seen;
    for (const common::CInterfacePtr<ISurface>& s : surfaces)
        if (s.IsValid() && seen.insert(s.Get()).second) distinct.push_back(s);
    const common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    const common::CInterfacePtr<IGraph> graph = graph::GetGraph();
    if (!factory.IsValid() || !graph.IsValid()) return true;
    CSurfacePackList pack(kPageSide);
    if (!pack.Build(distinct, *factory.Get(), *graph.Get())) return true;

    const std::string& dash = TextSpriteText(ETextSpriteText::FullWidthDash);
    target.reserve(chars.size());
    for (size_t i = 0; i < chars.size();) {
        if (dashJoin && chars[i] == dash) {
            size_t k = 1;
            while (i + k < chars.size() && chars[i + k] == dash) ++k;
            if (k >= 2) {
                if (!AddDashStretch(target, k, 0, property)) {
                    // Sprites added before the stretch go too, so a refusal leaves no partial run.
                    target.clear();
                    return false;
                }
                i += k;
                continue;
            }
        }
        target.push_back(NewSprite());
        PlaceCharSurface(*target.back(), pack, surfaces[i].Get());
        ++i;
    }
    return true;
}

// The space stands between sprites, not after the last: three of width 20 with a space of 2 make
// 64.
int32_t CTextLineSprite::MeasureWidth(int32_t charSpace, const SpriteSurfaceList& sprites) {
    int64_t width = 0;
    for (const std::unique_ptr<CSpriteSurface>& s : sprites) width += s->GetWidth();
    width += int64_t(charSpace) * (int64_t(sprites.size()) - 1);
    return SaturateToInt32(width);
}

// The font's cell height is the minimum, so a run with no sprites still has a height.
int32_t CTextLineSprite::MeasureRunHeight() const {
    int32_t height = m_decoration.property.GetCellSize();
    for (const std::unique_ptr<CSpriteSurface>& s : m_chars) height = std::max(height, s->GetHeight());
    return height;
}

// The placed characters still hold cell indices, so DrawChars has to run before the next
// RevealBetween.
void CTextLineSprite::ClearHighlights() {
    m_highlights.clear();
    m_ranges.clear();
}

// Adds one sprite and one box, keeping m_highlights and m_placedCells in step: the same index
// finds both in RevealBetween.
void CTextLineSprite::DrawHighlightCell(const CTextHighlightModel& range, int32_t width, int32_t height,
                                        const SDrawState& state, float x, float y, int32_t ox, int32_t oy,
                                        const common::CRect& clip, float opacity) {
    m_highlights.push_back(NewSprite());
    CSpriteSurface& cell = *m_highlights.back();
    cell.CreateSurface(width, height, range.red, range.green, range.blue, 255);
    const SClippedBox box = ClipToArea(width, height, ox, oy, clip, x, y);
    SetSpriteShown(cell, box.visible);
    DrawCharSprite(cell, state, box.x, box.y, box.cut, opacity);
    m_placedCells.push_back(box);
}

void CTextLineSprite::DrawChars(int32_t runHeight, const SDrawState& state, float x, float y, int32_t ox, int32_t oy,
                                const common::CRect& clip, int32_t clock) {
    m_highlights.clear();
    m_placedCells.clear();
    PlaceChars(0, runHeight, state, x, y, ox, oy, clip, clock);
}

// Draws just the sprites from an index on. It refuses when highlights, ruby or a running reveal
// call for a full draw, or when the index passes what has been placed.
bool CTextLineSprite::DrawCharsFrom(size_t from, const SDrawState& state, float x, float y, int32_t ox, int32_t oy,
                                    const common::CRect& clip) {
    if (!m_ranges.empty() || !m_ruby.empty() || m_charTime > 0 || from > m_placedChars.size() ||
        from > m_chars.size())
        return false;
    // Height and clock can be 0 here: they matter only to highlights and a running reveal, both
    // ruled out above.
    PlaceChars(from, 0, state, x, y, ox, oy, clip, 0);
    return true;
}

void CTextLineSprite::PlaceChars(size_t from, int32_t runHeight, const SDrawState& state, float x, float y,
                                 int32_t ox, int32_t oy, const common::CRect& clip, int32_t clock) {
    const int32_t cellHeight = MeasureRunHeight();
    m_placedChars.resize(m_chars.size());
    bool allOpaque = true;
    // The pen moved past the characters before, sum by sum as below.
    float advance = 0.0f;
    for (size_t i = 0; i < from; ++i) advance += float(int64_t(m_chars[i]->GetWidth()) + m_decoration.charSpace);
    for (size_t i = from; i < m_chars.size(); ++i) {
        CSpriteSurface& sprite = *m_chars[i];
        const int32_t cw = sprite.GetWidth();
        const int32_t chh = sprite.GetHeight();
        const float before = advance;
        const float px = x + advance;
        // Sprites are aligned at the bottom: one 24 high in a run 32 high moves down by 8.
        const float py = y + float(cellHeight - chh);
        advance += float(int64_t(cw) + m_decoration.charSpace);
        const SClippedBox box = ClipToArea(cw, chh, ox, oy, clip, px, py);
        SetSpriteShown(sprite, box.visible);
        float opacity = 1.0f;
        if (m_charTime > 0) {
            // With a start of 1000 and 50 ms each, character 3 shows at 1150 and reaches 0.5 at
            // clock 1250.
            opacity = RevealOpacity(clock, int64_t(i) * m_charTime + m_startTime);
            if (opacity < 1.0f) allOpaque = false;
        }
        DrawCharSprite(sprite, state, box.x, box.y, box.cut, opacity);
        m_placedChars[i] = SPlacedChar{box, -1};
        const auto index = int64_t(i);
        for (const CTextHighlightModel& range : m_ranges) {
            // The first range that holds the character wins. Its cell includes the character
            // space, so the cells of neighbouring characters meet without a gap.
            if (range.start <= index && index <= range.end) {
                m_placedChars[i].cell = int32_t(m_placedCells.size());
                DrawHighlightCell(range, SaturateToInt32(int64_t(cw) + m_decoration.charSpace), runHeight, state,
                                  x + before, y, ox, oy, clip, opacity);
                break;
            }
        }
    }
    if (allOpaque) m_charTime = 0;
}

// Spreads the run's whole time evenly over the ruby: 300 ms over 6 characters is 50 each. The ruby
// must not be empty, which both callers check.
float CTextLineSprite::RubyShare() const {
    return float(int64_t(m_endTime) - m_startTime) / float(m_ruby.size());
}

float CTextLineSprite::RubyOpacity(int32_t clock, size_t j, float share) const {
    if (m_charTime <= 0) return 1.0f;
    return std::clamp((float(clock) - (float(m_startTime) + float(j) * share)) * kRevealRate, 0.0f, 1.0f);
}

void CTextLineSprite::DrawRuby(const SDrawState& state, float x, float y, int32_t ox, int32_t oy,
                               const common::CRect& clip, int32_t clock) {
    if (m_ruby.empty()) return;
    const float share = RubyShare();
    const int32_t runWidth = MeasureRunWidth();
    const int32_t rubyWidth = MeasureWidth(m_rubyDecoration.charSpace, m_ruby);
    // Centres the ruby on the run: 60 wide over 100 starts 20 to the right, and over 40 it starts
    // 10 to the left.
    float px = x + float(int64_t(runWidth) - rubyWidth) * 0.5f;
    m_placedRuby.resize(m_ruby.size());
    for (size_t j = 0; j < m_ruby.size(); ++j) {
        CSpriteSurface& sprite = *m_ruby[j];
        const int32_t w = sprite.GetWidth();
        const int32_t h = sprite.GetHeight();
        const float py = y - float(m_rubyDecoration.lineSpace) - float(h);
        const SClippedBox box = ClipToArea(w, h, ox, oy, clip, px, py);
        SetSpriteShown(sprite, box.visible);
        DrawCharSprite(sprite, state, box.x, box.y, box.cut, RubyOpacity(clock, j, share));
        m_placedRuby[j] = box;
        px += float(int64_t(w) + m_rubyDecoration.charSpace);
    }
}

// Redraws only characters whose opacity may change between the two clocks, at the boxes stored by
// the last draw. The sprites must not have been remade since, or the indices no longer match.
void CTextLineSprite::RevealBetween(const SDrawState& state, int32_t from, int32_t to) {
    if (m_charTime <= 0) return;
    const auto n = int64_t(m_chars.size());
    if (n > 0) {
        // A character shown at t fades between t and t + kFadeSpan: those
        // shown from from - kFadeSpan to to are the ones that change.
        const int64_t time = m_charTime;
        const auto index = [&](int64_t clock) { return std::clamp<int64_t>((clock - m_startTime) / time, 0, n); };
        // With start 1000, 50 ms each, from 1500 and to 1550, first is (1500 - 256 - 50 - 1000) /
        // 50 = 3 and last is 11 + 1 = 12, itself not drawn.
        const int64_t first = index(int64_t(from) - kFadeSpan - time);
        const int64_t last = std::min(index(int64_t(to)) + 1, n);
        for (int64_t i = first; i < last; ++i) {
            const SPlacedChar& placed = m_placedChars[size_t(i)];
            const float opacity = RevealOpacity(to, i * time + m_startTime);
            DrawCharSprite(*m_chars[size_t(i)], state, placed.box.x, placed.box.y, placed.box.cut, opacity);
            if (placed.cell < 0) continue;
            const SClippedBox& cell = m_placedCells[size_t(placed.cell)];
            DrawCharSprite(*m_highlights[size_t(placed.cell)], state, cell.x, cell.y, cell.cut, opacity);
        }
    }
    // DrawChars ends the reveal once its last character is opaque, and the
    // ruby is drawn opaque from then on.
    const bool over = n == 0 || RevealOpacity(to, (n - 1) * m_charTime + m_startTime) >= 1.0f;
    // Set before RevealRuby, since RubyOpacity returns 1 once m_charTime is 0.
    if (over) m_charTime = 0;
    RevealRuby(state, from, to, over);
}

void CTextLineSprite::RevealRuby(const SDrawState& state, int32_t from, int32_t to, bool all) {
    if (m_ruby.empty()) return;
    const auto m = int64_t(m_ruby.size());
    const float share = RubyShare();
    int64_t first = 0, last = m;
    // A share of 0 can't be divided by, so then the whole ruby is drawn, as it is when the reveal
    // is over.
    if (!all && share > 0.0f) {
        // Widened by one each way for the rounding of the shares.
        const double start = m_startTime;
        first = std::clamp<int64_t>(int64_t(std::floor((double(from) - kFadeSpan - start) / share)) - 1, 0, m);
        last = std::clamp<int64_t>(int64_t(std::floor((double(to) - start) / share)) + 2, 0, m);
    }
    for (int64_t j = first; j < last; ++j) {
        const SClippedBox& box = m_placedRuby[size_t(j)];
        DrawCharSprite(*m_ruby[size_t(j)], state, box.x, box.y, box.cut, RubyOpacity(to, size_t(j), share));
    }
}

// Highlight cells go to the draw list before the characters that share their places, and the ruby
// goes last.
void CTextLineSprite::Update() {
    for (const std::unique_ptr<CSpriteSurface>& s : m_highlights) s->AddToDrawList();
    for (const std::unique_ptr<CSpriteSurface>& s : m_chars) s->AddToDrawList();
    for (const std::unique_ptr<CSpriteSurface>& s : m_ruby) s->AddToDrawList();
}

// Reaches only sprites that exist now; cells that DrawChars makes later are new sprites this call
// hasn't touched.
void CTextLineSprite::SetMipmap(bool on) {
    for (const SpriteSurfaceList* list : {&m_chars, &m_ruby, &m_highlights})
        for (const std::unique_ptr<CSpriteSurface>& s : *list)
            if (s->sprite) s->sprite->SetMipMap(on ? 1 : 0);
}

// Hands out borrowed pointers: the run keeps ownership, and setting new text or redrawing
// highlights destroys sprites that may still be in the list.
void CTextLineSprite::CollectSprites(std::vector<dalvet::CSprite*>& list) {
    for (const SpriteSurfaceList* source : {&m_chars, &m_ruby, &m_highlights})
        for (const std::unique_ptr<CSpriteSurface>& s : *source)
            if (s->sprite) list.push_back(s->sprite.get());
}

bool CTextLineSprite::HitTest(int32_t x, int32_t y, bool alphaTest) const {
    for (const SpriteSurfaceList* list : {&m_chars, &m_ruby, &m_highlights})
        for (const std::unique_ptr<CSpriteSurface>& s : *list)
            if (s->HitTest(x, y, alphaTest)) return true;
    return false;
}

void CTextLineSprite::SuspendTexture() {
    m_textureSuspended = true;
    SuspendSprites(m_chars);
    SuspendSprites(m_ruby);
    SuspendSprites(m_highlights);
}

// The flag is cleared as well, so that sprites made from now on no longer start suspended.
void CTextLineSprite::ResumeTexture() {
    m_textureSuspended = false;
    ResumeSprites(m_chars);
    ResumeSprites(m_ruby);
    ResumeSprites(m_highlights);
}

}  // namespace partsengine
