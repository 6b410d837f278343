/*
 * Loads an image from memory into a newly made reader and returns that reader, its holder and the
 * load's result together.
 */
#include "ex_test_support.h"

namespace extest {

SLoaded LoadImage(const std::string& image) {
    SLoaded loaded;
    loaded.reader = new exfile::CEXReader();
    loaded.holder = common::CInterfacePtr<IEXReader>(loaded.reader);
    loaded.ok = loaded.reader->GetAnalyser().LoadBinaryMemory(image.data(), image.size(),
                                                               loaded.reader->GetDefinitions());
    return loaded;
}

}  // namespace extest
