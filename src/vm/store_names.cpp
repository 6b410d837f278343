#include "vm/store_names.h"

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/named_path.h"
#include "foundation/savedata.h"
#include "foundation/usernotice.h"

namespace vant3vm {

bool IsConfinedStoreNameQuiet(const std::string& name) {
    // The save folder's own rule: no NUL, no ':' (drive letters, streams), not
    // rooted, no ".." component.
    std::string normalised;
    return savedata::NormaliseSaveName(name, normalised);
}

bool IsConfinedStoreName(const std::string& name) {
    if (IsConfinedStoreNameQuiet(name)) return true;
    const std::string shown = filesystem::PrintablePath(name);
    usernotice::Error(common::Format(messages::Text(messages::Id::StoreNameOutsideRoot), shown));
    return false;
}

}  // namespace vant3vm
