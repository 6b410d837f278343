/*
 * Carries out numbered calls from a script on a list of EX documents, in which a handle is simply
 * a position. EXWriterDispatch creates and deletes documents itself and passes the other calls to
 * CallOnDocument, which reads the arguments and picks a helper. Edits that store values or columns
 * go through ResolveForWriting, which makes what the path lacks and returns the data to fill. The
 * list is one static object shared by all calls, and an edit that fails answers false.
 */
#include "exdata/ex_writer_library.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "exdata/define_data.h"
#include "exdata/define_factory.h"
#include "exdata/define_path.h"
#include "exdata/define_table.h"
#include "exdata/define_tree.h"
#include "exdata/define_type.h"
#include "exdata/ex_analyser.h"
#include "exdata/ex_binary_analyser.h"
#include "exdata/ex_text_writer.h"
#include "foundation/debug_info.h"
#include "foundation/main_system.h"
#include "foundation/named_path.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/obj_type.h"

namespace exfile {

namespace {

using vant3vm::SHLLArg;
using vant3vm::SVMValue;

// A document's analyser keeps the parse log of its last load.
class CEXWriterDocument final : public CDefineDataFactory {
public:
    CEXAnalyser analyser;
};

// Made on first use. The entries have the base type because GetDefineDataFactoryList hands out
// this same list, and a null entry is a free handle.
std::vector<std::unique_ptr<CDefineDataFactory>>& EXWriterDocuments() {
    static std::vector<std::unique_ptr<CDefineDataFactory>> documents;
    return documents;
}

// Null for a handle out of range or a deleted document. The cast is not checked, so whoever fills
// the list through GetDefineDataFactoryList must put in nothing but CEXWriterDocument objects.
CEXWriterDocument* FindEXWriterDocument(int32_t handle) {
    auto& documents = EXWriterDocuments();
    if (handle < 0 || static_cast<size_t>(handle) >= documents.size()) return nullptr;
    return static_cast<CEXWriterDocument*>(documents[static_cast<size_t>(handle)].get());
}

// The lowest free handle is used again: with 0, 1 and 2 in use and 1 deleted, the next document is
// 1, and a script still holding the old 1 now reaches the new document.
int32_t CreateEXWriterDocument() {
    auto& documents = EXWriterDocuments();
    for (size_t i = 0; i < documents.size(); ++i) {
        if (!documents[i]) {
            documents[i] = std::make_unique<CEXWriterDocument>();
            return static_cast<int32_t>(i);
        }
    }
    documents.push_back(std::make_unique<CEXWriterDocument>());
    return static_cast<int32_t>(documents.size() - 1);
}

IDebugFile* WriterConstantSource() { return mainsystem::QueryService<IDebugFile>(kIID_IDebugFile); }

// Removes a node and each parent it leaves without children, up to the tree
// definition itself.
void RemoveNodeUpwards(CDefineDataFactory& set, const std::string& treeName, CDefineDataTree* node) {
    // For a.b.c, where b has only c and a also has d, c and b go and a stays. The parent is
    // fetched before the removal, so that node is not used after it.
    while (node && node->GetParent()) {
        CDefineDataTree* parent = node->GetParent();
        parent->RemoveChild(node->GetName());
        if (!parent->GetChildren().empty()) return;
        node = parent;
    }
    // Reached when the root has no children left, or when the node was the root itself.
    set.Remove(treeName);
}

// Walks a dotted path from its tree definition, creating what is missing; a
// node that gains a child loses its value. An empty name removes the node
// reached so far and fails.
CDefineDataTree* WalkForWriting(CDefineDataFactory& set, const std::vector<std::string>& names) {
    // No deeper than either form of EX data can read back.
    if (names.size() > static_cast<size_t>(kMaxNestingDepth) + 1) return nullptr;
    // The first name is the definition and the rest are nodes below its root, so n names reach
    // depth n - 1; hence the 1 added to the limit above.
    CDefineData* top = set.GetOrCreate(names.front(), -1);
    top->SetType(TypeCode(EDefineType::Tree));
    CDefineDataTree* node = top->GetOrCreateTree();
    for (size_t i = 1; i < names.size(); ++i) {
        if (names[i].empty()) {
            RemoveNodeUpwards(set, names.front(), node);
            return nullptr;
        }
        CDefineDataTree* child = node->FindChild(names[i]);
        if (!child) {
            node->DiscardValue();
            child = node->AddChild(names[i]);
        }
        node = child;
    }
    return node;
}

// Without a full stop the path names a definition, which is returned as it stands or newly made. A
// dotted path names a tree node, which is cleared before its value is fetched. The result is null
// for an empty path, one that is too deep, or one with an empty name after the first.
CDefineData* ResolveForWriting(CDefineDataFactory& set, const std::string& path) {
    if (path.empty()) return nullptr;
    if (path.find('.') == std::string::npos) return set.GetOrCreate(path, -1);
    CDefineDataTree* node = WalkForWriting(set, SplitDefinePath(path));
    if (!node) return nullptr;
    node->Clear();
    return node->GetOrCreateValue(-1);
}

// False if there is nothing at the path. Removing a node also takes away the parents it leaves
// empty, possibly the whole definition.
bool RemoveWriterDefinition(CDefineDataFactory& set, const std::string& path) {
    if (path.find('.') == std::string::npos) return set.Find(path) && set.Remove(path);
    CDefineDataTree* node = set.FindTreeNode(path);
    if (!node) return false;
    RemoveNodeUpwards(set, SplitDefinePath(path).front(), node);
    return true;
}

// How many levels of nodes lie below the node; trees are never deeper than
// the reader allows, which bounds the recursion.
int TreeHeight(const CDefineDataTree& node) {
    int height = 0;
    // A node without children has height 0; one with a child and a grandchild has height 2.
    for (const auto& child : node.GetChildren()) height = std::max(height, TreeHeight(*child) + 1);
    return height;
}

// A destination inside the source (or the source itself) would leave the
// moved part owning itself.
bool LiesWithin(const std::vector<std::string>& inner, const std::vector<std::string>& outer) {
    if (inner.size() < outer.size()) return false;
    // Whole names are compared, without their quotes: a.b.c lies within a.b, but a.bc does not.
    for (size_t i = 0; i < outer.size(); ++i)
        if (RemoveQuotes(inner[i]) != RemoveQuotes(outer[i])) return false;
    return true;
}

// A definition that is not a tree is moved by swapping its data, a tree or tree node by swapping
// nodes. In both cases the destination is made first and the source is removed last.
bool MoveWriterDefinition(CDefineDataFactory& set, const std::string& source, const std::string& destination) {
    if (source.empty() || destination.empty() || set.Exists(destination)) return false;
    const std::vector<std::string> sourceNames = SplitDefinePath(source);
    const std::vector<std::string> destinationNames = SplitDefinePath(destination);
    if (LiesWithin(destinationNames, sourceNames)) return false;
    const bool dotted = source.find('.') != std::string::npos;
    CDefineData* plain = dotted ? nullptr : set.Find(source);
    if (plain && plain->GetType() != TypeCode(EDefineType::Tree)) {
        CDefineData* target = ResolveForWriting(set, destination);
        if (!target || !target->Swap(plain)) {
            // Nothing existed at the destination on entry, so what is there now was made by this
            // call and can be taken away again.
            RemoveWriterDefinition(set, destination);
            return false;
        }
        return RemoveWriterDefinition(set, source);
    }
    const CDefineDataTree* sourceNode = plain || dotted ? set.FindTreeNode(source) : nullptr;
    if (sourceNode) {
        // The depth the deepest moved node would have: a destination a.b.c lies at depth 2, and
        // with a source of height 3 that makes 5. It is checked before the walk, so a refusal
        // changes nothing.
        const size_t depth = destinationNames.size() - 1 + static_cast<size_t>(TreeHeight(*sourceNode));
        if (depth > static_cast<size_t>(kMaxNestingDepth)) return false;
        CDefineDataTree* target = WalkForWriting(set, destinationNames);
        // Looked up again after the walk, which may have added or changed nodes in this same
        // document.
        CDefineDataTree* from = target ? set.FindTreeNode(source) : nullptr;
        if (!target || !from || !target->Swap(from)) {
            if (target) RemoveWriterDefinition(set, destination);
            return false;
        }
    }
    // After a swap the source holds only what the new destination had, and removing it completes
    // the move. A source that was not found also comes here, and the removal answers false.
    return RemoveWriterDefinition(set, source);
}

// The flag belongs to whole definitions, so a dotted path is refused. A name not yet in the set
// gets a new definition.
bool SetWriterDefinitionPartial(CDefineDataFactory& set, const std::string& name, bool partial) {
    if (name.find('.') != std::string::npos) return false;
    set.GetOrCreate(name, -1)->SetPartial(partial);
    return true;
}

// A value of type 1, 2 or 3 from the argument at n.
struct SScalarArg {
    int32_t type;
    const SHLLArg* arg;

