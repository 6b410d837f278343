// What the parts engine needs of the flat file manager, which lives in the
// flat module above this one: the engine opens it at start, closes it at
// teardown, asks it whether loads are pending and asks it for a flat's size
// as a part. The flat module registers its maker at start; without one the
// engine builds a stand-in of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace partsengine {

class IFlatFileService {
public:
    virtual ~IFlatFileService() = default;

    virtual bool Open() = 0;
    virtual void Close() = 0;
    // True while an asynchronous flat load is queued or running.
    virtual bool IsBusy() const = 0;
    // Loads the flat of that name and gives its size as a part; false, with
    // the outputs untouched, when it cannot be loaded.
    virtual bool GetFlatPartSize(const std::string& name, int32_t& width, int32_t& height) = 0;
};

using FlatFileServiceMaker = std::unique_ptr<IFlatFileService> (*)();

// The registered maker, null until the flat module has registered. Written at
// start before the engine exists; read when the engine is built.
inline FlatFileServiceMaker& FlatFileServiceMakerSlot() {
    static FlatFileServiceMaker maker = nullptr;
    return maker;
}

inline void SetFlatFileServiceMaker(FlatFileServiceMaker maker) { FlatFileServiceMakerSlot() = maker; }

inline FlatFileServiceMaker GetFlatFileServiceMaker() { return FlatFileServiceMakerSlot(); }

}  // namespace partsengine
