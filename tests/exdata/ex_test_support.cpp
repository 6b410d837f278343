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

std::string AssemblerString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace extest
