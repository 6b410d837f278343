/*
 * Builds two samples as plain bytes: a debug file made from a small hand-filled description, and a
 * session whose frames lie one after another in a single vector.
 */
#include "tool_link_frames.h"

#include <string>

#include "platform/ipc/tool_socket.h"
#include "tools/debuginfo/debug_info_writer.h"

namespace fuzztoollink {

std::vector<uint8_t> SampleDebugFile() {
    debuginfotools::SDebugInfo info;
    debuginfotools::SDebugVariable global;
    global.name = "v0";
    debuginfotools::SDebugVariable local;
    local.kind = 1;
    local.name = "v0";
    // Index of f0, the only entry of info.functions.
    local.function = 0;
    info.files = {{"main.jaf", "a\nb\nc\n", {0, 8, 16, 64}, std::nullopt, {global, local}}};
    info.functions = {{"f0", "", {0, "", 0, {}}, {}, "", 0}};
    info.structs = {{"S", "", 0, {{"m", "", {0, "", 0, {}}, {}, "", 0}}}};
    return debuginfotools::MakeDebugInfoFile(info);
}

std::vector<uint8_t> SampleSession() {
    std::vector<uint8_t> out;
    const auto frame = [&](uint32_t message, int64_t wParam, int64_t lParam, const std::vector<uint8_t>& image = {}) {
        platform::ipc::EncodeToolFrame(message, wParam, lParam, image.data(), image.size(), out);
    };
    const auto edit = [](int32_t page, int32_t slot, const std::string& text) {
        std::vector<uint8_t> bytes;
        // Each word goes out low byte first, so page -3 becomes FD FF FF FF. With the text "12"
        // and its closing 0 the image takes 12 + 2 + 1 = 15 bytes.
        for (const int32_t word : {0, page, slot})
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(word) >> (8 * i)));
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return bytes;
    };
    frame(0x900, 0, 0);
    // Each number goes out once with zero arguments; 0x901 is left out here because it ends the
    // session.
    for (uint32_t message = 0x902; message <= 0x913; ++message) frame(message, 0, 0);
    frame(0x907, 0, 1);
    for (int command = 0; command <= 6; ++command) frame(0x905, command, 0);
    // Pages run from -3 to 3, so negative ones are asked for too, and each gets five edits of slot
    // 0.
    for (int32_t page = -3; page < 4; ++page) {
        frame(0x90C, page, 0);
        frame(0x90D, page, 1);
        frame(0x90F, page, 0);
        frame(0x913, page, 0);
        for (const char* text : {"12", "1.5", "text", "true", "x"}) frame(0x910, 0, 0, edit(page, 0, text));
    }
    frame(0x90B, 0, 0);
    frame(0x901, 0, 0);
    return out;
}

}  // namespace fuzztoollink