    // A missing argument still stores something: 0, 0.0 or an empty string, according to the type.
    void StoreInto(CDefineData* data) const {
        if (type == TypeCode(EDefineType::Int)) data->SetInt(arg ? arg->GetInt() : 0);
        if (type == TypeCode(EDefineType::Float)) data->SetFloat(arg ? arg->GetFloat() : 0.0f);
        if (type == TypeCode(EDefineType::String)) data->SetStringValue(arg ? arg->GetString() : std::string());
    }
};

bool AppendWriterArrayValue(CDefineDataFactory& set, const std::string& path, const SScalarArg& value) {
    CDefineData* data = ResolveForWriting(set, path);
    if (!data) return false;
    data->SetType(TypeCode(EDefineType::Array));
    value.StoreInto(data->GetOrCreateArray()->AddElement(-1));
    return true;
}

bool AddWriterColumn(CDefineDataFactory& set, const std::string& path, const std::string& name, int32_t type, bool key) {
    CDefineData* data = ResolveForWriting(set, path);
    if (!data) return false;
    data->SetType(TypeCode(EDefineType::Table));
    CFormatDataList& columns = data->GetOrCreateTable()->GetColumns();
    // Checked before the column is added, so a second key is refused with the columns unchanged.
    if (key && columns.HasKey()) return false;
    // A name already in the list keeps its position and gets the new type and key flag. A float
    // column never becomes the key, though the call still succeeds.
    CFormatData* column = columns.FindOrAdd(name);
    column->type = type;
    column->isKey = key && type != TypeCode(EDefineType::Float);
    return true;
}

bool AppendWriterCell(CDefineDataFactory& set, const std::string& path, const SScalarArg& value) {
    CDefineData* data = ResolveForWriting(set, path);
    if (!data || data->GetType() != TypeCode(EDefineType::Table)) return false;
    CDefineDataTable* table = data->GetOrCreateTable();
    const int columns = table->GetColumnCount();
    CDefineDataArray* row = table->GetRowCount() > 0 ? table->GetRow(table->GetRowCount() - 1) : nullptr;
    // Rows fill from left to right: with three columns, the fourth cell opens the second row. With
    // no columns each cell opens a row of its own, and the call answers false.
    if (!row || row->GetSize() >= columns) row = table->AddRow();
    // Read before the cell is added, so it is the index of the new cell and of its column.
    const int position = row->GetSize();
    CDefineData* cell = row->AddElement(-1);
    value.StoreInto(cell);
    // The cell stays even where it does not fit its column.
    const CFormatData* column = table->GetColumns().Get(position);
    return column && column->type == cell->GetType();
}

// Reads arguments by position, giving 0, false, an empty string or null for one that is missing.
// It does not know how many there are, so a caller may ask only for positions its function has.
class CWriterArgs {
public:
    explicit CWriterArgs(SHLLArg** args) : m_args(args) {}
    const SHLLArg* At(int n) const { return m_args ? m_args[n] : nullptr; }
    int32_t Int(int n) const { return At(n) ? At(n)->GetInt() : 0; }
    bool Bool(int n) const { return At(n) && At(n)->GetBool(); }
    std::string String(int n) const { return At(n) ? At(n)->GetString() : std::string(); }
    IString* StringObject(int n) const { return At(n) ? At(n)->GetStringObject() : nullptr; }

private:
    SHLLArg** m_args;
};

// Argument 0 is the document's handle, already used by the dispatcher, so the function's own
// arguments start at 1.
bool CallOnDocument(CEXWriterDocument& doc, unsigned index, const CWriterArgs& a) {
    switch (index) {
    case kEXWriterLoadDocumentFile: {
        // The document is emptied before the path is checked, so a refused path leaves it empty
        // too.
        doc.Clear();
        std::string full;
        if (!filesystem::CheckNamedPath(a.String(1), filesystem::ENamedPathForm::Any, full)) return false;
        return doc.analyser.LoadTextFile(full, doc, WriterConstantSource());
    }
    case kEXWriterSaveDocumentFile: {
        std::string full;
        if (!filesystem::CheckNamedPath(a.String(1), filesystem::ENamedPathForm::Any, full)) return false;
        return WriteEXTextFile(doc, full);
    }
    case kEXWriterLoadDocumentText:
        doc.Clear();
        return doc.analyser.LoadTextMemory(a.String(1), doc, WriterConstantSource());
    case kEXWriterGetDocumentText: return doc.WriteText(a.StringObject(1));
    case kEXWriterRemoveDefinition: return RemoveWriterDefinition(doc, a.String(1));
    case kEXWriterMoveDefinition: return MoveWriterDefinition(doc, a.String(1), a.String(2));
    case kEXWriterSetDefinitionPartial: return SetWriterDefinitionPartial(doc, a.String(1), a.Bool(2));
    case kEXWriterSetIntValue:
    case kEXWriterSetFloatValue:
    case kEXWriterSetStringValue: {
        CDefineData* data = ResolveForWriting(doc, a.String(1));
        if (!data) return false;
        // The type comes from the order of the enumerators: for kEXWriterSetStringValue, 11 - 9 +
        // 1 = 3, a string. The array and cell functions below do the same, so each group must stay
        // in the order int, float, string.
        SScalarArg{static_cast<int32_t>(index - kEXWriterSetIntValue) + 1, a.At(2)}.StoreInto(data);
        return true;
    }
    case kEXWriterAppendArrayInt:
    case kEXWriterAppendArrayFloat:
    case kEXWriterAppendArrayString:
        return AppendWriterArrayValue(doc, a.String(1), {static_cast<int32_t>(index - kEXWriterAppendArrayInt) + 1, a.At(2)});
    case kEXWriterAddIntColumn: return AddWriterColumn(doc, a.String(1), a.String(2), TypeCode(EDefineType::Int), a.Bool(3));
    case kEXWriterAddFloatColumn: return AddWriterColumn(doc, a.String(1), a.String(2), TypeCode(EDefineType::Float), false);
    case kEXWriterAddStringColumn:
        return AddWriterColumn(doc, a.String(1), a.String(2), TypeCode(EDefineType::String), a.Bool(3));
    case kEXWriterAppendIntCell:
    case kEXWriterAppendFloatCell:
    case kEXWriterAppendStringCell:
        return AppendWriterCell(doc, a.String(1), {static_cast<int32_t>(index - kEXWriterAppendIntCell) + 1, a.At(2)});
    default: return false;
    }
}

}  // namespace

std::vector<std::unique_ptr<CDefineDataFactory>>& GetDefineDataFactoryList() { return EXWriterDocuments(); }

// With the list empty, handles start again from 0.
void DeleteAllEXWriterDocuments() {
    auto& documents = EXWriterDocuments();
    documents.clear();
    documents.shrink_to_fit();
}

void EXWriterDispatch(SVMValue* result, unsigned index, SHLLArg** args) {
    if (result == nullptr) return;
    const CWriterArgs a(args);
    if (index == kEXWriterCreateDocument) {
        result->SetInt(CreateEXWriterDocument());
        return;
    }
    if (index == kEXWriterDeleteDocument) {
        const int32_t handle = a.Int(0);
        // Only the entry is emptied; erasing it would shift the handles of the documents after it.
        // The result is void even if the handle named nothing.
        if (FindEXWriterDocument(handle)) EXWriterDocuments()[static_cast<size_t>(handle)].reset();
        result->SetType(vant3vm::kTypeVoid);
        return;
    }
    // An unknown function gives an invalid result rather than false, and is turned down before the
    // handle is looked at.
    if (index >= kEXWriterFunctionCount) {
        result->SetInvalid();
        return;
    }
    CEXWriterDocument* doc = FindEXWriterDocument(a.Int(0));
    // The null test comes first, so an unknown or deleted handle answers false without a call.
    result->SetBool(doc != nullptr && CallOnDocument(*doc, index, a));
}

void CreateEXWriterLibrary() {
    DeleteAllEXWriterDocuments();
    (void)hllbinder::RegisterDispatcher("EXWriter", &EXWriterDispatch);
}

}  // namespace exfile
