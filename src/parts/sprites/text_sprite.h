// Sprite kind 21: a message text on a part. The text, with optional markup,
// is cut into runs laid out into lines (line feeds, forced breaks where the
// horizontal alignment changes, English word wrap with a hanging indent),
// each run aligned in its line, the whole clipped to a surface area that
// scrolls it, highlight ranges coloured behind their characters, and the
// characters revealed one after the other as the reveal clock runs.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "foundation/values.h"
#include "parts/core/frame_update.h"
#include "parts/sprites/parts_sprite.h"
#include "parts/sprites/text_decoration.h"
#include "parts/sprites/text_line_sprite.h"
#include "parts/sprites/text_markup.h"

namespace partsengine {

// Highlight ranges of one text sprite; a selection takes a few.
inline constexpr int32_t kMaxTextHighlights = 1024;

inline constexpr int32_t kTextSpriteKind = 21;


// The part of a width x height picture a surface area leaves visible: the
// whole without an area (width and height both below 1), else the area from
// its x and y raised to 0, cut at the picture's edges.
common::CRect ClipSurfaceArea(int32_t width, int32_t height, const common::CRect& area);

class CTextSprite final : public common::SuicideRefCounter<CSprite> {
public:
    CTextSprite();
    ~CTextSprite() override;

    int32_t GetKind() override { return kTextSpriteKind; }
    // Its text revealed in full, the clock no longer changes what it shows.
    bool IsSteady() override { return IsRevealFinished(); }
    bool IsDirty() override { return m_dirty; }
    void ClearDirty() override { m_dirty = false; }
    void Update() override;
    void Draw(SDrawState& state) override;
    void SetMipmap(bool on) override;
    bool HasSprite() override { return !m_runs.empty(); }
    bool HitTest(int32_t x, int32_t y, const SDrawState& state, bool pixelTest) override;
    // The extent, cut to the area's size when there is an area.
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    float GetScaleX() override { return 1.0f; }
    float GetScaleY() override { return 1.0f; }
    void SuspendTexture() override;
    void ResumeTexture() override;
    // The reveal clock runs by what it is given while the reveal lasts; a
    // negative time is ignored.
    void Advance(int32_t milliseconds) override;
    void Restart() override { m_clock = 0; }
    bool Save(fileimage::CFileImageMaker& maker) override;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, bool suspended) override;
    bool DumpText(const std::string& prefix, std::string& out) override;
    bool LoadEX(int32_t componentVersion, const common::CEXTreeReader& tree, bool suspended) override;
    void CollectSprites(std::vector<dalvet::CSprite*>& list) override;

    // ---- the text
    // Another text restarts the reveal clock.
    void SetText(const std::string& text);
    // Lays out again only from the last token of the text before it (see
    // SLayoutResume); what it shows is what the whole text laid out afresh
    // shows.
    void AppendText(const std::string& text);
    void Relayout();
    const std::string& GetText() const { return m_text; }
    void RemoveFirstLine();

    // A negative value is refused with false.
    bool SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height);
    const common::CRect& GetSurfaceArea() const { return m_area; }

    void SetTextProperty(const textsurface::CTextSurfaceProperty& property);
    void SetRubyTextProperty(const textsurface::CTextSurfaceProperty& property);
    // Components clamped to 0..255.
    void SetTextColor(int32_t r, int32_t g, int32_t b);
    void SetEdgeColor(int32_t r, int32_t g, int32_t b);
    const textsurface::CTextSurfaceProperty& GetTextProperty() const { return m_decoration.property; }
    const textsurface::CTextSurfaceProperty& GetRubyTextProperty() const { return m_rubyDecoration.property; }
    void SetCharSpace(int32_t value);
    void SetLineSpace(int32_t value);
    void SetRubyCharSpace(int32_t value);
    void SetRubyLineSpace(int32_t value);
    int32_t GetCharSpace() const { return m_decoration.charSpace; }
    int32_t GetLineSpace() const { return m_decoration.lineSpace; }
    int32_t GetRubyCharSpace() const { return m_rubyDecoration.charSpace; }
    void SetShowNewline(bool on);
    bool GetShowNewline() const { return m_showNewline; }
    void SetTextPosition(int32_t code);
    int32_t GetTextPosition() const { return m_position; }
    void SetTagEnabled(bool on);
    bool GetTagEnabled() const { return m_tagEnabled; }
    void SetWrapSize(int32_t size);
    // Whether runs of dashes are drawn as one joined line.
    void SetDashJoin(bool on);
    // Takes effect at the next layout.
    void SetCharTime(int32_t milliseconds);
    int32_t GetCharTime() const { return m_charTime; }
    // False past kMaxTextHighlights: every frame that lays the text out
    // again hands each range to each run.
    bool AddHighlight(int32_t start, int32_t count, int32_t r, int32_t g, int32_t b);
    void ClearHighlights();
    void FinishReveal();
    bool IsRevealFinished() const;

    // ---- what layout and drawing found
    // Width and height of the laid-out text.
    void MeasureText(int32_t& width, int32_t& height) const;
    const std::vector<std::unique_ptr<CTextLineSprite>>& Runs() const { return m_runs; }
    const std::vector<CTextHighlightModel>& Highlights() const { return m_highlights; }
    int32_t GetRevealClock() const { return m_clock; }

