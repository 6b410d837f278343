// The script's "EXWriter" library: numbered EX documents that the script
// builds, edits, loads from text and saves as text. Definitions are named by
// dotted paths: a tree definition's name and node names joined by full
// stops. Functions fail only through their result and never show a notice.
#pragma once

#include <memory>
#include <vector>

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace exfile {

class CDefineDataFactory;

enum EEXWriterFunction : unsigned {
    kEXWriterCreateDocument = 0,
    kEXWriterDeleteDocument = 1,
    kEXWriterLoadDocumentFile = 2,
    kEXWriterSaveDocumentFile = 3,
    kEXWriterLoadDocumentText = 4,
    kEXWriterGetDocumentText = 5,
    kEXWriterRemoveDefinition = 6,
    kEXWriterMoveDefinition = 7,
    kEXWriterSetDefinitionPartial = 8,
    kEXWriterSetIntValue = 9,
    kEXWriterSetFloatValue = 10,
    kEXWriterSetStringValue = 11,
    kEXWriterAppendArrayInt = 12,
    kEXWriterAppendArrayFloat = 13,
    kEXWriterAppendArrayString = 14,
    kEXWriterAddIntColumn = 15,
    kEXWriterAddFloatColumn = 16,
    kEXWriterAddStringColumn = 17,
    kEXWriterAppendIntCell = 18,
    kEXWriterAppendFloatCell = 19,
    kEXWriterAppendStringCell = 20,
    kEXWriterFunctionCount = 21,
};

// The documents by handle; a deleted document leaves a null entry.
std::vector<std::unique_ptr<CDefineDataFactory>>& GetDefineDataFactoryList();

// Every document is deleted: at each start of the modules and at their end.
void DeleteAllEXWriterDocuments();

// The dispatcher (see vm/hll_values.h for the convention).
void EXWriterDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);

// Deletes every document and serves "EXWriter" with the dispatcher.
void CreateEXWriterLibrary();

}  // namespace exfile
