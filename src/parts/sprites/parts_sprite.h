// The interface of the sprite kinds 19 to 30, the pictures a part shows in
// each of its states. The part object creates, replaces and drives sprites
// only through it and their kind number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace common {
class CEXTreeReader;
}
namespace dalvet {
class CSprite;
}
namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

struct SDrawState;

inline constexpr int32_t kCGSpriteKind = 19;
inline constexpr int32_t kFirstSpriteKind = 19;
inline constexpr int32_t kLastSpriteKind = 30;
inline constexpr int32_t kFlatSpriteKind = 28;

// Counted like the runtime's interfaces (AddRef and Release first), through
// common::SuicideRefCounter<CSprite>; a new sprite has the count 1.
class CSprite {
public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual int32_t GetKind() = 0;
    // Set by every change of content or surface area, and in a new sprite.
    virtual bool IsDirty() = 0;
    virtual void ClearDirty() = 0;
    // Hands the 2D sprites to the frame's draw list when they have something
    // to show.
    virtual void Update() = 0;
    // Places the 2D sprites by the state, which is the caller's copy of the
    // component's: the sprite may change it.
    virtual void Draw(SDrawState& state) = 0;
    virtual void SetMipmap(bool on) = 0;
    virtual bool HasSprite() = 0;
    virtual bool HitTest(int32_t x, int32_t y, const SDrawState& state, bool pixelTest) = 0;
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual float GetScaleX() = 0;
    virtual float GetScaleY() = 0;
    // No texture is built for the 2D sprites, those made later included,
    // until ResumeTexture.
    virtual void SuspendTexture() = 0;
    virtual void ResumeTexture() = 0;
    virtual void Advance(int32_t milliseconds) = 0;
    // Whether it shows the same until something is written to it: kinds
    // that play, reveal or build on their own answer false.
    virtual bool IsSteady() { return false; }
    // The state of this sprite has become the shown one.
    virtual void Restart() = 0;
    virtual bool Save(fileimage::CFileImageMaker& maker) = 0;
    // Suspends or resumes the textures first, then reads the kind's record.
    virtual bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, bool suspended) = 0;
    // Lines of key, " = " and value, each after the prefix and ending in CR LF.
    virtual bool DumpText(const std::string& prefix, std::string& out) = 0;
    virtual bool LoadEX(int32_t componentVersion, const common::CEXTreeReader& tree, bool suspended) = 0;
    // A kind without a 2D sprite may append a null entry; callers skip nulls.
    virtual void CollectSprites(std::vector<dalvet::CSprite*>& list) = 0;

protected:
    virtual ~CSprite() = default;
};

}  // namespace partsengine
