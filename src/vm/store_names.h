// Every file name a script hands to a store (the save folder, the in-memory
// files, resume and serialize files) is taken relative to that store's root.
// A script must not reach outside it, whatever the name says.
#pragma once

#include <string>

namespace vant3vm {

// True when the name stays inside its store's root: not absolute, no drive
// letter (no ':' at all), no ".." component, no NUL. Sub-folders ("a\b.dat",
// "a/b.dat") are fine. A refused name is reported with a notice that names
// it; callers then fail quietly.
//
// Names are code-page text: a backslash that is the second byte of a
// double-byte character does not separate, but a slash always does (the
// system takes it for a separator whatever came before).
bool IsConfinedStoreName(const std::string& name);

// The same test without the notice.
bool IsConfinedStoreNameQuiet(const std::string& name);

}  // namespace vant3vm
