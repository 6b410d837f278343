// Writes the message list record of a GUI state image at any data version
// the engine reads (34 on): below 41 a message has no second user value,
// below 39 a parameter's kind is four bytes. For tests and fuzz seeds.
#pragma once

#include <cstdint>
#include <vector>

#include "parts/core/gui_message_list.h"

namespace partstools {

std::vector<uint8_t> MessageListRecord(const std::vector<partsengine::CGUIMessage>& messages, int32_t version);

}  // namespace partstools
