// Feeds arbitrary bytes to the movie reader and the picture decoder. An input
// that starts with the file tag is taken as a whole movie file: it is opened
// and every picture read, with a seek to each index entry on the way, into
// as many slots as the player keeps for the movie's size: the decode thread
// fills every slot ahead of the clock before one is shown and freed, so
// each is filled once before any is reused. Any other input is one picture
// chunk of a 48 x 32 movie (its first byte picks I, P or B), decoded after
// an I picture so that P and B pictures have their references.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "foundation/filesystem.h"
#include "fuzz_support.h"
#include "video/riri_decoder.h"
#include "video/riri_player.h"

namespace {

namespace stdfs = std::filesystem;

const std::string& RiriFuzzPath() {
    static const std::string* path = [] {
        std::random_device rd;
        auto* p = new std::string((stdfs::temp_directory_path() / ("tovar-riri-fuzz-" + std::to_string(rd()))).string());
        std::atexit([] {
            std::error_code ec;
            stdfs::remove(RiriFuzzPath(), ec);
        });
        return p;
    }();
    return *path;
}

// The next of the first `count` slots after `last` that the decoder does not
// hold as a reference.
template <size_t N>
riri::SFrameSlot* RiriFuzzFreeSlot(riri::SFrameSlot (&slots)[N], size_t count, size_t& last) {
    count = count < N ? count : N;
    for (size_t step = 1; step <= count; ++step) {
        riri::SFrameSlot& slot = slots[(last + step) % count];
        if (slot.reference) continue;
        last = (last + step) % count;
        return &slot;
    }
    return nullptr;
}

void RiriFuzzFile(const uint8_t* data, size_t size) {
    {
        std::ofstream out(RiriFuzzPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    riri::CRiriDecoder decoder;
    if (!decoder.Open(filesystem::NativeToInternalPath(RiriFuzzPath()))) return;
    riri::SFrameSlot slots[riri::kRiriFrameSlots];
    const auto count = size_t(riri::RiriFrameSlotCount(decoder.Width(), decoder.Height()));
    size_t last = count - 1;
    auto entry = decoder.Header().seekIndex.begin();
    for (int n = 0; n < 64; ++n) {
        if (n % 3 == 2 && entry != decoder.Header().seekIndex.end()) decoder.RequestSeek((entry++)->second);
        riri::SFrameSlot* slot = RiriFuzzFreeSlot(slots, count, last);
        uint32_t time = 0;
        if (slot == nullptr || !decoder.ReadPicture(*slot, time)) break;
        uint32_t packed[16 * 16];
        slot->PackToSurface(reinterpret_cast<uint8_t*>(packed), 16 * 4, 16, 16);
    }
}

void RiriFuzzPicture(const uint8_t* data, size_t size) {
    riri::SRiriHeader header;
    header.version = 5;
    header.width = 48;
    header.height = 32;
    for (int i = 0; i < 64; ++i) {
        header.intraMatrix[i] = uint8_t(8 + i);
        header.nonIntraMatrix[i] = 16;
    }
    riri::CPictureDecoder decoder(&header);
    decoder.Reset();
    riri::SFrameSlot slots[4];
    size_t last = 0;
    uint32_t time = 0;
    const uint8_t flat[] = {0, 0, 0, 0, 0};  // time 0, then intra macroblocks from zero bits
    decoder.DecodeI(slots[0], time, flat, sizeof flat);
    const uint8_t kind = data[0] % 3;
    if (kind == 2) decoder.DecodeP(slots[1], time, flat, sizeof flat);
    riri::SFrameSlot* slot = RiriFuzzFreeSlot(slots, 4, last);
    if (kind == 0) decoder.DecodeI(*slot, time, data + 1, size - 1);
    if (kind == 1) decoder.DecodeP(*slot, time, data + 1, size - 1);
    if (kind == 2) decoder.DecodeB(*slot, time, data + 1, size - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 4 && std::string_view(reinterpret_cast<const char*>(data), 4) == "RIRI") {
        RiriFuzzFile(data, size);
    } else if (size >= 1) {
        RiriFuzzPicture(data, size);
    }
    return 0;
}
