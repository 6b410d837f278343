/*
 * Answers how big a flat is as a part, through the context's flat file service.
 */
#include "parts/core/parts_context.h"

#include "parts/core/flat_file_service.h"

namespace partsengine {

void SPartsContext::GetFlatSize(const std::string& name, int32_t& width, int32_t& height) const {
    if (flatFiles) (void)flatFiles->GetFlatPartSize(name, width, height);
}

}  // namespace partsengine
