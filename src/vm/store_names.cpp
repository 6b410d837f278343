#include "vm/store_names.h"

#include <string_view>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/usernotice.h"

namespace vant3vm {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Whether any component between separators is "..". The byte after a lead
// byte belongs to its character, so a backslash there does not separate; a
// slash never follows a lead byte in well-formed text, and since the system
// would take it for a separator, it always separates here.
bool HasParentComponent(std::string_view name) {
    size_t start = 0;
    size_t i = 0;
    auto isParent = [&](size_t end) { return name.substr(start, end - start) == ".."; };
    while (i < name.size()) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (IsLead(c) && i + 1 < name.size() && name[i + 1] != '/') {
            i += 2;
            continue;
        }
        if (IsSeparator(static_cast<char>(c))) {
            if (isParent(i)) return true;
            start = i + 1;
        }
        ++i;
    }
    return isParent(name.size());
}

// The name as the notice shows it: control bytes (NUL above all, which would
// cut the text short) become '?'.
std::string Printable(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

}  // namespace

bool IsConfinedStoreNameQuiet(const std::string& name) {
    if (name.find('\0') != std::string::npos) return false;
    // Drive letters ("C:\x", "C:x") and, on systems that have them, streams:
    // no store name needs a colon.
    if (name.find(':') != std::string::npos) return false;
    // Rooted ("\x", "/etc/passwd") and network ("\\server\x") names.
    if (!name.empty() && IsSeparator(name.front())) return false;
    return !HasParentComponent(name);
}

bool IsConfinedStoreName(const std::string& name) {
    if (IsConfinedStoreNameQuiet(name)) return true;
    usernotice::Error(common::Format(messages::Text(messages::Id::StoreNameOutsideRoot), Printable(name)));
    return false;
}

}  // namespace vant3vm
