#include "parts/sprites/text_sprite.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/size_limits.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_names.h"
#include "parts/core/projection.h"
#include "parts/core/screen_geometry.h"
#include "parts/sprites/text_markup.h"
#include "parts/sprites/text_sprite_texts.h"

namespace partsengine {

namespace {

// From this data version on the text position is one byte, and from the
// next the wrap size is stored.
constexpr int32_t kBytePositionVersion = 39;
constexpr int32_t kWrapSizeVersion = 48;
constexpr int32_t kRubyFontSize = 10;

const std::string& TextSpriteLine(ETextSpriteText id) { return TextSpriteText(id); }
const char* TextSpriteKey(ETextSpriteText id) { return TextSpriteText(id).c_str(); }

int32_t AlignColumn(int32_t code) { return code >= 1 && code <= 9 ? (code - 1) % 3 : 0; }
int32_t AlignRow(int32_t code) { return code >= 1 && code <= 9 ? (code - 1) / 3 : 0; }

// A pass of its own over the text's first tokens, quiet so that an
// unclosed tag is logged once, by the layout.
bool StartsWithOpeningMark(std::string_view text, const STokenizeOptions& options) {
    CTextTokenizer tokenizer(text, options, true);
    std::string token;
    while (tokenizer.Next(token)) {
        if (token.empty() || !GetTagName(token).empty()) continue;
        return token[0] == '"' || token[0] == '(';
    }
    return false;
}

bool EndsWithLineFeed(const std::string& text) { return !text.empty() && text.back() == '\n'; }

// Bit for bit: equal inputs give equal placements, and a NaN never matches.
bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool Same(const Matrix4& a, const Matrix4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool Same(const Vector3& a, const Vector3& b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }

// Every value of a draw state that reaches a character's sprite, its
// placement or its projection; the shared references by identity.
bool SameDrawValues(const SDrawState& a, const SDrawState& b) {
    const SDrawTransform& s = a.Transform;
    const SDrawTransform& t = b.Transform;
    return Same(s.CenterX, t.CenterX) && Same(s.CenterY, t.CenterY) && Same(s.Matrix, t.Matrix) &&
           s.ReverseTB == t.ReverseTB && s.ReverseLR == t.ReverseLR && Same(s.ScaleX, t.ScaleX) &&
           Same(s.ScaleY, t.ScaleY) && s.HasRotation == t.HasRotation && a.AreaX == b.AreaX && a.AreaY == b.AreaY &&
           a.AreaWidth == b.AreaWidth && a.AreaHeight == b.AreaHeight && a.ClipValid == b.ClipValid &&
           a.ClipX == b.ClipX && a.ClipY == b.ClipY && a.ClipWidth == b.ClipWidth && a.ClipHeight == b.ClipHeight &&
           a.OriginType == b.OriginType && a.MulColorR == b.MulColorR && a.MulColorG == b.MulColorG &&
           a.MulColorB == b.MulColorB && a.AddColorR == b.AddColorR && a.AddColorG == b.AddColorG &&
           a.AddColorB == b.AddColorB && a.DrawFilterType == b.DrawFilterType && a.TextureFilter == b.TextureFilter &&
           a.TextureAddressType == b.TextureAddressType && a.Alpha == b.Alpha && a.Visible == b.Visible &&
           a.MessageWindowShow == b.MessageWindowShow && Same(a.MessageWindowColorRate, b.MessageWindowColorRate) &&
           Same(a.MessageWindowAlphaRate, b.MessageWindowAlphaRate);
}

bool SameProjection(const CProjection& a, const CProjection& b) {
    return Same(a.ProjectionMatrix, b.ProjectionMatrix) && Same(a.PlanePoint, b.PlanePoint) &&
           Same(a.PlaneDepth, b.PlaneDepth) && a.Width == b.Width && a.Height == b.Height &&
           Same(a.HalfWidth, b.HalfWidth) && Same(a.HalfHeight, b.HalfHeight) &&
           Same(a.InvHalfWidth, b.InvHalfWidth) && Same(a.InvHalfHeight, b.InvHalfHeight) &&
           Same(a.PixelToUnitX, b.PixelToUnitX) && Same(a.PixelToUnitY, b.PixelToUnitY);
}

template <class T>
bool SameObject(const std::weak_ptr<T>& kept, const std::shared_ptr<T>& now) {
    return !kept.owner_before(now) && !now.owner_before(kept) && kept.lock().get() == now.get();
}

}  // namespace

common::CRect ClipSurfaceArea(int32_t width, int32_t height, const common::CRect& area) {
    if (area.size.width < 1 && area.size.height < 1) return common::CRect(0, 0, width, height);
    const int32_t x = std::max(area.pos.x, 0);
    const int32_t y = std::max(area.pos.y, 0);
    const int64_t w = width < int64_t(area.size.width) + x ? int64_t(width) - x : area.size.width;
    const int64_t h = height < int64_t(area.size.height) + y ? int64_t(height) - y : area.size.height;
    return common::CRect(x, y, SaturateToInt32(w), SaturateToInt32(h));
}

// The values the characters were placed from: the draw state without its
// shared references (kept weakly, so that a placed text holds no clipper
// or projection alive), the projection drawn with, and the reveal clock
// while some character still fades in.
struct CTextSprite::SPlacedFrom {
    SDrawState values;
    std::weak_ptr<CGUIComponent> clipper;
    std::weak_ptr<dalvet::CSprite> clipperSource;
    std::weak_ptr<CProjection> projection;
    CProjection resolved;
    int32_t clock = 0;
    bool revealFinished = false;
    // Where the whole placement put things: the offsets of the text's
    // alignment, whether every run stands in the left column, and the last
    // run's pen, line height and height (an append may grow that run).
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    bool columnsLeft = false;
    size_t runs = 0;
    float lastRunX = 0.0f;
    float lastRunY = 0.0f;
    int32_t lastLineHeight = 0;
    int32_t lastRunHeight = 0;
};

// Where a layout stopped that an append may take up: the state before the
// text's last token (text added after it may join it, or close a tag it
// opens), or after it where nothing added can change it (a line feed, a
// closed tag). Tokens before it are cut alike whatever follows, unless a
// tag opener before it found no brace: then there is none.
struct CTextSprite::SLayoutResume {
    STextLayoutState state;
    // Into m_text.
    size_t offset = 0;
    // The runs made before it, and what they were charged together.
    size_t runs = 0;
    int64_t charge = 0;
    int32_t accumulator = 0;
    int64_t lineWidth = 0;
    bool atLineStart = true;
    bool hanging = false;
    // Where the text's first token that is not a tag starts (npos while
    // none): a hanging indent follows that token.
    size_t firstText = std::string::npos;
};

void CTextSprite::ClearRuns() {
    m_runs.clear();
    m_growing.reset();
    m_revealFrom = 0;
    m_resume.reset();
    ForgetPlacement();
}

bool CTextSprite::IsPlacedFrom(const SDrawState& state) const {
    const SPlacedFrom& kept = *m_placedFrom;
    if (!kept.revealFinished && kept.clock != m_clock) return false;
    return IsPlacedAlike(state);
}

bool CTextSprite::IsPlacedAlike(const SDrawState& state) const {
    const SPlacedFrom& kept = *m_placedFrom;
    return SameDrawValues(kept.values, state) && SameObject(kept.clipper, state.AlphaClipper) &&
           SameObject(kept.clipperSource, state.AlphaClipperSource) && SameObject(kept.projection, state.Projection) &&
           SameProjection(kept.resolved, ResolveProjection(state.Projection.get()));
}

void CTextSprite::KeepPlacedFrom(const SDrawState& state) {
    if (!m_placedFrom) m_placedFrom = std::make_unique<SPlacedFrom>();
    SPlacedFrom& kept = *m_placedFrom;
    kept.values = state;
    kept.values.AlphaClipper.reset();
    kept.values.AlphaClipperSource.reset();
    kept.values.Projection.reset();
    kept.clipper = state.AlphaClipper;
    kept.clipperSource = state.AlphaClipperSource;
    kept.projection = state.Projection;
    kept.resolved = ResolveProjection(state.Projection.get());
    kept.clock = m_clock;
    kept.revealFinished = IsRevealFinished();
    m_placed = true;
}

CTextSprite::CTextSprite() {
    textsurface::CTextSurfaceProperty ruby;
    ruby.SetSize(kRubyFontSize);
    m_rubyDecoration.property = ruby;
}

CTextSprite::~CTextSprite() = default;

// ---- the sprite operations

void CTextSprite::Update() {
    for (const std::unique_ptr<CTextLineSprite>& run : m_runs) run->Update();
}

void CTextSprite::SetMipmap(bool on) {
    if (m_mipmapKnown && on == m_mipmap) return;
    for (const std::unique_ptr<CTextLineSprite>& run : m_runs) run->SetMipmap(on);
    m_mipmapKnown = true;
    m_mipmap = on;
}

void CTextSprite::PlaceReveal(const SDrawState& state) {
    const int32_t from = m_placedFrom->clock;
    while (m_revealFrom < m_runs.size() && m_runs[m_revealFrom]->RevealStart() == INT32_MAX) ++m_revealFrom;
    for (size_t i = m_revealFrom; i < m_runs.size() && m_revealStarts[i] <= m_clock; ++i)
        m_runs[i]->RevealBetween(state, from, m_clock);
    KeepPlacedFrom(state);
}

void CTextSprite::Draw(SDrawState& state) {
    if (m_placed && IsPlacedFrom(state)) return;
    // Still revealing, where nothing but the clock moved on, only what fades
    // in is placed again: every character of a long text placed each frame
    // made its reveal cost the square of its length.
    if (m_placed && m_clock > m_placedFrom->clock && IsPlacedAlike(state)) {
        PlaceReveal(state);
        return;
    }
    if (PlaceAppended(state)) return;
    int32_t W = 0, H = 0;
    MeasureText(W, H);
    DistributeHighlights();
    const common::CRect visible = ClipSurfaceArea(W, H, m_area);
    const int32_t ox = GetAlignOffsetX(state.OriginType, visible.size.width);
    const int32_t oy = GetAlignOffsetY(state.OriginType, visible.size.height);
    const common::CRect clip(SaturateToInt32(int64_t(m_area.pos.x) + ox), SaturateToInt32(int64_t(m_area.pos.y) + oy),
                             m_area.size.width, m_area.size.height);
    float penX = float(ox), penY = float(oy);
    bool measured = false;
    int32_t lineWidth = 0, lineHeight = 0;
    bool columnsLeft = true;
    float lastRunX = 0.0f, lastRunY = 0.0f;
    int32_t lastLineHeight = 0, lastRunHeight = 0;
    for (size_t i = 0; i < m_runs.size(); ++i) {
        CTextLineSprite& run = *m_runs[i];
        if (!measured) {
            lineWidth = MeasureLineWidth(i);
            lineHeight = MeasureLineHeight(i);
            measured = true;
        }
        const int32_t runHeight = run.MeasureRunHeight();
        float dx = 0.0f, dy = 0.0f;
        switch (AlignColumn(run.positionCode)) {
            case 1: dx = float(int64_t(float(int64_t(W) - lineWidth) * 0.5f)); break;
            case 2: dx = float(int64_t(W) - lineWidth); break;
            default: break;
        }
        switch (AlignRow(run.positionCode)) {
            case 1: dy = float(int64_t(float(int64_t(lineHeight) - runHeight) * 0.5f)); break;
            case 2: dy = float(int64_t(lineHeight) - runHeight); break;
            default: break;
        }
        columnsLeft = columnsLeft && AlignColumn(run.positionCode) == 0;
        lastRunX = penX + dx;
        lastRunY = penY + dy;
        lastLineHeight = lineHeight;
        lastRunHeight = runHeight;
        run.DrawChars(runHeight, state, penX + dx, penY + dy, ox, oy, clip, m_clock);
        run.DrawRuby(state, penX + dx, penY + dy, ox, oy, clip, m_clock);
        if (run.IsLineBreak()) {
            penX = float(ox);
            penY += float(int64_t(run.GetDecoration().lineSpace) + lineHeight);
            measured = false;
        } else {
            penX += float(int64_t(run.MeasureRunWidth()) + run.GetDecoration().charSpace);
        }
    }
    m_visibleWidth = visible.size.width;
    m_visibleHeight = visible.size.height;
    m_revealStarts.resize(m_runs.size());
    int32_t earliest = INT32_MAX;
    for (size_t i = m_runs.size(); i-- > 0;) {
        earliest = std::min(earliest, m_runs[i]->RevealStart());
        m_revealStarts[i] = earliest;
    }
    KeepPlacedFrom(state);
    SPlacedFrom& kept = *m_placedFrom;
    kept.offsetX = ox;
    kept.offsetY = oy;
    kept.columnsLeft = columnsLeft;
    kept.runs = m_runs.size();
    kept.lastRunX = lastRunX;
    kept.lastRunY = lastRunY;
    kept.lastLineHeight = lastLineHeight;
    kept.lastRunHeight = lastRunHeight;
}

bool CTextSprite::PlaceAppended(const SDrawState& state) {
    const size_t from = std::exchange(m_appendedFrom, kNothingAppended);
    if (from == kNothingAppended || !m_placedFrom || m_runs.empty() || !m_highlights.empty() ||
        !IsPlacedFrom(state))
        return false;
    const SPlacedFrom& kept = *m_placedFrom;
    CTextLineSprite& run = *m_runs.back();
    if (!kept.columnsLeft || kept.runs != m_runs.size() || run.IsLineBreak() ||
        run.MeasureRunHeight() != kept.lastRunHeight)
        return false;
    // The alignment of the text as a whole, and the last line's height,
    // place every character before the new ones: where they stay, so do
    // those.
    int32_t W = 0, H = 0;
    MeasureText(W, H);
    const common::CRect visible = ClipSurfaceArea(W, H, m_area);
    const int32_t ox = GetAlignOffsetX(state.OriginType, visible.size.width);
    const int32_t oy = GetAlignOffsetY(state.OriginType, visible.size.height);
    size_t lineStart = m_runs.size() - 1;
    while (lineStart > 0 && !m_runs[lineStart - 1]->IsLineBreak()) --lineStart;
    if (ox != kept.offsetX || oy != kept.offsetY || MeasureLineHeight(lineStart) != kept.lastLineHeight) return false;
    const common::CRect clip(SaturateToInt32(int64_t(m_area.pos.x) + ox), SaturateToInt32(int64_t(m_area.pos.y) + oy),
                             m_area.size.width, m_area.size.height);
    if (!run.DrawCharsFrom(from, state, kept.lastRunX, kept.lastRunY, ox, oy, clip)) return false;
    m_visibleWidth = visible.size.width;
    m_visibleHeight = visible.size.height;
    KeepPlacedFrom(state);
    return true;
}

bool CTextSprite::HitTest(int32_t x, int32_t y, const SDrawState& state, bool pixelTest) {
    SDrawState placed = state;
    Draw(placed);
    if (!pixelTest) return IsPointInProjectedRect(x, y, state, m_visibleWidth, m_visibleHeight);
    for (const std::unique_ptr<CTextLineSprite>& run : m_runs)
        if (run->HitTest(x, y, true)) return true;
    return false;
}

int32_t CTextSprite::GetWidth() {
    int32_t w = 0, h = 0;
    MeasureText(w, h);
    if (m_area.size.width > 0 && m_area.size.height > 0) return std::min(w, m_area.size.width);
    return w;
}

int32_t CTextSprite::GetHeight() {
    int32_t w = 0, h = 0;
    MeasureText(w, h);
    if (m_area.size.width > 0 && m_area.size.height > 0) return std::min(h, m_area.size.height);
    return h;
}

void CTextSprite::SuspendTexture() {
    m_textureSuspended = true;
    ForgetPlacement();
    for (const std::unique_ptr<CTextLineSprite>& run : m_runs) run->SuspendTexture();
}

void CTextSprite::ResumeTexture() {
    m_textureSuspended = false;
    ForgetPlacement();
    for (const std::unique_ptr<CTextLineSprite>& run : m_runs) run->ResumeTexture();
}

void CTextSprite::Advance(int32_t milliseconds) {
    // Revealed in full, the text stands still, and its part is updated only
    // when something else about it changes: a clock that ran on at those
    // updates alone would make the next layout's reveal depend on them.
    if (milliseconds < 0 || IsRevealFinished()) return;
    m_clock = SaturateToInt32(int64_t(m_clock) + milliseconds);
}

void CTextSprite::CollectSprites(std::vector<dalvet::CSprite*>& list) {
    for (const std::unique_ptr<CTextLineSprite>& run : m_runs) run->CollectSprites(list);
}

// ---- the text

void CTextSprite::SetText(const std::string& text) {
    if (text == m_text) return;
    // A new text reveals from its first character.
    m_clock = 0;
    ReplaceText(text);
}

// A script growing its text a character or a line at a time laid the
// whole text out again at each append: 8,192 characters appended one at a
// time took 40 s. Only the last token before the append can change.
void CTextSprite::AppendText(const std::string& text) {
    const bool placed = m_placed;
    const size_t runs = m_runs.size();
    const CTextLineSprite* last = runs > 0 ? m_runs.back().get() : nullptr;
    m_text += text;
    LayoutCharged(true);
    MarkChanged();
    // The last run grew in place and no run came after it: the next frame
    // may place its new characters alone (placing every character of a long
    // line at each append made its frames cost its length squared).
    if (placed && last && m_runs.size() == runs && m_runs.back().get() == last) m_appendedFrom = last->GrownFrom();
}

void CTextSprite::ReplaceText(std::string text) {
    ClearRuns();
    m_text = std::move(text);
    LayoutCharged();
    MarkChanged();
}

// A load, a template's build or a writer counts the layout in its own
// scope. Any other layout (a script's text, a property or flag changed) is
// held to what a load of the part may make at most: a script's text of a
// megabyte made a sprite for each of its million characters (1.2 GB), and
// 64 distinct characters at the largest size 540 MB. Past it the part shows
// nothing and keeps its text.
void CTextSprite::LayoutCharged(bool resume) {
    // A load counts what the whole text makes: it lays it out afresh.
    std::unique_ptr<SLayoutResume> from = resume && !IsStateCharging() ? std::move(m_resume) : nullptr;
    if (!from) ClearRuns();
    if (IsStateCharging()) {
        LayoutText(nullptr);
        return;
    }
    const CStateChargeScope scope{int64_t(common::kLoadCostFloor)};
    if (from) {
        // The runs kept are charged as a layout of the whole text charges
        // them: the text grown never passes the bound a text set at once
        // may not.
        // The last token's run, which the text appended may only lengthen: a
        // line of thousands of characters grown one at a time made every one
        // of them again at each append.
        if (m_runs.size() > from->runs && !m_runs.back()->IsLineBreak()) m_growing = std::move(m_runs.back());
        m_runs.resize(from->runs);
        m_revealFrom = std::min(m_revealFrom, from->runs);
        (void)ChargeState(from->charge);
    }
    LayoutText(std::move(from));
    if (!AnyRunChargeRefused() && !scope.Exceeded()) return;
    WriteLogString(common::Format("text sprite: %d characters not shown: laying them out passes %lld bytes",
                                  CountCharacters(m_text), static_cast<long long>(common::kLoadCostFloor)));
    ClearRuns();
}

void CTextSprite::Relayout() {
    ClearRuns();
    LayoutCharged();
    MarkChanged();
}

void CTextSprite::RemoveFirstLine() {
    const size_t feed = m_text.find('\n');
    if (feed == std::string::npos) return;
    ReplaceText(m_text.substr(feed + 1));
}

bool CTextSprite::SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (x < 0 || y < 0 || width < 0 || height < 0) return false;
    const common::CRect area(x, y, width, height);
    if (area == m_area) return true;
    m_area = area;
    MarkChanged();
    return true;
}

void CTextSprite::ChangeDecoration(CTextDecoration& decoration, const CTextDecoration& changed) {
    if (changed == decoration) return;
    decoration = changed;
    Relayout();
    MarkChanged();
}

void CTextSprite::SetTextProperty(const textsurface::CTextSurfaceProperty& property) {
    CTextDecoration changed = m_decoration;
    changed.property = CapFontSize(property);
    ChangeDecoration(m_decoration, changed);
}

void CTextSprite::SetRubyTextProperty(const textsurface::CTextSurfaceProperty& property) {
    CTextDecoration changed = m_rubyDecoration;
    changed.property = CapFontSize(property);
    ChangeDecoration(m_rubyDecoration, changed);
}

void CTextSprite::SetTextColor(int32_t r, int32_t g, int32_t b) {
    textsurface::CTextSurfaceProperty property = m_decoration.property;
    property.SetColor(common::SColor(r, g, b, 255));
    SetTextProperty(property);
}

void CTextSprite::SetEdgeColor(int32_t r, int32_t g, int32_t b) {
    textsurface::CTextSurfaceProperty property = m_decoration.property;
    property.SetEdgeColor(common::SColor(r, g, b, 255));
    SetTextProperty(property);
}

void CTextSprite::SetCharSpace(int32_t value) {
    CTextDecoration changed = m_decoration;
    changed.charSpace = value;
    ChangeDecoration(m_decoration, changed);
}

void CTextSprite::SetLineSpace(int32_t value) {
    CTextDecoration changed = m_decoration;
    changed.lineSpace = value;
    ChangeDecoration(m_decoration, changed);
}

void CTextSprite::SetRubyCharSpace(int32_t value) {
    CTextDecoration changed = m_rubyDecoration;
    changed.charSpace = value;
    ChangeDecoration(m_rubyDecoration, changed);
}

void CTextSprite::SetRubyLineSpace(int32_t value) {
    CTextDecoration changed = m_rubyDecoration;
    changed.lineSpace = value;
    ChangeDecoration(m_rubyDecoration, changed);
}

void CTextSprite::SetShowNewline(bool on) {
    if (on == m_showNewline) return;
    m_showNewline = on;
    Relayout();
    MarkChanged();
}

void CTextSprite::SetTextPosition(int32_t code) {
    const auto byte = uint8_t(code);
    if (byte == m_position) return;
    m_position = byte;
    Relayout();
    MarkChanged();
}

void CTextSprite::SetTagEnabled(bool on) {
    if (on == m_tagEnabled) return;
    m_tagEnabled = on;
    Relayout();
    MarkChanged();
}

void CTextSprite::SetDashJoin(bool on) {
    if (on == m_dashJoin) return;
    m_dashJoin = on;
    Relayout();
    MarkChanged();
}

void CTextSprite::SetWrapSize(int32_t size) {
    if (size == m_wrapSize) return;
    m_wrapSize = size;
    Relayout();
    MarkChanged();
}

void CTextSprite::SetCharTime(int32_t milliseconds) {
    if (milliseconds == m_charTime) return;
    m_charTime = milliseconds;
    // The runs laid out keep the old time until the whole text is laid out
    // again.
    m_resume.reset();
    MarkChanged();
}

bool CTextSprite::AddHighlight(int32_t start, int32_t count, int32_t r, int32_t g, int32_t b) {
    if (m_highlights.size() >= size_t(kMaxTextHighlights)) {
        WriteLogString(common::Format("text sprite: highlight past %d refused", kMaxTextHighlights));
        return false;
    }
    m_highlights.emplace_back(start, count, r, g, b);
    MarkChanged();
    return true;
}

void CTextSprite::ClearHighlights() {
    // Cleared again every frame while nothing is selected.
    if (m_highlights.empty()) return;
    m_highlights.clear();
    MarkChanged();
}

void CTextSprite::FinishReveal() {
    MarkSpriteChanged();
    ForgetPlacement();
    // A layout afresh reveals them again.
    m_resume.reset();
    for (const std::unique_ptr<CTextLineSprite>& run : m_runs) run->FinishReveal();
}

bool CTextSprite::IsRevealFinished() const {
    return std::none_of(m_runs.begin() + std::ptrdiff_t(std::min(m_revealFrom, m_runs.size())), m_runs.end(),
                        [](const std::unique_ptr<CTextLineSprite>& run) { return run->GetCharTime() > 0; });
}

// ---- layout

STokenizeOptions CTextSprite::TokenizeOptions() const {
    STokenizeOptions options;
    options.tags = m_tagEnabled;
    options.wrap = m_wrapSize > 0;
    options.showNewline = m_showNewline;
    return options;
}

CTextLineSprite& CTextSprite::AddRun(const std::string& text, const std::string& ruby, const STextLayoutState& state,
                                     int32_t& accumulator) {
    if (m_growing && text != "\n") {
        std::unique_ptr<CTextLineSprite> growing = std::move(m_growing);
        if (growing->GetDecoration() == state.decoration && growing->GetRubyDecoration() == state.rubyDecoration &&
            growing->positionCode == state.positionCode &&
            growing->ExtendText(text, ruby, m_dashJoin, state.charTime, accumulator)) {
            m_runs.push_back(std::move(growing));
            if (m_runs.back()->IsChargeRefused()) m_layoutRefused = true;
            return *m_runs.back();
        }
    }
    m_runs.push_back(std::make_unique<CTextLineSprite>(m_textureSuspended));
    CTextLineSprite& run = *m_runs.back();
    if (!run.ChargeRun()) {
        m_layoutRefused = true;
        return run;
    }
    run.SetDecoration(state.decoration);
    run.SetRubyDecoration(state.rubyDecoration);
    run.positionCode = state.positionCode;
    run.SetText(text, ruby, m_dashJoin, state.charTime, accumulator);
    if (run.IsChargeRefused()) m_layoutRefused = true;
    return run;
}

void CTextSprite::LayoutText(std::unique_ptr<SLayoutResume> from) {
    const STokenizeOptions options = TokenizeOptions();
    SLayoutResume at;
    if (from) {
        at = std::move(*from);
    } else {
        at.state.decoration = m_decoration;
        at.state.rubyDecoration = m_rubyDecoration;
        at.state.positionCode = m_position;
        at.state.charTime = m_charTime;
        at.hanging = m_wrapSize > 0 && StartsWithOpeningMark(m_text, options);
    }
    STextLayoutState& state = at.state;
    const size_t base = at.offset;
    const size_t runsBefore = at.runs;
    static const std::string kLineFeed = "\n";
    static const std::string kSpace = " ";
    // Cut as they are laid out: a text of millions of line feeds keeps no
    // list of them beside its runs.
    CTextTokenizer tokenizer(std::string_view(m_text).substr(base), options);
    std::string token;
    // The state before the last token, for it may change: where its runs
    // begin, the ruby base it may join and what it resets.
    SLayoutResume before;
    size_t rubyBaseBefore = 0;
    bool positionChangedBefore = false;
    bool lastIsText = false;
    // Once a GUI state load's limit refuses a run, the load refuses the
    // text: nothing more is made for it.
    m_layoutRefused = false;
    while (!m_layoutRefused) {
        const size_t tokenStart = base + tokenizer.Position();
        if (!tokenizer.Next(token)) break;
        if (token.empty()) continue;
        const std::string name = m_tagEnabled ? GetTagName(token) : std::string();
        if (at.firstText == std::string::npos && GetTagName(token).empty()) at.firstText = tokenStart;
        const bool closesRuby = name == "/ruby";
        lastIsText = tokenizer.AtEnd() && !closesRuby && !(token == kLineFeed && !state.inRuby);
        if (lastIsText) {
            before.offset = tokenStart;
            before.runs = m_runs.size();
            before.accumulator = at.accumulator;
            before.lineWidth = at.lineWidth;
            before.atLineStart = at.atLineStart;
            rubyBaseBefore = state.rubyBase.size();
            positionChangedBefore = state.positionChanged;
        }
        if (!name.empty() && ProcessTextTag(name, token, state)) {
            lastIsText = false;
            continue;
        }
        if (state.positionChanged && !at.atLineStart && token[0] != '\n') {
            AddRun(kLineFeed, std::string(), state, at.accumulator);
            at.atLineStart = true;
            at.lineWidth = 0;
        }
        state.positionChanged = false;
        if (state.inRuby && !closesRuby) {
            state.rubyBase += token;
            continue;
        }
        if (closesRuby) {
            if (!state.rubyBase.empty()) at.atLineStart = EndsWithLineFeed(state.rubyBase);
            AddRun(state.rubyBase, state.rubyText, state, at.accumulator);
            state.rubyBase.clear();
            state.rubyText.clear();
            state.inRuby = false;
            continue;
        }
        CTextLineSprite& run = AddRun(token, std::string(), state, at.accumulator);
        at.atLineStart = EndsWithLineFeed(token);
        if (at.atLineStart) {
            at.lineWidth = 0;
            continue;
        }
        if (m_wrapSize <= 0) continue;
        at.lineWidth += run.MeasureRunWidth();
        if (at.lineWidth <= m_wrapSize) continue;
        std::unique_ptr<CTextLineSprite> taken = std::move(m_runs.back());
        m_runs.pop_back();
        AddRun(kLineFeed, std::string(), state, at.accumulator);
        at.lineWidth = 0;
        if (at.hanging) at.lineWidth = AddRun(kSpace, std::string(), state, at.accumulator).MeasureRunWidth();
        if (taken->GetText() != kSpace) {
            at.lineWidth += taken->MeasureRunWidth();
            m_runs.push_back(std::move(taken));
        }
    }
    m_growing.reset();
    if (m_layoutRefused) return;
    if (lastIsText) {
        at.offset = before.offset;
        at.runs = before.runs;
        at.accumulator = before.accumulator;
        at.lineWidth = before.lineWidth;
        at.atLineStart = before.atLineStart;
        state.rubyBase.resize(rubyBaseBefore);
        state.positionChanged = positionChangedBefore;
    } else {
        at.offset = m_text.size();
        at.runs = m_runs.size();
    }
    // A hanging indent is known once a token before the place is text, or
    // the token there is text that nothing appended can make a tag: its
    // first character stays (a line of one long word wraps too).
    const bool hangingKnown =
        at.firstText < at.offset || (at.firstText == at.offset && lastIsText && m_text[at.offset] != '$');
    if (tokenizer.FirstUnclosedOpener() < at.offset - base || (m_wrapSize > 0 && !hangingKnown)) return;
    for (size_t i = runsBefore; i < at.runs; ++i) at.charge = SaturatingSum(at.charge, m_runs[i]->GetCharge());
    m_resume = std::make_unique<SLayoutResume>(std::move(at));
}

void CTextSprite::MeasureText(int32_t& width, int32_t& height) const {
    int64_t W = 0, H = 0, lineWidth = 0, lineHeight = 0;
    bool atLineStart = true;
    for (const std::unique_ptr<CTextLineSprite>& run : m_runs) {
        if (!run->IsLineBreak()) {
            if (!atLineStart) lineWidth += run->GetDecoration().charSpace;
            lineWidth += run->MeasureRunWidth();
            lineHeight = std::max<int64_t>(lineHeight, run->MeasureRunHeight());
            atLineStart = false;
        } else {
            if (atLineStart) lineHeight = std::max<int64_t>(lineHeight, run->MeasureRunHeight());
            H += run->GetDecoration().lineSpace + lineHeight;
            lineWidth = 0;
            lineHeight = 0;
            atLineStart = true;
        }
        W = std::max(W, lineWidth);
    }
    if (lineHeight > 0)
        H += lineHeight;
    else if (!m_runs.empty() && m_runs.back()->IsLineBreak())
        H += m_runs.back()->MeasureRunHeight();
    width = SaturateToInt32(W);
    height = SaturateToInt32(H);
}

int32_t CTextSprite::MeasureLineWidth(size_t from) const {
    int64_t sum = 0;
    for (size_t i = from; i < m_runs.size() && !m_runs[i]->IsLineBreak(); ++i) {
        if (sum != 0) sum += m_runs[i]->GetDecoration().charSpace;
        sum += m_runs[i]->MeasureRunWidth();
    }
    return SaturateToInt32(sum);
}

int32_t CTextSprite::MeasureLineHeight(size_t from) const {
    int32_t height = 0;
    for (size_t i = from; i < m_runs.size(); ++i) {
        height = std::max(height, m_runs[i]->MeasureRunHeight());
        if (m_runs[i]->IsLineBreak()) break;
    }
    return height;
}

void CTextSprite::DistributeHighlights() {
    int64_t k = 0;
    for (const std::unique_ptr<CTextLineSprite>& run : m_runs) {
        if (run->IsLineBreak()) continue;
        const int64_t n = run->GetCharCount();
        run->ClearHighlights();
        for (const CTextHighlightModel& range : m_highlights) {
            const int64_t s = range.start;
            const int64_t e = s + range.count - 1;
            if (!((s <= k && k <= e) || (s <= k + n && k + n <= e) || (k <= s && e <= k + n))) continue;
            const int64_t start = std::max(s, k) - k;
            const int64_t endExclusive = std::min(k + n, e + 1) - k;
            CTextHighlightModel local;
            local.start = SaturateToInt32(start);
            local.count = SaturateToInt32(endExclusive - start);
            local.end = SaturateToInt32(endExclusive - 1);
            local.red = range.red;
            local.green = range.green;
            local.blue = range.blue;
            run->AddHighlight(local);
        }
        k += n;
    }
}

// ---- records

void CTextSprite::StartLoad(bool suspended) {
    m_textureSuspended = suspended;
    ClearRuns();
}

bool CTextSprite::AnyRunChargeRefused() const {
    return std::any_of(m_runs.begin(), m_runs.end(),
                       [](const std::unique_ptr<CTextLineSprite>& run) { return run->IsChargeRefused(); });
}

int64_t CTextSprite::HighlightCharge() const {
    if (m_highlights.empty()) return 0;
    // A spacing this wide already passes any limit.
    constexpr int64_t kWidestSpacing = int64_t{1} << 20;
    int64_t width = 0, height = 0;
    for (const std::unique_ptr<CTextLineSprite>& run : m_runs) {
        const int64_t cell = TextChargeCell(run->GetDecoration().property);
        width = std::max(width, cell + std::clamp<int64_t>(run->GetDecoration().charSpace, 0, kWidestSpacing));
        height = std::max({height, cell, int64_t(run->MeasureRunHeight())});
    }
    // The characters the ranges cover together, each once.
    const int64_t characters = CountCharacters(m_text);
    std::vector<std::pair<int64_t, int64_t>> spans;
    spans.reserve(m_highlights.size());
    for (const CTextHighlightModel& h : m_highlights) {
        const int64_t first = std::max<int64_t>(h.start, 0);
        const int64_t last = std::min<int64_t>(int64_t(h.start) + h.count, characters);
        if (first < last) spans.emplace_back(first, last);
    }
    std::sort(spans.begin(), spans.end());
    int64_t covered = 0, reached = 0;
    for (const auto& [first, last] : spans) {
        covered += std::max<int64_t>(last - std::max(first, reached), 0);
        reached = std::max(reached, last);
    }
    return SaturatingCharge(covered, SaturatingCharge(kTextHighlightChargePerPixel * width, height));
}

bool CTextSprite::Save(fileimage::CFileImageMaker& maker) {
    // The writer counts what loading the record will charge.
    if (IsStateCharging()) {
        int64_t charge = HighlightCharge();
        for (const std::unique_ptr<CTextLineSprite>& run : m_runs)
            charge = SaturatingSum(charge, run->GetCharge());
        (void)ChargeState(charge);
    }
    m_decoration.Save(maker);
    m_rubyDecoration.Save(maker);
    maker.WriteBool(m_showNewline);
    maker.WriteInt32(m_clock);
    maker.WriteInt32(m_charTime);
    maker.WriteUInt8(m_position);
    maker.WriteInt32(m_area.pos.x);
    maker.WriteInt32(m_area.pos.y);
    maker.WriteInt32(m_area.size.width);
    maker.WriteInt32(m_area.size.height);
    maker.WriteInt32(int32_t(m_highlights.size()));
    for (const CTextHighlightModel& h : m_highlights) {
        maker.WriteInt32(h.start);
        maker.WriteInt32(h.count);
        maker.WriteInt32(h.red);
        maker.WriteInt32(h.green);
        maker.WriteInt32(h.blue);
    }
    maker.WriteString(m_text);
    maker.WriteBool(m_tagEnabled);
    maker.WriteBool(m_dashJoin);
    maker.WriteInt32(m_wrapSize);
    return true;
}

bool CTextSprite::Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, bool suspended) {
    StartLoad(suspended);
    if (!m_decoration.Load(reader) || !m_rubyDecoration.Load(reader)) return false;
    bool showNewline = false;
    if (!reader.ReadBool(showNewline)) return false;
    if (showNewline != m_showNewline) {
        m_showNewline = showNewline;
        Relayout();
    }
    if (!reader.ReadInt32(m_clock) || !reader.ReadInt32(m_charTime)) return false;
    if (dataVersion < kBytePositionVersion) {
        int32_t position = 0;
        if (!reader.ReadInt32(position)) return false;
        m_position = uint8_t(position);
    } else if (!reader.ReadUInt8(m_position)) {
        return false;
    }
    int32_t x = 0, y = 0, w = 0, h = 0, count = 0;
    if (!reader.ReadInt32(x) || !reader.ReadInt32(y) || !reader.ReadInt32(w) || !reader.ReadInt32(h) ||
        !reader.ReadInt32(count))
        return false;
    m_highlights.clear();
    if (count > kMaxTextHighlights) {
        WriteLogString(common::Format("text sprite record: %d highlights refused (at most %d)", count,
                                      kMaxTextHighlights));
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t start = 0, length = 0, r = 0, g = 0, b = 0;
        if (!reader.ReadInt32(start) || !reader.ReadInt32(length) || !reader.ReadInt32(r) || !reader.ReadInt32(g) ||
            !reader.ReadInt32(b))
            return false;
        AddHighlight(start, length, r, g, b);
    }
    if (!reader.ReadString(m_text) || !reader.ReadBool(m_tagEnabled) || !reader.ReadBool(m_dashJoin)) return false;
    m_wrapSize = 0;
    if (dataVersion >= kWrapSizeVersion && !reader.ReadInt32(m_wrapSize)) return false;
    SetSurfaceArea(x, y, w, h);
    // A GUI state load charges the characters as they are built, and the
    // highlights before any cell is drawn.
    Relayout();
    if (AnyRunChargeRefused() || !ChargeState(HighlightCharge())) {
        WriteLogString(common::Format("text sprite record: %d characters refused: drawing them passes what the "
                                      "image may make",
                                      CountCharacters(m_text)));
        ClearRuns();
        return false;
    }
    MarkChanged();
    return true;
}

