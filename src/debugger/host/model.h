// The analysis debugger's view of the running script machine, for the
// external analysis tool: names and types of pages and slots, value texts,
// the call frames, a reference-count audit of the page heap and a search
// for references to a page. It holds the breakpoint list and file too. It
// reads the machine only through its debug views and the debug-information
// file, on the main thread, while the machine is paused or between two
// instructions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/debugfile/token_result.h"
#include "debugger/host/breakpoint.h"
#include "debugger/host/breakpoint_file.h"

class IDebugFile;
class IDebugFileObjType;
class IVMDebug;
class IVMDebugPage;
class IVMDebugAinFile;

namespace zelkanalysis {

// A text the machine may answer with null, as the empty text.
inline const char* OrEmpty(const char* text) { return text ? text : ""; }

// Words the machine keeps per delegate entry.
inline constexpr int32_t kDelegateEntryWords = 3;

// Type codes of references (a string is one: its word names a page); an
// optional asks its element.
bool IsReferenceType(const IDebugFileObjType* type);
// The words a value of the type occupies in a page; 0 for codes that have
// no place there.
int32_t SlotWidth(const IDebugFileObjType* type);
// A compiled function name as the tool lists it: "C@0" gives "C::C", "C@1"
// "C::~C", "C@2" "C::!C", "C@name" "C::name"; a name without "@" is kept.
std::string FunctionDisplayName(const std::string& raw);

struct SCallFrame {
    int32_t localPage = -1;
    int32_t thisPage = -1;
    std::string rawName;
    std::string displayName;
};

// The calls as the tool lists them: from the second-outermost entry of the
// machine's function stack (the outermost is its bottom, no call) to the
// innermost.
class CCallFrames {
public:
    // The machine's run control, page view and code view; all must exist.
    bool Bind();
    void Bind(IVMDebug* control, IVMDebugPage* pages, IVMDebugAinFile* code);
    void Rebuild();
    const std::vector<SCallFrame>& GetFrames() const { return m_frames; }

private:
    IVMDebug* m_control = nullptr;
    IVMDebugPage* m_pages = nullptr;
    IVMDebugAinFile* m_code = nullptr;
    std::vector<SCallFrame> m_frames;
};

struct SReferenceMismatch {
    int32_t page = -1;
    // The references the walk counted; the page's own count is the view's.
    int32_t counted = 0;
};

// What a list or image shows for what it leaves past its budget's parts.
inline constexpr char kRestMarker[] = "{...}";

struct SReferenceHit {
    int32_t kind = -1;
    int32_t page = -1;
    int32_t slot = -1;
    std::string pageTypeName;
    std::string slotName;
};

class CModel {
public:
    // Kinds of a page as the page view reports them.
    static constexpr int32_t kGlobalPage = 0;
    static constexpr int32_t kLocalPage = 1;
    static constexpr int32_t kStringPage = 2;
    static constexpr int32_t kArrayPage = 3;
    static constexpr int32_t kStructPage = 4;
    static constexpr int32_t kDelegatePage = 5;

    // The breakpoint file under the base folder, or at the given path.
    explicit CModel(const IDebugFile* debugFile);
    CModel(const IDebugFile* debugFile, std::string breakPointFilePath);
    virtual ~CModel();
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;

    // Takes the machine's views from the machine service of the main
    // system; false unless all three exist (and then the call frames' too).
    bool Bind();

    const IDebugFile* GetDebugFile() const { return m_debugFile; }
    IVMDebug* GetRunControl() const { return m_control; }
    IVMDebugPage* GetPageView() const { return m_pages; }
    IVMDebugAinFile* GetCodeView() const { return m_code; }
    // Names are found through an index of the code view's variables that
    // lives as long as the binding.
    SEvaluationContext GetContext() const { return {m_pages, m_code, nullptr, &m_names}; }
    CCallFrames& GetCallFrames() { return m_callFrames; }
    CBreakPointList& GetBreakPoints() { return m_breakPoints; }
    CBreakPointFile& GetBreakPointFile() { return m_breakPointFile; }

    // ---- the debug-information file's source files
    std::string FileName(int32_t fileIndex) const;
    // The first file of exactly that name; -1 when none.
    int32_t FindFileIndex(const std::string& name) const;

    // ---- pages and slots
    // A string page's name is its text, copied as far as the budget given
    // goes and then ending in "...".
    std::string PageTypeName(int32_t page, CReadBudget* budget = nullptr) const;
    int32_t SlotCount(int32_t page) const;
    std::string SlotName(int32_t page, int32_t slot) const;
    const IDebugFileObjType* SlotType(int32_t page, int32_t slot) const;
    int32_t SlotTypeCode(int32_t page, int32_t slot) const;
    std::string SlotTypeName(int32_t page, int32_t slot) const;
    // Holds a page of its own: anything but numbers, strings, optionals and
    // enums.
    bool IsObjectSlot(int32_t page, int32_t slot) const;
    bool SlotValue(int32_t page, int32_t slot, int32_t& value) const;
    // A string's text is copied as far as the budget given goes and then
    // ends in "...": a view of many slots takes one budget for them all.
    bool SlotValueText(int32_t page, int32_t slot, std::string& text, CReadBudget* budget = nullptr) const;
    bool SetSlotValue(int32_t page, int32_t slot, int32_t value);
    std::string ValueText(const IDebugFileObjType* type, int32_t value, CReadBudget* budget = nullptr) const;
    std::string TypeName(const IDebugFileObjType* type) const;
    std::string StructNameOfPage(int32_t page) const;
    bool DelegateEntryText(int32_t page, int32_t entry, std::string& text) const;
    // The data bytes of every page that exists.
    int32_t TotalPageBytes() const;

    // ---- the heap as a whole
    // Counts the references reachable from the globals, the calls and the
    // struct-page stack and compares them with each page's own count. True
    // when the walk succeeded and nothing differed.
    bool AuditReferences(std::vector<SReferenceMismatch>& mismatches) const;
    // Every slot of a global, local, array or struct page that refers to
    // the page, then every struct-page stack entry that is it, as many as
    // the budget's parts (its own without one); past them one hit more,
    // its page type name "{...}" and its page and slot -1, stands for the
    // rest and the search ends.
    bool FindReferences(int32_t page, std::vector<SReferenceHit>& hits, CReadBudget* budget = nullptr) const;

private:
    const IDebugFile* m_debugFile;
    IVMDebug* m_control = nullptr;
    IVMDebugPage* m_pages = nullptr;
    IVMDebugAinFile* m_code = nullptr;
    mutable CVariableNames m_names;
    CCallFrames m_callFrames;
    CBreakPointList m_breakPoints;
    CBreakPointFile m_breakPointFile;
};

}  // namespace zelkanalysis
