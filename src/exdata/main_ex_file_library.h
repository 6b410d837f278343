// The script's "MainEXFile" library: EX files loaded by id, files laid in
// front of the main file, the state image for save data, and typed queries
// on the reader bound to an id (0: the main list). A query on an id with no
// reader, or on a name that gives no table, array or tree where one is
// needed, answers its default and never fails the script.
#pragma once

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace mainexfile {

enum EMainEXFileFunction : unsigned {
    kReloadMainEXFile = 0,
    kLoadEXFile = 1,
    kReleaseEXFile = 2,
    kAddMainBinaryFile = 3,
    kAddMainTextFile = 4,
    kSaveState = 5,
    kLoadState = 6,
    kGetTableRowCount = 7,
    kGetArraySize = 8,
    kGetType = 9,
    kGetArrayType = 10,
    kGetTableType = 11,
    kExists = 12,
    kArrayExists = 13,
    kTableExists = 14,
    kGetInt = 15,
    kGetFloat = 16,
    kGetString = 17,
    kGetArrayInt = 18,
    kGetArrayFloat = 19,
    kGetArrayString = 20,
    kGetTableInt = 21,
    kGetTableFloat = 22,
    kGetTableString = 23,
    kFindTableRowByInt = 24,
    kFindTableRowByString = 25,
    kFindTableColumn = 26,
    kGetTreeCount = 27,
    kGetValueCount = 28,
    kGetTreeName = 29,
    kGetValueName = 30,
    kGetTreeNames = 31,
    kGetValueNames = 32,
    kGetTableColumnNames = 33,
    kMainEXFileFunctionCount = 34,
};

// The dispatcher (see vm/hll_values.h for the convention).
void MainEXFileDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);

// Serves "MainEXFile" with the dispatcher from now on.
void RegisterMainEXFileLibrary();

}  // namespace mainexfile
