// The script's "QPKFactory" library: the archive factory's numbered slots as
// the game script reaches them. Every function that names a slot takes it
// first; a slot nothing was opened into answers as an empty archive.
#pragma once

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace qpkfactory {

enum EQPKFactoryFunction : unsigned {
    kArchiveExists = 0,
    kOpenArchiveFile = 1,
    kGetArchiveEntryCount = 2,
    kGetArchiveEntryName = 3,
    kFindEntries = 4,
    kFindEntriesByPrefix = 5,
    kFindEntriesBySuffix = 6,
    kGetFoundCount = 7,
    kGetFoundName = 8,
    kFindEntriesToArray = 9,
    kFindEntriesByPrefixToArray = 10,
    kFindEntriesBySuffixToArray = 11,
    kQPKFactoryFunctionCount = 12,
};

// The dispatcher (see vm/hll_values.h for the convention). Without a global
// factory every function gives its empty result: false, 0, "" or no value.
void QPKFactoryDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);

// Serves "QPKFactory" with the dispatcher from now on.
void RegisterQPKFactoryLibrary();

}  // namespace qpkfactory
