// Feeds arbitrary JPEG files to the CG manager as a debug CG folder holds
// them: a loose JPEG's size is read by a walk over its markers, without
// decoding it. The input gets a JPEG's signature, so that the manager takes
// it for one; the size read is two 16-bit numbers or nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cg/codecs/cg_decoder.h"
#include "cg/manager/cg_manager.h"
#include "foundation/main_system.h"
#include "fuzz_support.h"
#include "support/temp_dir.h"

namespace {

const testsupport::CTempDir& GameFolder() {
    static const testsupport::CTempDir folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::InstallQuietDialogs();
    const testsupport::CTempDir& dir = GameFolder();
    dir.MakeFolder("DebugData/02_Last/CG");
    mainsystem::SetGameFolder(dir.InternalPath());
    return decodecg::CreateDecodeCG() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static const uint8_t kJFIF[11] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() < sizeof kJFIF) bytes.resize(sizeof kJFIF, '\0');
    std::memcpy(bytes.data(), kJFIF, sizeof kJFIF);
    GameFolder().WriteFile("DebugData/02_Last/CG/photo.jpg", bytes);
    // The folder is indexed as the manager starts.
    cgmanager::CCGManager manager;
    if (!manager.Init({}, true)) std::abort();
    int32_t width = -1, height = -1;
    if (manager.GetCGSize("photo", width, height) && (width < 0 || width > 65535 || height < 0 || height > 65535))
        std::abort();
    return 0;
}
