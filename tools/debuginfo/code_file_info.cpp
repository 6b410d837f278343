/*
 * Describes a loaded code file as debug information by walking its functions, then its structs and
 * their members. Functions and members share one record form, numbered by position in their list;
 * the version, sources and constants keep their defaults.
 */
#include "tools/debuginfo/code_file_info.h"

#include "vm/ain_file.h"

namespace debuginfotools {

namespace {

SDebugFunction CodeFileRecord(const std::string& name, const std::string& declaration, size_t number) {
    SDebugFunction record;
    record.name = name;
    record.declaration = declaration;
    record.detailNumber = static_cast<int32_t>(number);
    return record;
}

}  // namespace

SDebugInfo DescribeCodeFile(const vant3vm::CAinFile& code) {
    SDebugInfo info;
    for (size_t i = 0; i < code.functions.size(); ++i)
        info.functions.push_back(CodeFileRecord(code.functions[i].name, code.functions[i].signature, i));
    for (size_t i = 0; i < code.structs.size(); ++i) {
        const vant3vm::SStruct& record = code.structs[i];
        SDebugStruct out{record.name, "", static_cast<int32_t>(i), {}};
        // Members are numbered from 0 within each struct, and the name also serves as the
        // declaration.
        for (size_t k = 0; k < record.members.size(); ++k)
            out.members.push_back(CodeFileRecord(record.members[k].name, record.members[k].name, k));
        info.structs.push_back(std::move(out));
    }
    return info;
}

}  // namespace debuginfotools
