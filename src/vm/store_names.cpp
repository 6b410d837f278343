#include "vm/store_names.h"

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/savedata.h"
#include "foundation/usernotice.h"

namespace vant3vm {
namespace {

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
    // The save folder's own rule: no NUL, no ':' (drive letters, streams), not
    // rooted, no ".." component.
    std::string normalised;
    return savedata::NormaliseSaveName(name, normalised);
}

bool IsConfinedStoreName(const std::string& name) {
    if (IsConfinedStoreNameQuiet(name)) return true;
    usernotice::Error(common::Format(messages::Text(messages::Id::StoreNameOutsideRoot), Printable(name)));
    return false;
}

}  // namespace vant3vm
