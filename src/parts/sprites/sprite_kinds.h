// How the part object makes a sprite of a kind: a table of creators by kind
// number. This module fills it with its own kinds (the CG sprite and the two
// detection sprites) and, for the kinds whose modules have not registered
// yet, with stand-ins that answer their kind, show nothing, hit nothing and
// refuse to be saved, read or dumped, so that a part holding one fails to
// save cleanly instead of writing a record that later code could not read. The flat module, which sits above this one,
// registers kind 28 at engine start through the flat sprite factory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "parts/sprites/parts_sprite.h"

namespace partsengine {

class CLLParts;
struct SPartsContext;

// What a creator is given: the part object the sprite is for (its
// component's number, component and parts context come with it).
using SpriteCreator = CSprite* (*)(CLLParts& parts);

// Kinds 19 to 30; other kinds are ignored. Main thread, at start.
void RegisterSpriteKind(int32_t kind, SpriteCreator creator);
// Every kind back to this module's own creators.
void ResetSpriteKinds();
// A new sprite (count 1) of the kind; a CG sprite for any kind outside
// 19..30.
CSprite* CreateSpriteOfKind(int32_t kind, CLLParts& parts);

// The flat module's maker of kind-28 sprites.
class IFlatSpriteFactory {
public:
    // A new flat sprite (count 1) for the part object, with the parts
    // context's resource and flat file manager.
    virtual CSprite* CreateFlatSprite(CLLParts& parts, SPartsContext* context) = 0;

protected:
    ~IFlatSpriteFactory() = default;
};

// Null returns kind 28 to its stand-in. The factory outlives its use.
void SetFlatSpriteFactory(IFlatSpriteFactory* factory);

// What the parts view asks of a kind-28 sprite; the flat sprite implements
// it beside CSprite, and its accessors join it with the flat module.
class IFlatSpriteControl {
public:
    // An asynchronous flat load is queued or running.
    virtual bool IsLoadPending() = 0;

    // Loads at once; the name shown gives true and changes nothing, the
    // empty name clears, a missing flat logs and keeps what plays.
    virtual bool LoadFlat(const std::string& name) = 0;
    // Loads on the flat worker; the next frame after the load takes it over
    // when its name is still the latest asked for.
    virtual bool LoadFlatAsync(const std::string& name) = 0;
    virtual std::string GetFlatName() = 0;
    // Ignored unless all four are 0 or more.
    virtual void SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void GetSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height) = 0;
    virtual void SetStartSeek(int32_t frame) = 0;
    virtual int32_t GetStartSeek() = 0;
    // The multiplier of the play clock.
    virtual void SetRate(float rate) = 0;
    virtual float GetRate() = 0;
    // Pairs switch the pictures (sounds) of that name of the flat shown.
    virtual void AddCGNamePair(const std::string& name, const std::string& replacement) = 0;
    virtual std::string FindCGReplacement(const std::string& name) = 0;
    virtual void RemoveCGNamePair(const std::string& name) = 0;
    virtual void ClearCGNamePairs() = 0;
    virtual void AddSoundNamePair(const std::string& name, const std::string& replacement) = 0;
    virtual std::string FindSoundReplacement(const std::string& name) = 0;
    virtual void RemoveSoundNamePair(const std::string& name) = 0;
    virtual void ClearSoundNamePairs() = 0;
    virtual std::string GetInfoText() = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual bool IsPaused() = 0;
    virtual bool SeekFrame(int32_t frame) = 0;
    // The frame of the flat's script key of that name; false when none.
    virtual bool SeekToNamedKey(const std::string& name) = 0;
    // That frame itself: -1 when the flat has no such key, 0 without a flat.
    virtual int32_t GetNamedKeyFrame(const std::string& name) = 0;
    virtual bool SeekToEnd() = 0;
    virtual int32_t GetFrame() = 0;
    virtual int32_t GetEndFrame() = 0;
    virtual bool IsAtEnd() = 0;
    virtual void RestartFlat() = 0;
    // Layers of the main timeline by name.
    virtual void SetLayerEnabled(const std::string& name, bool enabled) = 0;
    virtual bool IsLayerEnabled(const std::string& name) = 0;
    // The flat's header values and name lists; 0 and empty without a flat.
    virtual int32_t GetFlatFps() = 0;
    virtual int32_t GetFlatViewWidth() = 0;
    virtual int32_t GetFlatViewHeight() = 0;
    virtual void GetCGNames(std::vector<std::string>& names) = 0;
    virtual void GetSoundNames(std::vector<std::string>& names) = 0;

protected:
    ~IFlatSpriteControl() = default;
};

}  // namespace partsengine