bool CTextSprite::DumpText(const std::string& prefix, std::string& out) {
    const SDumpWriter writer{&prefix, &out};
    writer.WriteLine(TextSpriteLine(ETextSpriteText::ShowNewlineKey) + common::Format(" = %d", m_showNewline ? 1 : 0));
    writer.WriteLine(TextSpriteLine(ETextSpriteText::CharTimeKey) + common::Format(" = %d", m_charTime));
    writer.WriteLine(TextSpriteLine(ETextSpriteText::TextPositionKey) + common::Format(" = %d", int32_t(m_position)));
    writer.WriteLine(TextSpriteLine(ETextSpriteText::SurfaceAreaKey) + common::Format(" = [%d, %d, %d, %d]", m_area.pos.x,
                                                                            m_area.pos.y, m_area.size.width,
                                                                            m_area.size.height));
    writer.WriteLine(TextSpriteLine(ETextSpriteText::TextKey) + " = \"" + EscapeDumpText(m_text) + "\"");
    writer.WriteLine(TextSpriteLine(ETextSpriteText::TagEnabledKey) + common::Format(" = %d", m_tagEnabled ? 1 : 0));
    writer.WriteLine(TextSpriteLine(ETextSpriteText::DashJoinKey) + common::Format(" = %d", m_dashJoin ? 1 : 0));
    writer.WriteLine(TextSpriteLine(ETextSpriteText::WrapSizeKey) + common::Format(" = %d", m_wrapSize));
    writer.WriteLine(TextSpriteLine(ETextSpriteText::HighlightKey));
    const std::string inner = prefix + "*\t";
    const std::string innermost = inner + "*\t";
    const SDumpWriter element{&inner, &out};
    const SDumpWriter field{&innermost, &out};
    for (size_t i = 0; i < m_highlights.size(); ++i) {
        const CTextHighlightModel& h = m_highlights[i];
        element.WriteLine(common::Format(TextSpriteLine(ETextSpriteText::HighlightElement), int32_t(i)));
        field.WriteLine(TextSpriteLine(ETextSpriteText::HighlightStartKey) + common::Format(" = %d", h.start));
        field.WriteLine(TextSpriteLine(ETextSpriteText::HighlightCountKey) + common::Format(" = %d", h.count));
        field.WriteLine(TextSpriteLine(ETextSpriteText::HighlightColorKey) +
                        common::Format(" = [%d, %d, %d]", h.red, h.green, h.blue));
    }
    writer.WriteLine(TextSpriteLine(ETextSpriteText::TextDecorationKey));
    m_decoration.DumpText(inner, out);
    writer.WriteLine(TextSpriteLine(ETextSpriteText::RubyDecorationKey));
    m_rubyDecoration.DumpText(inner, out);
    return true;
}

