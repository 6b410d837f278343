/*
 * Answers the script's "MainEXFile" library calls, turning each function index into a call on the
 * module state or on a reader bound to an id. The dispatcher wraps the raw arguments in a small
 * positional view, finds the reader through the id argument, narrows it to a table, array or tree
 * by name where needed, and writes one typed result. Nothing is cached between calls: id and name
 * are looked up afresh each time, so a binding changed by one call is seen by the next. Lookups
 * that find nothing give a neutral value or the script's own fallback.
 */
#include "exdata/main_ex_file_library.h"

#include <cstdint>
#include <string>

#include "exdata/main_ex_file.h"
#include "foundation/strings.h"
#include "vm/heap/vm_views.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/obj_type.h"

namespace mainexfile {

namespace {

using vant3vm::SHLLArg;
using vant3vm::SVMValue;

// The arguments of one call, read by position. Every query ends with the id
// of the reader it asks.
class CArgs {
public:
    explicit CArgs(SHLLArg** args) : m_args(args) {}

    // Only a null argument table is caught here; n is not checked against a count, so each case
    // must ask only for positions its function declares. A null entry inside the table is caught
    // by the accessors below, which then give 0, an empty string or null.
    const SHLLArg* At(int n) const { return m_args ? m_args[n] : nullptr; }
    int32_t Int(int n) const { return At(n) ? At(n)->GetInt() : 0; }
    float Float(int n) const { return At(n) ? At(n)->GetFloat() : 0.0f; }
    std::string String(int n) const { return At(n) ? At(n)->GetString() : std::string(); }
    IString* StringObject(int n) const { return At(n) ? At(n)->GetStringObject() : nullptr; }
    vant3vm::IVMArray* Array(int n) const { return At(n) ? At(n)->GetArrayObject() : nullptr; }