private:
    // What the characters were last placed from (defined with Draw).
    struct SPlacedFrom;
    // Where the last layout may be taken up again by an append (defined
    // with LayoutText).
    struct SLayoutResume;

    void ClearRuns();
    // Anything that moves, adds or recolours characters: the sprite is dirty
    // and the next Draw places every character again.
    void MarkChanged() {
        // Drawn differently: a layer standing still must update.
        MarkSpriteChanged();
        m_dirty = true;
        ForgetPlacement();
    }
    // The characters' sprites were made anew or fade differently: the next
    // Draw and SetMipmap reach every one of them.
    void ForgetPlacement() {
        m_placed = false;
        m_mipmapKnown = false;
        m_appendedFrom = kNothingAppended;
    }
    // Placed from these values, the reveal clock aside.
    bool IsPlacedAlike(const SDrawState& state) const;
    bool IsPlacedFrom(const SDrawState& state) const;
    // A frame whose only change is the reveal clock moved on.
    void PlaceReveal(const SDrawState& state);
    // A frame after an append that only grew the last run, where nothing
    // placed before moves: its new characters placed alone. False where a
    // whole placement is needed.
    bool PlaceAppended(const SDrawState& state);
    void KeepPlacedFrom(const SDrawState& state);
    STokenizeOptions TokenizeOptions() const;
    // Lays m_text out from where `from` stands, or from its start without it.
    void LayoutText(std::unique_ptr<SLayoutResume> from);
    // Lays out m_text (from where the last layout may be taken up, when
    // `resume` and it may), charged to a load under way or else to a bound
    // of its own.
    void LayoutCharged(bool resume = false);
    // The text replaced, laid out afresh.
    void ReplaceText(std::string text);
    CTextLineSprite& AddRun(const std::string& text, const std::string& ruby, const STextLayoutState& state,
                            int32_t& accumulator);
    int32_t MeasureLineWidth(size_t from) const;
    int32_t MeasureLineHeight(size_t from) const;
    void DistributeHighlights();
    // What the highlights cost at every layout (kTextHighlightChargePerPixel):
    // each character they cover a cell as wide as the widest run's cell and
    // spacing and as high as its highest.
    int64_t HighlightCharge() const;
    // Whether the last layout stopped at a run its load's charge refused.
    bool AnyRunChargeRefused() const;
    void StartLoad(bool suspended);
    void ChangeDecoration(CTextDecoration& decoration, const CTextDecoration& changed);

    CTextDecoration m_decoration;
    CTextDecoration m_rubyDecoration;
    std::vector<CTextHighlightModel> m_highlights;
    int32_t m_visibleWidth = 0;
    int32_t m_visibleHeight = 0;
    std::vector<std::unique_ptr<CTextLineSprite>> m_runs;
    common::CRect m_area;
    bool m_showNewline = false;
    int32_t m_clock = 0;
    int32_t m_charTime = 0;
    uint8_t m_position = 7;
    bool m_dirty = true;
    // The last layout stopped at a run a GUI state load's limit refused.
    bool m_layoutRefused = false;
    std::string m_text;
    bool m_tagEnabled = false;
    bool m_dashJoin = true;
    bool m_textureSuspended = false;
    int32_t m_wrapSize = 0;
    // A text of thousands of characters is drawn every frame: while neither
    // the text, its layout and highlights nor the draw state changed, the
    // characters already stand where Draw would put them.
    bool m_placed = false;
    std::unique_ptr<SPlacedFrom> m_placedFrom;
    // Every run before this one has ended its reveal (a run's reveal, once
    // over, starts again only with a new layout).
    size_t m_revealFrom = 0;
    // For each run, the earliest RevealStart of it and the runs after it
    // at the last whole placement: a frame's reveal stops where that
    // passes its clock (a wrapped line may put a run before one that
    // starts earlier).
    std::vector<int32_t> m_revealStarts;
    // Null where an append must lay the whole text out again.
    std::unique_ptr<SLayoutResume> m_resume;
    // While an append lays out again: the run of the text's last token
    // before it, which the first run laid out may grow from.
    std::unique_ptr<CTextLineSprite> m_growing;
    // Since the last placement an append grew the last run from this
    // character on, and changed nothing else.
    static constexpr size_t kNothingAppended = SIZE_MAX;
    size_t m_appendedFrom = kNothingAppended;
    bool m_mipmapKnown = false;
    bool m_mipmap = false;
};

}  // namespace partsengine