bool CTextSprite::LoadEX(int32_t, const common::CEXTreeReader& tree, bool suspended) {
    StartLoad(suspended);
    const common::CEXArrayReader area(tree.GetArray(TextSpriteKey(ETextSpriteText::SurfaceAreaKey)));
    SetSurfaceArea(area.GetInt(0, 0), area.GetInt(1, 0), area.GetInt(2, 0), area.GetInt(3, 0));
    const bool showNewline = tree.GetInt(TextSpriteKey(ETextSpriteText::ShowNewlineKey), 0) == 1;
    m_charTime = tree.GetInt(TextSpriteKey(ETextSpriteText::CharTimeKey), 0);
    m_position = uint8_t(tree.GetInt(TextSpriteKey(ETextSpriteText::TextPositionKey), 0));
    m_text = tree.GetString(TextSpriteKey(ETextSpriteText::TextKey), std::string());
    m_showNewline = showNewline;
    m_tagEnabled = tree.GetInt(TextSpriteKey(ETextSpriteText::TagEnabledKey), 0) == 1;
    m_dashJoin = tree.GetInt(TextSpriteKey(ETextSpriteText::DashJoinKey), 0) == 1;
    m_wrapSize = tree.GetInt(TextSpriteKey(ETextSpriteText::WrapSizeKey), 0);
    m_highlights.clear();
    const common::CEXTreeReader ranges(tree.Find(TextSpriteKey(ETextSpriteText::HighlightKey)));
    const int32_t rangeCount = ranges.Get() ? ranges.Get()->GetTreeCount() : 0;
    for (int32_t i = 0; i < rangeCount; ++i) {
        const common::CEXTreeReader range(ranges.Find(ranges.GetTreeName(i).c_str()));
        const common::CEXArrayReader color(range.GetArray(TextSpriteKey(ETextSpriteText::HighlightColorKey)));
        if (!AddHighlight(range.GetInt(TextSpriteKey(ETextSpriteText::HighlightStartKey), 0),
                          range.GetInt(TextSpriteKey(ETextSpriteText::HighlightCountKey), 0), color.GetInt(0, 0),
                          color.GetInt(1, 0), color.GetInt(2, 0)))
            break;
    }
    m_decoration.LoadEX(common::CEXTreeReader(tree.Find(TextSpriteKey(ETextSpriteText::TextDecorationKey))));
    m_rubyDecoration.LoadEX(common::CEXTreeReader(tree.Find(TextSpriteKey(ETextSpriteText::RubyDecorationKey))));
    // A script's build of a template charges the characters as they are
    // built and the highlights before any cell is drawn, as a GUI state
    // load charges a text record.
    Relayout();
    if (IsTemplateBuildCharging() && (AnyRunChargeRefused() || !ChargeState(HighlightCharge()))) {
        WriteLogString(common::Format("text sprite data: %d characters refused: drawing them passes what the "
                                      "template may make",
                                      CountCharacters(m_text)));
        ClearRuns();
        return false;
    }
    MarkChanged();
    return true;
}

}  // namespace partsengine