    // The reader bound to the id in argument n.
    IEXReader* Reader(int n) const { return FindEXReader(Int(n)); }
    // Argument 0 names the table, array or tree of that reader.
    IEXTableReader* Table(int idArg) const {
        IEXReader* reader = Reader(idArg);
        // The temporary string lives until the whole expression ends, so the name pointer is good
        // for the length of the lookup and no longer.
        return reader ? reader->GetTable(String(0).c_str()) : nullptr;
    }
    IEXArrayReader* ArrayOf(int idArg) const {
        IEXReader* reader = Reader(idArg);
        return reader ? reader->GetArray(String(0).c_str()) : nullptr;
    }
    IEXTreeReader* Tree(int idArg) const {
        IEXReader* reader = Reader(idArg);
        return reader ? reader->Find(String(0).c_str()) : nullptr;
    }

private:
    // Borrowed from whoever called the dispatcher; the view must not outlive that call.
    SHLLArg** m_args;
};

// Tries the name as an array first, so a table is asked only when no array answers. Both lookups
// take the id from argument 1. A table with 3 columns gives 3, and a name that is neither gives 0.
int32_t ArraySize(const CArgs& a) {
    if (IEXArrayReader* array = a.ArrayOf(1)) return array->GetSize();
    // The name of a table counts its columns.
    if (IEXTableReader* table = a.Table(1)) return table->GetColumnCount();
    return 0;
}

// Name and fallback are copied into locals because the reader receives bare pointers to both,
// which must hold until its text has arrived in the wrapper. The fallback also serves as the
// answer when no reader is bound.
std::string QueryString(const CArgs& a) {
    const std::string name = a.String(0);
    const std::string fallback = a.String(1);
    IEXReader* reader = a.Reader(2);
    if (!reader) return fallback;
    common::CStringWrapper out;
    reader->GetString(&out, name.c_str(), fallback.c_str());
    return out.GetString();
}

// The index at argument 1 pushes the fallback to 2 and the id to 3, one place further than in the
// plain string query; the table form below has two indices, hence 3 and 4.
std::string ArrayString(const CArgs& a) {
    const std::string fallback = a.String(2);
    IEXArrayReader* array = a.ArrayOf(3);
    if (!array) return fallback;
    common::CStringWrapper out;
    array->GetString(&out, a.Int(1), fallback.c_str());
    return out.GetString();
}

std::string TableString(const CArgs& a) {
    const std::string fallback = a.String(3);
    IEXTableReader* table = a.Table(4);
    if (!table) return fallback;
    common::CStringWrapper out;
    table->GetString(&out, a.Int(1), a.Int(2), fallback.c_str());
    return out.GetString();
}

// The n-th sub-tree or value name of the tree into the script's string.
bool NthName(const CArgs& a, bool trees) {
    // The name goes straight into the script's string object at argument 2, while the returned
    // flag only tells success. With no tree or no string object, nothing is written.
    IEXTreeReader* tree = a.Tree(3);
    IString* out = a.StringObject(2);
    if (!tree || !out) return false;
    return trees ? tree->GetTreeName(out, a.Int(1)) : tree->GetValueName(out, a.Int(1));
}

// Hands the path to the reader itself instead of resolving a tree first, and passes the array on
// as it is, without clearing it.
bool AppendNames(const CArgs& a, bool trees) {
    IEXReader* reader = a.Reader(2);
    vant3vm::IVMArray* array = a.Array(1);
    if (!reader || !array) return false;
    const std::string path = a.String(0);
    return trees ? reader->GetTreeNames(array, path.c_str()) : reader->GetValueNames(array, path.c_str());
}

// Unlike the name lists, the column names replace what the array held.
bool TableColumnNames(const CArgs& a) {
    IEXTableReader* table = a.Table(2);
    vant3vm::IVMArray* array = a.Array(1);
    if (!table || !array) return false;
    const int count = table->GetColumnCount();
    // Sized once before filling. A failure further on returns false with the array already
    // reallocated and the earlier names in place, so its content counts only when the result is
    // true.
    if (!array->Alloc(count)) return false;
    for (int column = 0; column < count; ++column) {
        common::CStringWrapper name;
        if (!table->GetColumnName(&name, column) || !array->SetString(column, name.GetString())) return false;
    }
    return true;
}

}  // namespace

void MainEXFileDispatch(SVMValue* result, unsigned index, SHLLArg** args) {
    // Without a result slot the call is dropped whole, side effects included: a load would not
    // bind anything.
    if (result == nullptr) return;
    const CArgs a(args);
    switch (index) {
    case kReloadMainEXFile: {
        // Takes the list from the state, not through id 0, so the reload reaches it whatever that
        // id is bound to. The holder keeps the list alive until the reload is done.
        const common::CInterfacePtr<IEXReaderList> list = GetMainEXFile();
        result->SetBool(list.IsValid() && list->Reload());
        return;
    }
    case kLoadEXFile: result->SetInt(LoadEXFile(a.String(0))); return;
    case kReleaseEXFile:
        // An id with no binding is simply ignored, and the void result tells the script nothing
        // either way.
        RemoveEXReader(a.Int(0));
        result->SetType(vant3vm::kTypeVoid);
        return;
    case kAddMainBinaryFile: result->SetBool(AddMainBinaryFile(a.String(0))); return;
    case kAddMainTextFile: result->SetBool(AddMainTextFile(a.String(0))); return;
    case kSaveState: result->SetBool(SaveState(a.Array(0))); return;
    case kLoadState: result->SetBool(LoadState(a.Array(0))); return;
    case kGetTableRowCount: {
        IEXTableReader* table = a.Table(1);
        result->SetInt(table ? table->GetRowCount() : 0);
        return;
    }
    case kGetArraySize: result->SetInt(ArraySize(a)); return;
    case kGetType: {
        IEXReader* reader = a.Reader(1);
        result->SetInt(reader ? reader->GetType(a.String(0).c_str()) : 0);
        return;
    }
    case kGetArrayType: {
        IEXArrayReader* array = a.ArrayOf(2);
        result->SetInt(array ? array->GetType(a.Int(1)) : 0);
        return;
    }
    case kGetTableType: {
        IEXTableReader* table = a.Table(3);
        result->SetInt(table ? table->GetType(a.Int(1), a.Int(2)) : 0);
        return;
    }
    case kExists: {
        IEXReader* reader = a.Reader(1);
        result->SetBool(reader && reader->Exists(a.String(0).c_str()));
        return;
    }
    case kArrayExists: {
        IEXArrayReader* array = a.ArrayOf(2);
        result->SetBool(array && array->Exists(a.Int(1)));
        return;
    }
    case kTableExists: {
        IEXTableReader* table = a.Table(3);
        result->SetBool(table && table->Exists(a.Int(1), a.Int(2)));
        return;
    }
    case kGetInt: {
        IEXReader* reader = a.Reader(2);
        // The fallback is used twice: the reader gets it for its own use, and it is the answer
        // when there is no reader. With arguments "hp", 50, 7 and nothing bound to id 7, the
        // script gets 50.
        result->SetInt(reader ? reader->GetInt(a.String(0).c_str(), a.Int(1)) : a.Int(1));
        return;
    }
    case kGetFloat: {
        IEXReader* reader = a.Reader(2);
        result->SetFloat(reader ? reader->GetFloat(a.String(0).c_str(), a.Float(1)) : a.Float(1));
        return;
    }
    case kGetString: result->SetString(QueryString(a)); return;
    case kGetArrayInt: {
        IEXArrayReader* array = a.ArrayOf(3);
        result->SetInt(array ? array->GetInt(a.Int(1), a.Int(2)) : a.Int(2));
        return;
    }
    case kGetArrayFloat: {
        IEXArrayReader* array = a.ArrayOf(3);
        result->SetFloat(array ? array->GetFloat(a.Int(1), a.Float(2)) : a.Float(2));
        return;
    }
    case kGetArrayString: result->SetString(ArrayString(a)); return;
    case kGetTableInt: {
        IEXTableReader* table = a.Table(4);
        result->SetInt(table ? table->GetInt(a.Int(1), a.Int(2), a.Int(3)) : a.Int(3));
        return;
    }
    case kGetTableFloat: {
        IEXTableReader* table = a.Table(4);
        result->SetFloat(table ? table->GetFloat(a.Int(1), a.Int(2), a.Float(3)) : a.Float(3));
        return;
    }
    case kGetTableString: result->SetString(TableString(a)); return;
    case kFindTableRowByInt: {
        IEXTableReader* table = a.Table(2);
        // A missing table answers -1 here, unlike the 0 used for counts and types, because 0 is
        // itself a position: the column names above are numbered from 0.
        result->SetInt(table ? table->FindRowByIntKey(a.Int(1)) : -1);
        return;
    }
    case kFindTableRowByString: {
        IEXTableReader* table = a.Table(2);
        result->SetInt(table ? table->FindRowByStringKey(a.String(1).c_str()) : -1);
        return;
    }
    case kFindTableColumn: {
        IEXTableReader* table = a.Table(2);
        result->SetInt(table ? table->FindColumn(a.String(1).c_str()) : -1);
        return;
    }
    case kGetTreeCount: {
        IEXTreeReader* tree = a.Tree(1);
        result->SetInt(tree ? tree->GetTreeCount() : 0);
        return;
    }
    case kGetValueCount: {
        IEXTreeReader* tree = a.Tree(1);
        result->SetInt(tree ? tree->GetValueCount() : 0);
        return;
    }
    case kGetTreeName: result->SetBool(NthName(a, true)); return;
    case kGetValueName: result->SetBool(NthName(a, false)); return;
    case kGetTreeNames: result->SetBool(AppendNames(a, true)); return;
    case kGetValueNames: result->SetBool(AppendNames(a, false)); return;
    case kGetTableColumnNames: result->SetBool(TableColumnNames(a)); return;
    // An unknown index gets an invalid result, not a 0 or false that could pass for a real answer.
    default: result->SetInvalid(); return;
    }
}

// Runs on each CreateMainEXFile. The dispatcher carries no state pointer, as the calls it makes
// look the state up anew, so it also serves a state created after it was registered.
void RegisterMainEXFileLibrary() { (void)hllbinder::RegisterDispatcher("MainEXFile", &MainEXFileDispatch); }

}  // namespace mainexfile
