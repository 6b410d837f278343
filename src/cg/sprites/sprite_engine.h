// The sprite engine: the process-wide object that turns the sprites handed
// to it each frame into the main view's picture. It is a draw plug-in of the
// graphics engine, counts frames per second, skips the preparation of nine
// frames in ten while frame skipping is in force, paces the main loop to 60
// frames a second on the runtime's clock, runs view transitions between the
// frame before and the current one, and renders the scene into a surface on
// request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "cg/sprites/draw_list.h"
#include "foundation/main_system.h"

namespace dalvet {

class CSpriteEngine;

// What the engine needs of the main window and the main system, handed in by
// the shell (which sits above this module): the graphics engine, the view
// size, whether the window is active, the view option the transitions take
// as their tag, the main clock and the sleep that waits on it.
struct SSpriteEngineHost {
    std::function<IGraphEngine*()> graphEngine;
    std::function<common::CSize()> viewSize;
    std::function<bool()> isActive;
    std::function<int32_t()> viewOption;
    ITimer* timer = nullptr;
    // Whole milliseconds on the runtime's clock; thread::Sleep when empty.
    std::function<void(uint32_t)> sleep;
};

class CFPS {
public:
    virtual ~CFPS() = default;
    // The timer's count, or the process clock made monotonic.
    uint32_t GetTime();
    // One frame; the rate is recomputed once a second has passed.
    void Count();
    void Start(ITimer* timer);

    int32_t frames = 0;
    uint32_t windowStart = 0;
    float framesPerSecond = 0.0f;
    ITimer* timer = nullptr;

private:
    uint32_t m_lastClock = 0;
};

class CFrameSkipper {
public:
    static constexpr float kFrameMilliseconds = 16.666666f;

    virtual ~CFrameSkipper() = default;
    // Sleeps out the rest of the frame; true when it slept. Nothing while
    // the engine's pacing is off or frame skipping is in force.
    bool Wait(const CSpriteEngine& engine);
    bool Wait(bool pacing, bool skipping);
    // Timing starts again from now.
    void Restart();
    // The timer's count; without a timer the process clock's.
    uint32_t Now() const;
    // On the runtime's clock, through sleep when it is set.
    void Sleep(uint32_t milliseconds) const;

    ITimer* timer = nullptr;
    uint32_t referenceTime = 0;
    float carry = 0.0f;
    std::function<void(uint32_t)> sleep;
};

// What follows every drawn frame, the one pacing path of the runtime: 50 ms
// while the window is inactive and the setting asks for it, then the pacer's
// wait, or 1 ms when the frame came late. The sprite engine paces through
// it, and so does a main view that runs without the engine, with a pacer of
// its own.
void PaceFrame(CFrameSkipper& pacer, bool sleepInactive, bool pacing, bool skipping);

class CGraphPlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    explicit CGraphPlugin(CSpriteEngine* engine) : m_engine(engine) {}
    ~CGraphPlugin() override;

    bool Attach();
    bool Prepare() override { return true; }
    bool Draw() override;
    bool Detach() override;
    bool RequiresDrawing() override { return true; }

    IGraphEngine* BackEnd() const { return m_backEnd.Get(); }

private:
    CSpriteEngine* m_engine;
    common::CInterfacePtr<IGraphEngine> m_backEnd;
};

class CSpriteEngine : private ISpriteHolder {
public:
    static constexpr int32_t kSkipInterval = 10;

    CSpriteEngine() = default;
    ~CSpriteEngine() override;
    CSpriteEngine(const CSpriteEngine&) = delete;
    CSpriteEngine& operator=(const CSpriteEngine&) = delete;

    bool Init(SSpriteEngineHost host);
    bool CreateGraphPlugin();
    // The lists alone, without a device: what is handed to the frame is
    // kept but never drawn (the parts call fuzz target checks its frames so).
    void InitListsOnly() { m_renderer = std::make_unique<CSpriteRenderer>(); }
    void CountFrame() { m_fps.Count(); }
    bool PrepareFrame();
    bool UpdateFrame();
    bool BeginTransition(int32_t effect);
    bool UpdateTransition(float rate);
    bool EndTransition();
    bool SetKeepSnapshot(bool on);
    bool CaptureScreen(ISurface* target);
    void DrawSprite(const std::shared_ptr<CSprite>& sprite);
    // Empties the current frame's draw list.
    void ClearDrawList();
    // Moves the current list's sprites from the index on to the vector.
    void TakeDrawList(size_t first, std::vector<std::shared_ptr<CSprite>>& out);
    void DetachAllPlugins();
    // After the main window has presented: 50 ms while inactive when asked,
    // then the frame pacing, or 1 ms when the frame was late.
    void PaceAfterPresent();
    void SetPacing(bool on);

    bool IsSkipping() const { return skipEnabled && skipRequested && !skipSuppressed; }
    // The places and waiting copies the snapshot's copies have looked at
    // since the engine was made: the count of their work a test holds.
    uint64_t SnapshotPlaceVisits() const { return m_placeVisits; }
    CSpriteRenderer* Renderer() const { return m_renderer.get(); }
    CGraphPlugin* Plugin() const { return static_cast<CGraphPlugin*>(m_plugin.Get()); }
    CFPS& FrameCounter() { return m_fps; }
    CFrameSkipper& Pacer() { return m_pacer; }
    common::CSize ViewSize() const;
    const SSpriteEngineHost& Host() const { return m_host; }

