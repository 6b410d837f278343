// Feeds arbitrary bytes to the SystemService library's settings image reader,
// as a script's saved array hands them over. An image read must make the
// same image again, and list no more backup files than an image may.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "shell/libraries/system_service_library.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::InstallQuietDialogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    systemservice::CApp app;
    if (!app.ReadSettingsImage(data, size)) return 0;
    if (app.BackupList().size() > static_cast<size_t>(systemservice::kMaxBackupNames)) std::abort();
    const std::vector<uint8_t> image = app.MakeSettingsImage();
    systemservice::CApp again;
    if (!again.ReadSettingsImage(image.data(), image.size()) || again.BackupList() != app.BackupList() ||
        again.MakeSettingsImage() != image)
        std::abort();
    return 0;
}
