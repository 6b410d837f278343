// The record every component and part object of an engine is made with: the
// engine's flat files and its construction service, and the address that
// tells flat sprites which engine their parts belong to.
#pragma once

#include <cstdint>
#include <string>

namespace partsengine {

class IConstructionService;
class IFlatFileService;

// Has no data: only its address matters.
class CPartsResource {};

struct SPartsContext {
    CPartsResource* partsResource = nullptr;
    IFlatFileService* flatFiles = nullptr;
    IConstructionService* construction = nullptr;

    // The size of the flat of that name as a part; both left as they are
    // when there is none.
    void GetFlatSize(const std::string& name, int32_t& width, int32_t& height) const;
};

}  // namespace partsengine
