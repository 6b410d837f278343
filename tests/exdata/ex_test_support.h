// Shared pieces of the EX data tests: loading a generated image into a fresh
// source.
#pragma once

#include <string>
#include <vector>

#include "exdata/ex_reader.h"
#include "support/fake_string_array.h"

namespace extest {

using testsupport::CFakeStringArray;

// A new source filled from the image in memory; the analyser keeps the parse
// log of a failed load.
struct SLoaded {
    common::CInterfacePtr<IEXReader> holder;
    exfile::CEXReader* reader = nullptr;
    bool ok = false;
    std::string Log() const { return reader->GetAnalyser().GetLog().GetText(); }
};

SLoaded LoadImage(const std::string& image);

}  // namespace extest
