// What the parts engine needs of surface construction, which lives in the
// construction module above this one: the engine owns the one service (its
// worker and result cache) for the life of the engine, hands it to every part
// through the parts context and asks it whether builds are pending. The
// construction module registers its maker at start; without one the engine
// builds a stand-in of its own that has nothing pending.
#pragma once

#include <memory>

#include "foundation/interface.h"
#include "foundation/surface.h"

namespace partsengine {

// The step list lives with the construction sprite's record, above this
// module.
class CConstructionProcessList;

class IConstructionService {
public:
    virtual ~IConstructionService() = default;

    // Builds the list on the calling thread, or hands back the cached surface
    // of an equal list; null for an empty list. failed tells whether a step
    // failed (the surface then holds what the steps before it drew).
    virtual common::CInterfacePtr<ISurface> ExecuteConstruction(const CConstructionProcessList& steps,
                                                                bool& failed) = 0;
    // A surface that the worker builds from a copy of the list and that reads
    // as empty until then; null when the worker cannot run.
    virtual common::CInterfacePtr<ISurface> CreateConstructionThreadSurface(const CConstructionProcessList& steps) = 0;
    // True while a build is queued or running on the worker.
    virtual bool IsBusy() const = 0;
};

using ConstructionServiceMaker = std::unique_ptr<IConstructionService> (*)();

// The registered maker, null until the construction module has registered.
// Written at start before the engine exists; read when the engine is built.
inline ConstructionServiceMaker& ConstructionServiceMakerSlot() {
    static ConstructionServiceMaker maker = nullptr;
    return maker;
}

inline void SetConstructionServiceMaker(ConstructionServiceMaker maker) { ConstructionServiceMakerSlot() = maker; }

inline ConstructionServiceMaker GetConstructionServiceMaker() { return ConstructionServiceMakerSlot(); }

}  // namespace partsengine
