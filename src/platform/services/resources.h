// Resources compiled into the program: byte arrays registered under a type
// and a name, standing in for the resources of a Windows executable.
//
// Names and types compare as Windows compares them: ASCII case ignored, and
// "#131" is the number 131. The bytes are the program's own and live as long
// as it runs; nothing is copied at registration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::services {

// The text form of a numbered name or type: "#131".
std::string ResourceNumber(uint32_t number);

// Registers the bytes under the type and name; false when that pair is
// already registered or either text is empty.
bool RegisterResource(std::string_view type, std::string_view name, const void* data, size_t size);

// The registered bytes of the type and name; false when there are none.
bool FindResource(std::string_view type, std::string_view name, const uint8_t*& data, size_t& size);

}  // namespace platform::services