    common::CPoint origin;
    uint8_t keepSnapshot = 1;
    uint8_t sleepWhenInactive = 0;
    uint8_t pacing = 1;
    uint8_t skipEnabled = 0;
    uint8_t skipRequested = 1;
    uint8_t skipSuppressed = 0;
    int32_t skipCounter = 0;
    uint8_t transitionBegun = 0;
    float lastTransitionRate = 0.0f;

private:
    friend class CGraphPlugin;
    common::CRect ListRect() const;
    // The snapshot is the frame just made: its sprites are held where they
    // are, in the current list, until the list is let go or a transition
    // draws them (ParkSnapshot); a held sprite is copied only when its look
    // is about to change.
    void TakeSnapshot();
    // The held sprites move (or are copied) to the snapshot's own list,
    // with the copies made meanwhile in their places.
    void ParkSnapshot(bool move);
    void DropSnapshot();
    // The frame check: the held snapshot compared with the whole copies
    // taken with it; a transition draws the copies.
    void CheckSnapshot(bool drawCopies);
    void CopyBeforeChange(const CSprite& sprite, uint32_t place) override;
    // The sprites held that draw through the mask about to change take a
    // copy of it as it is (themselves copied first where still shared).
    void KeepMaskAsItIs(const CSprite& mask, std::shared_ptr<CSprite> copy);
    // What the snapshot shows at the place: a copy made meanwhile, else
    // the sprite held there.
    CSprite* SnapshotSpriteAt(uint32_t place) const;
    void LetGo() override;

    SSpriteEngineHost m_host;
    std::unique_ptr<CSpriteRenderer> m_renderer;
    common::CInterfacePtr<IGraphPlugin> m_plugin;
    CFPS m_fps;
    CFrameSkipper m_pacer;
    // Places of the held list, each with the sprite it is kept for, in the
    // order the holding met them. A change asks for the places of one
    // sprite, which a sorted copy made at the first question gives in that
    // order: a walk of them all for each change cost a frame the square of
    // its sprites drawn through one mask (an alpha clipper over a saved
    // state's parts), and the cube while the list was current.
    class CHeldPlaces {
    public:
        struct SPlace {
            const CSprite* sprite;
            uint32_t place;
        };
        void Add(const CSprite* sprite, uint32_t place) {
            m_inOrder.push_back({sprite, place});
            m_sorted.clear();
        }
        void Clear() {
            m_inOrder.clear();
            m_sorted.clear();
        }
        bool Empty() const { return m_inOrder.empty(); }
        const std::vector<SPlace>& InOrder() const { return m_inOrder; }
        // The places kept for the sprite, in place order.
        std::span<const SPlace> Of(const CSprite* sprite);

    private:
        std::vector<SPlace> m_inOrder;
        std::vector<SPlace> m_sorted;
    };

    void ClearStandIns();

    // The snapshot's sprites are the first m_heldCount of the current list
    // while m_heldInCurrent; the copies made meanwhile wait, with their
    // places, in m_standIns, the last one for a place found through
    // m_standInAt (its index there plus one, 0 for none).
    bool m_heldInCurrent = false;
    size_t m_heldCount = 0;
    std::vector<std::pair<uint32_t, std::shared_ptr<CSprite>>> m_standIns;
    std::vector<uint32_t> m_standInAt;
    // Places of the sprites held more than once, past their first, each
    // with its sprite.
    CHeldPlaces m_heldAgain;
    // Places of the sprites held that draw through a mask, each with its
    // mask: the mask is read at draw time, and is held too (at kMaskPlace
    // when the list does not hold it itself).
    static constexpr uint32_t kMaskPlace = UINT32_MAX;
    CHeldPlaces m_masked;
    // What the copies looked at: a place of those lists, a copy waiting.
    mutable uint64_t m_placeVisits = 0;
    // Sprites a copy replaced in the snapshot's list, let go at the next
    // snapshot: the one being changed may have no other holder.
    std::vector<std::shared_ptr<CSprite>> m_replaced;
    // While the frame check is on: a whole copy of every sprite held, and
    // the sprites as they were held (only named, never followed).
    std::vector<std::shared_ptr<CSprite>> m_checkCopies;
    std::vector<const CSprite*> m_checkHeld;
};

// The process-wide engine: made by the module factory step, started by the
// main system's module initialisation, deleted at teardown.
bool CreateSpriteEngine();
void DestroySpriteEngine();
CSpriteEngine* GetSpriteEngine();
bool InitSpriteEngine(SSpriteEngineHost host);
void DrawSprite(const std::shared_ptr<CSprite>& sprite);
// The draw list of the frame to come starts empty: the sprites of the frame
// before are let go.
void ClearDrawList();
// The length of the current frame's draw list, 0 without an engine.
size_t DrawListSize();
// Appends the current list's sprites from the index on to the vector, so
// that a caller can hand the same run over again in a later frame.
void CopyDrawList(size_t first, std::vector<std::shared_ptr<CSprite>>& out);
// The same run moved to the vector and taken off the list.
void TakeDrawList(size_t first, std::vector<std::shared_ptr<CSprite>>& out);
// DrawSprite of each, in order.
void DrawSprites(const std::vector<std::shared_ptr<CSprite>>& sprites);
void DrawSprites(const std::shared_ptr<CSprite>* sprites, size_t count);
void DetachAllPlugins();

// Writes the surface as a QNT file, atomically. The path is a relative one,
// taken from the game folder, that stays in the game folder or under the
// user-data root: absolute paths and ".." are refused.
bool SaveSurfaceQNT(const char* path, ISurface* surface);

}  // namespace dalvet
