#include "fuzz_support.h"

#include <cstdio>

#include "platform/window/dialog.h"

namespace fuzzsupport {
namespace {

class CQuietDialogs final : public platform::IDialogBackend {
public:
    int ShowMessageBox(const platform::SMessageBoxRequest&) override { return platform::IDOK; }
    platform::VMErrorChoice ShowVMErrorDialog(const platform::SVMErrorDialogRequest&) override {
        return platform::VMErrorChoice::Stop;
    }
};

}  // namespace

void InstallQuietDialogs() {
    static CQuietDialogs dialogs;
    platform::SetDialogBackend(&dialogs);
}

bool WriteSeed(const std::string& folder, const std::string& name, const void* bytes, size_t size) {
    const std::string path = folder + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

bool WriteSeed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    return WriteSeed(folder, name, bytes.data(), bytes.size());
}

bool WriteSeed(const std::string& folder, const std::string& name, const std::string& bytes) {
    return WriteSeed(folder, name, bytes.data(), bytes.size());
}

bool WriteKindSeed(const std::string& folder, const std::string& name, uint8_t kind,
                   const std::vector<uint8_t>& record) {
    std::vector<uint8_t> bytes{kind};
    bytes.insert(bytes.end(), record.begin(), record.end());
    return WriteSeed(folder, name, bytes);
}

}  // namespace fuzzsupport
