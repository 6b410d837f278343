/*
 * Copies a resource's bytes into the caller's vector; the numbered overload turns its id into a
 * name and ends in the text one.
 */
#include "foundation/win32only/resource.h"

#include "platform/services/resources.h"

namespace win32only {

bool LoadResourceData(const void*, const std::string& name, const std::string& type, std::vector<uint8_t>& out) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!platform::services::FindResource(type, name, data, size) || size == 0 || !data) return false;
    // Replaces whatever out held, so no bytes of an earlier, longer resource remain.
    out.assign(data, data + size);
    return true;
}

bool LoadResourceData(const void* module, uint32_t id, const std::string& type, std::vector<uint8_t>& out) {
    return LoadResourceData(module, platform::services::ResourceNumber(id), type, out);
}

}  // namespace win32only
