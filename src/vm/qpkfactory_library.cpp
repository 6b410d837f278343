#include "vm/qpkfactory_library.h"

#include <cstdint>
#include <string>

#include "foundation/named_path.h"
#include "foundation/qpk/qpk_factory.h"
#include "foundation/qpk/qpk_names.h"
#include "foundation/strings.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/obj_type.h"

namespace qpkfactory {

namespace {

using vant3vm::IntArg;
using vant3vm::SHLLArg;
using vant3vm::StringArg;
using vant3vm::SVMValue;

// What each function gives when it has nothing to answer with.
void SetEmptyResult(SVMValue& result, unsigned index) {
    switch (index) {
    case kArchiveExists:
    case kOpenArchiveFile: result.SetBool(false); return;
    case kGetArchiveEntryCount:
    case kFindEntries:
    case kFindEntriesByPrefix:
    case kFindEntriesBySuffix:
    case kGetFoundCount: result.SetInt(0); return;
    case kGetArchiveEntryName:
    case kGetFoundName: result.SetString(std::string()); return;
    case kFindEntriesToArray:
    case kFindEntriesByPrefixToArray:
    case kFindEntriesBySuffixToArray: result.SetType(vant3vm::kTypeVoid); return;
    default: result.SetInvalid(); return;
    }
}

// A script names an archive relative to the game folder, and the archive it
// reaches must lie there (or in the user data): no root, drive, ".." or 0
// byte, and no link out. The name goes on as the script wrote it, since the
// factory makes the same path from it.
bool IsArchiveNameConfined(const std::string& name) {
    std::string path;
    return filesystem::CheckNamedPath(MakeArchivePath(name), filesystem::ENamedPathForm::Relative, path);
}

using SearchFunction = int (IQPKFile::*)(const char*);

SearchFunction SearchFor(unsigned index) {
    switch (index) {
    case kFindEntries:
    case kFindEntriesToArray: return &IQPKFile::Search;
    case kFindEntriesByPrefix:
    case kFindEntriesByPrefixToArray: return &IQPKFile::SearchPrefix;
    default: return &IQPKFile::SearchSuffix;
    }
}

}  // namespace

void QPKFactoryDispatch(SVMValue* result, unsigned index, SHLLArg** args) {
    if (!result) return;
    IQPKFactory* factory = GetQPKFactory();
    if (!factory || index >= kQPKFactoryFunctionCount) {
        SetEmptyResult(*result, index);
        return;
    }
    if (index == kArchiveExists) {
        const std::string name = StringArg(args, 0);
        result->SetBool(IsArchiveNameConfined(name) && factory->Exists(name.c_str()));
        return;
    }
    if (index == kOpenArchiveFile) {
        const std::string name = StringArg(args, 1);
        result->SetBool(IsArchiveNameConfined(name) && factory->Open(IntArg(args, 0), name.c_str()));
        return;
    }
    // A slot nothing was opened into answers as an empty archive would,
    // without one being made for it.
    IQPKFile* archive = factory->FindArchive(IntArg(args, 0));
    if (!archive) {
        SetEmptyResult(*result, index);
        return;
    }
    switch (index) {
    case kGetArchiveEntryCount: result->SetInt(archive->GetEntryCount()); return;
    case kGetFoundCount: result->SetInt(archive->GetResultCount()); return;
    case kGetArchiveEntryName:
    case kGetFoundName: {
        common::CStringWrapper name;
        if (index == kGetArchiveEntryName) {
            archive->GetEntryName(&name, IntArg(args, 1));
        } else {
            archive->GetResultName(&name, IntArg(args, 1));
        }
        result->SetCString(name.GetString());
        return;
    }
    case kFindEntries:
    case kFindEntriesByPrefix:
    case kFindEntriesBySuffix:
        result->SetInt((archive->*SearchFor(index))(StringArg(args, 1).c_str()));
        return;
    default: {
        // The array keeps what it held when nothing is found.
        if ((archive->*SearchFor(index))(StringArg(args, 1).c_str()) > 0) {
            const SHLLArg* array = Arg(args, 2);
            archive->CopyResultsToArray(array ? array->GetArrayObject() : nullptr);
        }
        result->SetType(vant3vm::kTypeVoid);
        return;
    }
    }
}

void RegisterQPKFactoryLibrary() { (void)hllbinder::RegisterDispatcher("QPKFactory", &QPKFactoryDispatch); }

}  // namespace qpkfactory
