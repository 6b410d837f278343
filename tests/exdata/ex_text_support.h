// Shared pieces of the EX text tests: expected parse-log lines, script
// constants without a debug-information file, and parsing text in memory.
#pragma once

#include <cstdint>
#include <string>

#include "exdata/define_factory.h"
#include "ex_text_constants.h"
#include "foundation/debug_info.h"

namespace extest {

// One parse-log line naming a token: "　%4d行目: 【%s】%s" and a line feed,
// the message given in UTF-8.
std::string LogLine(int line, const std::string& source, const std::string& messageUtf8);
// A line without a token.
std::string PlainLine(const std::string& messageUtf8);

// Text parsed in memory into a fresh set.
struct SParsed {
    bool ok = false;
    std::string log;
    exfile::CDefineDataFactory set;
};
void ParseInto(const std::string& text, SParsed& out, IDebugFile* constants = nullptr);

// The whole set written plainly, every value with its type, for comparing
// two sets in one assertion: "name:type=value" lines, trees indented.
std::string Describe(const exfile::CDefineDataFactory& set);
// The same with the top-level definitions in name order, for sets whose
// definitions were written in another order.
std::string DescribeSorted(const exfile::CDefineDataFactory& set);

}  // namespace extest
