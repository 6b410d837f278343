// The debugger plug-ins' own files: ShowZelkSetting.sav and the log
// viewer's backup, read within their bytes whatever they hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "debugger/host/log_viewer.h"
#include "debugger/host/plugin_host.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    if (size > (1u << 16)) return 0;
    const std::vector<uint8_t> bytes(data, data + size);
    std::vector<int32_t> indices;
    (void)debugplugin::ReadShowZelkSettingImage(bytes, indices);
    common::CInterfacePtr<zelklogviewer::CZelkLog> log(new zelklogviewer::CZelkLog());
    log->ReadBackup(bytes);
    // Without a user-data folder the bound channels are saved nowhere.
    const std::vector<uint8_t> image = log->MakeImage(size_t(1) << 20);
    return image.empty() && indices.size() > size ? 1 : 0;
}
