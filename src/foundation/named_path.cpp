#include "foundation/named_path.h"

#include <mutex>
#include <set>

#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/savedata.h"
#include "foundation/strings.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/known_folders.h"
#include "platform/fs/path_map.h"
#include "platform/text/codepage.h"

namespace filesystem {
namespace {

bool NamedPathHasDrive(const std::string& name) {
    if (name.size() < 2 || name[1] != ':') return false;
    const char c = name[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsRootedNamedPath(const std::string& name) { return !name.empty() && (name[0] == '\\' || name[0] == '/'); }

bool NamedPathKeepsForm(const std::string& name, ENamedPathForm form) {
    if (form == ENamedPathForm::Relative) {
        // The save folder's own rule.
        std::string normalised;
        return savedata::NormaliseSaveName(name, normalised);
    }
    return !NamedPathHasDrive(name);
}

// The user-data root and the save folder come from start-up settings: each
// counts as a root only where it lies inside the game folder or strictly
// below the user's documents or application-data folder (where the root is
// always made), so a setting that names some other place, or one of those
// folders itself, opens nothing up.
bool IsUserRoot(const std::string& folder) {
    const std::string& game = mainsystem::GetGameFolder();
    if (!game.empty() && platform::fs::IsSameOrInside(folder, game)) return true;
    std::string native;
    for (auto special : {&platform::fs::GetDocumentsFolder, &platform::fs::GetAppDataFolder}) {
        if (!special(native, false)) continue;
        const std::string internal = platform::fs::NativeToInternal(native);
        if (platform::fs::IsSameOrInside(folder, internal) && !platform::fs::IsSameOrInside(internal, folder))
            return true;
    }
    return false;
}

// The folders named paths may reach. The save folder lies under the user-data
// root; it is named too for hosts that offer no paths service.
bool NamedPathLiesInAllowedFolder(const std::string& path) {
    const std::string& game = mainsystem::GetGameFolder();
    if (!game.empty() && platform::fs::IsSameOrInside(path, game)) return true;
    std::string userData;
    if (IDodudPath* paths = mainsystem::QueryService<IDodudPath>(kIID_IDodudPath)) {
        const char* root = paths->GetUserDataFolder();
        if (root) userData = root;
    }
    const std::string* folders[] = {&userData, &mainsystem::GetSaveFolder()};
    for (const std::string* folder : folders)
        if (!folder->empty() && platform::fs::IsSameOrInside(path, *folder) && IsUserRoot(*folder)) return true;
    return false;
}

// A script that keeps trying one path must not flood the log: each refused
// path (as it would be reached) is logged once. The paths remembered are
// bounded; past that bound refusals go unlogged.
constexpr size_t kMaxRememberedNamedPathRefusals = 256;

struct SRefusedPaths {
    std::mutex lock;
    std::set<std::string> reached;
};

SRefusedPaths& RefusedPaths() {
    static SRefusedPaths refused;
    return refused;
}

void LogNamedPathRefusalOnce(const std::string& name, const std::string& reached) {
    SRefusedPaths& refused = RefusedPaths();
    {
        std::lock_guard guard(refused.lock);
        if (refused.reached.size() >= kMaxRememberedNamedPathRefusals || !refused.reached.insert(reached).second)
            return;
    }
    WriteLogLine(common::Format(messages::Text(messages::Id::NamedPathOutsideFolders), PrintablePath(name)));
}

}  // namespace

void ForgetNamedPathRefusalsForTest() {
    SRefusedPaths& refused = RefusedPaths();
    std::lock_guard guard(refused.lock);
    refused.reached.clear();
}

bool CheckNamedPath(const std::string& name, ENamedPathForm form, std::string& fullPath, const std::string& folder) {
    // '/' separates whatever byte came before it, so the join cannot be taken
    // for the second byte of a character that ends the folder.
    const std::string& base = folder.empty() ? mainsystem::GetGameFolder() : folder;
    const std::string joined = IsRootedNamedPath(name) ? name : base + "/" + name;
    std::string normalised;
    const bool normal = platform::fs::NormaliseInternalPath(joined, normalised);
    if (normal && NamedPathKeepsForm(name, form) && NamedPathLiesInAllowedFolder(normalised)) {
        fullPath = std::move(normalised);
        return true;
    }
    LogNamedPathRefusalOnce(name, normal ? normalised : joined);
    return false;
}

std::string PrintablePath(std::string text) {
    const bool full = !text.empty() && (text[0] == '\\' || text[0] == '/');
    std::string shown;
    shown.reserve(text.size());
    size_t nameStart = 0;
    // A name kept as the system's UTF-8 is marked so that it is shown as the
    // system spells it, not as the code-page characters its bytes also are.
    auto endName = [&](size_t end) {
        const std::string_view name = std::string_view(text).substr(nameStart, end - nameStart);
        if (platform::fs::IsNameKeptAsUtf8(name))
            shown += platform::text::MarkUtf8(name);
        else
            shown += name;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The second byte of a character (0x40 and above) is never a
        // separator, though it may be the backslash's byte.
        if (common::IsLeadByte(c) && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x40) {
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            text[i] = '?';
        } else if (c == '\\' || c == '/') {
            endName(i);
            shown += full ? '/' : text[i];
            nameStart = i + 1;
        }
    }
    endName(text.size());
    return shown;
}

}  // namespace filesystem
