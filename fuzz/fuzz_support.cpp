/*
 * Answers dialogs for the fuzz targets, writes seed files, and turns several members into one
 * input and back. The other WriteSeed overloads and WriteKindSeed end in the raw-pointer one,
 * which does the file work. JoinMembers does no escaping, so marker bytes inside a member also
 * count as a cut.
 */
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
    // Static, so the backend outlives this call and repeated calls, one per input in some targets,
    // pass the same object.
    static CQuietDialogs dialogs;
    platform::SetDialogBackend(&dialogs);
}

bool SeedFolderGiven(int argc, char** argv) {
    if (argc == 2) return true;
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argc > 0 ? argv[0] : "seeds");
    return false;
}

bool WriteSeed(const std::string& folder, const std::string& name, const void* bytes, size_t size) {
    const std::string path = folder + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // An empty seed skips fwrite, since an empty vector's data() may be null, and still succeeds.
    const bool ok = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    // Closing comes first so a failed write still releases the file; buffered data may also fail
    // only here.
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

std::vector<std::string_view> CutIntoMembers(const uint8_t* data, size_t size, size_t most) {
    std::vector<std::string_view> members;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    // The +1 reserves a place for the rest: with most = 2, a, b and c joined give "a" and then b,
    // marker, c.
    while (members.size() + 1 < most) {
        const size_t cut = rest.find(kMemberMarker);
        if (cut == std::string_view::npos) break;
        members.push_back(rest.substr(0, cut));
        rest.remove_prefix(cut + kMemberMarker.size());
    }
    // Pushed even when empty, so callers may use back(); the views point into data.
    members.push_back(rest);
    return members;
}

std::string JoinMembers(const std::vector<std::string>& members) {
    std::string joined;
    for (size_t m = 0; m < members.size(); ++m) {
        if (m > 0) joined += kMemberMarker;
        joined += members[m];
    }
    return joined;
}

}  // namespace fuzzsupport
