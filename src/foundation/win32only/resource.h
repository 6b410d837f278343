// Copying a resource compiled into the program (platform/services/resources.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace win32only {

// The bytes of the resource of the name ("#131" or a text) and type, copied
// into out. Every resource belongs to the program itself, so any module
// handle (null included) names it. False, out untouched, when there is no
// such resource or it is empty.
bool LoadResourceData(const void* module, const std::string& name, const std::string& type, std::vector<uint8_t>& out);
// The same for a numbered resource.
bool LoadResourceData(const void* module, uint32_t id, const std::string& type, std::vector<uint8_t>& out);

}  // namespace win32only
