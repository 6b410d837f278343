// How the part object makes a sprite of a kind: a table of creators by kind
// number. This module fills it with its own kinds (the CG sprite and the two
// detection sprites) and, for the kinds whose modules have not registered
// yet, with stand-ins that answer their kind, show nothing, hit nothing and
// refuse to be saved, read or dumped, so that a part holding one fails to
// save cleanly instead of writing a record that later code could not read. The flat module, which sits above this one,
// registers kind 28 at engine start through the flat sprite factory.
#pragma once

#include <cstdint>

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

protected:
    ~IFlatSpriteControl() = default;
};

}  // namespace partsengine
