// The picture of a flat's picture layer (and, later, of a particle): one or
// more CGs, each in its own sprite surface, of which each drawn frame shows
// exactly one, chosen by the frame, the frames per picture and the loop mode.
// A single CG is the one-picture case; a stop motion's pictures are found by
// numbered names (walk.png, walk_01.png, walk_02.png, ...). A picture's
// pixels come from the sprite's CG replacement of its name when one is
// loaded, otherwise from the flat's own CG, through its atlas rectangle when
// it lies in an atlas.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "parts/flat/flat_data.h"

namespace dalvet {
class CSprite;
}

namespace partsengine {

class CFlatNamePairTable;
class CSpriteSurface;
struct SDrawState;

enum EFlatLoopMode : int32_t {
    kFlatLoopOnce = 0,
    kFlatLoopRepeat = 1,
    kFlatLoopBackAndForth = 2,
    kFlatLoopSingle = 3,
};

// The picture index for a frame counted from the picture's start. A negative
// frame counts as 0 and a mode outside 0..3 shows picture 0, so the index is
// always below the count (0 for no pictures).
int32_t ChooseFlatPicture(int32_t frame, int32_t framesPerPicture, int32_t loopMode, int32_t count);

class CFlatStopMotionInstance {
public:
    explicit CFlatStopMotionInstance(const CFlatNamePairTable* namePairs);
    ~CFlatStopMotionInstance();
    CFlatStopMotionInstance(const CFlatStopMotionInstance&) = delete;
    CFlatStopMotionInstance& operator=(const CFlatStopMotionInstance&) = delete;

    // Back to one picture mode without pictures; the suspension stays.
    void Reset();
    // Nothing for empty data. Mode 3 makes one picture of the name, even an
    // empty one; other modes with a positive frames-per-picture take the
    // name itself when it exists, then base_01.ext, base_02.ext, ... until
    // one is missing.
    void SetUp(int32_t framesPerPicture, int32_t loopMode, std::shared_ptr<const CFlatData> data,
               const std::string& name);
    CSpriteSurface* PictureAt(int32_t frame) const;
    // Shows the chosen picture placed by the state (through its atlas
    // rectangle) and hides the others.
    void Draw(int32_t frame, const SDrawState& state);
    void SetShown(bool shown);
    // The shown pictures with something to show go to the frame's draw list.
    void SubmitPictures();
    // The pictures of that name take the replacement now registered, or the
    // flat's own CG again.
    void ApplyCGNameReplacement(const std::string& name);
    void Suspend();
    void Resume();
    bool HitTest(int32_t x, int32_t y, bool pixelTest) const;
    void CollectSprites(std::vector<dalvet::CSprite*>& list) const;

    size_t GetPictureCount() const { return m_pictures.size(); }
    const std::string& GetPictureName(size_t i) const { return m_pictureNames[i]; }
    CSpriteSurface* GetPicture(size_t i) const { return m_pictures[i].get(); }
    int32_t GetShownFrame() const { return m_shownFrame; }
    int32_t GetFramesPerPicture() const { return m_framesPerPicture; }
    int32_t GetLoopMode() const { return m_loopMode; }

private:
    // The replacement's surface when one is loaded, else the flat's CG.
    ISurface* LoadPicture(const std::string& name, bool& fromFlat) const;
    // False for a loaded replacement, which is always drawn whole.
    bool GetArea(const std::string& name, SFlatRect& rect) const;
    void AddPicture(const std::string& name, ISurface* surface, bool fromFlat);

    std::shared_ptr<const CFlatData> m_data;
    const CFlatNamePairTable* m_namePairs;
    std::vector<std::unique_ptr<CSpriteSurface>> m_pictures;
    std::vector<std::string> m_pictureNames;
    // Parallel to the pictures: the atlas rectangle a picture is drawn through.
    std::vector<std::optional<SFlatRect>> m_areas;
    int32_t m_framesPerPicture = 1;
    int32_t m_shownFrame = 0;
    int32_t m_loopMode = kFlatLoopSingle;
    bool m_suspended = false;
};

}  // namespace partsengine
