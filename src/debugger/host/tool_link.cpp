/*
 * Answers the analysis tool's requests about the machine being debugged. A message first refreshes
 * the controller, then reads or changes the model or the run state; replies are built field by
 * field in a file image and go to the one connection whose hello was taken last. That hello also
 * reloads the breakpoints and registers the trace, and the matching goodbye undoes the hold on the
 * machine. Slot lists draw on a read budget and end with a rest record when it runs short. A
 * variable to be shown while no tool is attached waits until a page request has been answered.
 */
#include "debugger/host/tool_link.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "debugger/debugfile/token_result.h"
#include "debugger/host/breakpoint_sync.h"
#include "debugger/host/controller.h"
#include "debugger/host/model.h"
#include "debugger/host/model_images.h"
#include "foundation/debug_info.h"
#include "foundation/fileimage.h"
#include "foundation/imemory.h"
#include "vm/debug_views.h"

namespace zelkanalysis {

namespace {

// Type codes as the model's SlotTypeCode gives them; the code of a slot decides how an edited text
// is parsed.
constexpr int32_t kIntCode = 10;
constexpr int32_t kFloatCode = 11;
constexpr int32_t kStringCode = 12;
constexpr int32_t kStructCode = 13;
constexpr int32_t kBoolCode = 47;
constexpr int32_t kLongIntCode = 92;

// Exactly one number, as "%d" reads it, and nothing else but blanks.
bool ReadOneInt(const std::string& text, int32_t& value) {
    int consumed = 0;
    // The %n stores how far the scan came, after trailing blanks. "12 " gives 3 of 3 characters
    // and passes; "12x" stops at 2 of 3 and fails, as does a text with a 0 byte inside.
    return std::sscanf(text.c_str(), "%d %n", &value, &consumed) == 1 &&
           static_cast<size_t>(consumed) == text.size();
}

bool ReadOneFloat(const std::string& text, float& value) {
    int consumed = 0;
    return std::sscanf(text.c_str(), "%f %n", &value, &consumed) == 1 &&
           static_cast<size_t>(consumed) == text.size();
}

}  // namespace

bool CToolLink::Start() {
    // An attached tool needs no second process; m_start covers the time between the launch and the
    // hello.
    if (m_tool != 0) return true;
    return m_start.Start(kAnalysisToolFile);
}

// The trace is registered only when the controller can bind a machine; the tool stays attached
// either way.
void CToolLink::Reattach() {
    ReloadBreakPoints(m_model);
    (void)m_model.Bind();
    if (m_controller.BindVM()) m_controller.RegisterTrace(true);
}

// With no tool attached m_tool is 0 and SendToTool sends nothing, so the handlers need not check
// for themselves.
void CToolLink::Send(uint32_t message, int64_t wParam, int64_t lParam, const fileimage::CFileImageMaker* image) {
    if (image)
        debugplugin::SendToTool(m_tool, message, wParam, lParam, image->GetData(), image->GetSize());
    else
        debugplugin::SendToTool(m_tool, message, wParam, lParam);
}

void CToolLink::OnMessage(platform::WindowHandle, uint32_t message, int64_t wParam, int64_t lParam) {
    m_controller.Refresh();
    // Pages, slots, files and lines are 32-bit numbers; a connection in lParam is compared in its
    // full width instead.
    const auto w32 = static_cast<int32_t>(wParam);
    const auto l32 = static_cast<int32_t>(lParam);
    switch (message) {
    case kHello:
        // A repeated hello of the attached connection changes nothing, while another connection's
        // hello takes over. The goodbye of the one replaced then fails the test in kGoodbye and
        // cannot detach its successor.
        if (lParam != 0 && lParam != m_tool) {
            m_tool = lParam;
            m_start.Reset();
            Reattach();
        }
        break;
    case kGoodbye: {
        if (lParam != m_tool) break;
        m_tool = 0;
        IVMDebug* control = m_controller.GetRunControl();
        // A machine left stopped would have no tool to continue it. LeaveDebugLoop is called even
        // when the machine is already going.
        if (control && !control->IsGoing()) control->Continue();
        if (control) control->LeaveDebugLoop();
        m_controller.SetPausedByDebugger(false);
        // Nobody is left to resume a machine that a breakpoint stops.
        m_controller.RegisterTrace(false);
        break;
    }
    case kCatalogue: {
        fileimage::CFileImageMaker image;
        // An incomplete catalogue is not sent at all.
        if (BuildCatalogue(image)) Send(kCatalogue, 0, 0, &image);
        break;
    }
    case kBreakPointList: OnBreakPointList(); break;
    case kRunState:
        if (m_tool != 0) SendRunState();
        break;
    case kRunCommand:
        if (m_tool != 0) OnRunCommand(wParam);
        break;
    case kPosition: SendPosition(); break;
    case kToggleBreakPoint: ToggleBreakPoint(m_model, w32, l32); break;
    case kToggleBreakPointEnabled: ToggleBreakPointEnabled(m_model, w32, l32); break;
    case kValue: OnValue(w32, l32, false); break;
    case kOpenSource: m_controller.OpenSourceFile(w32, l32); break;
    case kShowVariableRequest: OnValue(w32, l32, true); break;
    case kSlotList: OnSlotList(w32, wParam); break;
    case kElement: OnElement(w32, l32); break;
    case kPageList: {
        fileimage::CFileImageMaker image;
        WritePageList(m_model, image);
        image.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(m_model.TotalPageBytes())));
        Send(kPageList, 0, 0, &image);
        break;
    }
    case kPageContent: OnPageContent(w32, l32); break;
    case kValueChange: (void)ApplyValueChange(debugplugin::GetDeliveredImage()); break;
    case kAudit: {
        std::vector<SReferenceMismatch> mismatches;
        const bool clean = m_model.AuditReferences(mismatches);
        IVMDebugPage* pages = m_model.GetPageView();
        fileimage::CFileImageMaker image;
        image.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(mismatches.size())));
        // A string page is named by its text: the list's texts take one budget.
        CReadBudget budget(pages);
        for (const SReferenceMismatch& mismatch : mismatches) {
            image.WriteInt32(mismatch.page);
            // -1 takes the place of the stored count when there is no page view, so the record
            // keeps its four fields.
            image.WriteInt32(pages ? pages->GetPageRefCount(mismatch.page) : -1);
            image.WriteInt32(mismatch.counted);
            image.WriteString(m_model.PageTypeName(mismatch.page, &budget));
        }
        // wParam is 1 only when the audit reports success and also listed no mismatch.
        Send(kAudit, clean && mismatches.empty() ? 1 : 0, 0, &image);
        break;
    }
    case kReferenceSearch: {
        std::vector<SReferenceHit> hits;
        // A search that fails gets no reply; one that succeeds without hits gets a count of 0.
        if (!m_model.FindReferences(w32, hits)) break;
        fileimage::CFileImageMaker image;
        image.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(hits.size())));
        for (const SReferenceHit& hit : hits) {
            image.WriteInt32(hit.kind);
            image.WriteInt32(hit.page);
            image.WriteInt32(hit.slot);
            image.WriteString(hit.pageTypeName);
            image.WriteString(hit.slotName);
        }
        Send(kReferenceSearch, w32, 0, &image);
        break;
    }
    default:
        break;
    }
}

void CToolLink::SendRunState() {
    IVMDebug* control = m_controller.GetRunControl();
    // Without a run control the machine is reported as not going.
    Send(kRunState, control && control->IsGoing() ? 1 : 0, 0);
}

void CToolLink::SendPosition() {
    int32_t file = -1;
    int32_t line = -1;
    m_controller.PositionOf(m_controller.CurrentAddress(), file, line);
    // No reply is sent when the current address belongs to no known source line.
    if (file == -1 || line == -1) return;
    fileimage::CFileImageMaker image;
    WriteCallStack(m_model, image);
    Send(kPosition, file, line, &image);
}

// Pause and continue act only when they would change the state, so a command sent twice does no
// harm. The position and run state follow whatever the command was, even an unknown one, which
// keeps the tool's display in step.
void CToolLink::OnRunCommand(int64_t command) {
    IVMDebug* control = m_controller.GetRunControl();
    switch (command) {
    case 0:
        if (control && control->IsGoing()) m_controller.Pause();
        break;
    case 1:
        if (control && !control->IsGoing()) {
            control->Continue();
            m_controller.SetPausedByDebugger(false);
        }
        break;
    case 2:
        // A single step is taken only while the debugger itself holds the machine paused.
        if (m_controller.IsPausedByDebugger() && control) control->Step();
        m_controller.Refresh();
        break;
    case 3: m_controller.StepLine(); break;
    case 4: m_controller.StepLine2(); break;
    case 5: m_controller.StepOut(); break;
    case 6: m_controller.StepOver(); break;
    default: break;
    }
    SendPosition();
    SendRunState();
}

// Looks up one variable record of a source file and evaluates it in the current context. The tool
// gets either its description as text or, with show set, the page and slot it refers to; an
// unknown record gets no reply.
void CToolLink::OnValue(int32_t file, int32_t index, bool show) {
    const IDebugFile* debugFile = m_model.GetDebugFile();
    const IDebugFileVarSource* source = debugFile ? debugFile->GetVarSource(file, index) : nullptr;
    if (!source) return;
    const CTokenResult value = CTokenResult::FromVarSource(*source, m_model.GetContext());
    if (show) {
        ShowVariable(value.GetPage(), value.GetSlot());
        return;
    }
    fileimage::CFileImageMaker image;
    image.WriteString(value.Describe());
    Send(kValue, file, index, &image);
}

void CToolLink::ShowVariable(int32_t page, int32_t slot) {
    // Only the latest request is remembered; OnPageContent sends it once a tool has asked for a
    // page.
    if (m_tool == 0) {
        m_pendingPage = page;
        m_pendingSlot = slot;
        return;
    }
    debugplugin::SendToTool(m_tool, platform::ipc::kToolRaiseMessage, 0, 0);
    // Read once, so the three totals in the image agree.
    const uint32_t total = static_cast<uint32_t>(m_model.TotalPageBytes());
    fileimage::CFileImageMaker image;
    SResolvedPage global;
    SResolvedPage shown;
    CReadBudget budget(m_model.GetPageView());
    // The image holds page 0, the total, the call stack, the total again, the page to show and the
    // total once more. Both pages draw on one budget, so a large page 0 leaves less for the
    // second.
    if (!WritePageContent(m_model, image, 0, -1, global, &budget)) return;
    image.WriteInt32(static_cast<int32_t>(total));
    WriteCallStack(m_model, image);
    image.WriteInt32(static_cast<int32_t>(total));
    if (!WritePageContent(m_model, image, page, -1, shown, &budget)) return;
    image.WriteInt32(static_cast<int32_t>(total));
    Send(kShowVariable, shown.page, slot, &image);
}

void CToolLink::OnPageContent(int32_t page, int32_t slot) {
    fileimage::CFileImageMaker image;
    SResolvedPage resolved;
    if (!WritePageContent(m_model, image, page, slot, resolved)) return;
    image.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(m_model.TotalPageBytes())));
    Send(kPageContent, resolved.page, resolved.slot, &image);
    // The pair -1, -1 means that nothing is waiting. The reply to the request itself has already
    // gone out, so the tool gets its page before the variable.
    if (m_pendingPage == -1 && m_pendingSlot == -1) return;
    const int32_t pendingPage = m_pendingPage;
    const int32_t pendingSlot = m_pendingSlot;
    // Cleared before the call, because ShowVariable stores the pair anew when no tool is attached.
    m_pendingPage = -1;
    m_pendingSlot = -1;
    ShowVariable(pendingPage, pendingSlot);
}

// The page -1 stands for the current local page. The reply carries the request's wParam unchanged,
// not the page found, so the tool can match it to what it asked.
void CToolLink::OnSlotList(int32_t page, int64_t asked) {
    IVMDebugPage* pages = m_model.GetPageView();
    if (!pages) return;
    if (page == -1) page = pages->GetCurrentLocalPage();
    const int32_t count = m_model.SlotCount(page);
    CReadBudget budget(pages);
    const auto kept = static_cast<int32_t>(budget.TakePartsUpTo(count));
    // The count must equal the records that follow, including the rest record for slots left out:
    // 1000 slots with room for 300 give 301, while 300 with room for all give 300.
    const uint32_t written = static_cast<uint32_t>(kept) + (kept < count ? 1 : 0);
    fileimage::CFileImageMaker image;
    switch (pages->GetPageKind(page)) {
    case CModel::kLocalPage: {
        const int32_t thisPage = pages->GetObjectPage(page);
        // A negative object page means that the function has no "this", so the list is the slots
        // alone.
        if (thisPage < 0) {
            image.WriteInt32(static_cast<int32_t>(written));
            break;
        }
        // The "this" record is written by hand ahead of the slots and counts as one more, so the
        // 301 of a shortened list becomes 302. Its fields must keep their order and number, or the
        // tool would misread the records after it.
        image.WriteInt32(static_cast<int32_t>(written + 1));
        image.WriteInt32(kStructCode);
        image.WriteString(m_model.StructNameOfPage(thisPage));
        image.WriteString("this");
        image.WriteInt32(thisPage);
        image.WriteString("");
        image.WriteInt32(pages->GetPageRefCount(thisPage));
        image.WriteInt32(1);
        image.WriteInt32(thisPage);
        image.WriteInt32(0);
        image.WriteInt32(0);
        image.WriteInt32(0);
        image.WriteString("");
        break;
    }
    case CModel::kArrayPage:
    case CModel::kStructPage: image.WriteInt32(static_cast<int32_t>(written)); break;
    // A page of any other kind gets no reply.
    default: return;
    }
    for (int32_t slot = 0; slot < kept; ++slot)
        if (!WriteElementRecord(m_model, image, page, slot, &budget)) return;
    if (kept < count) WriteRestOfElements(image, page);
    Send(kSlotList, asked, 0, &image);
}

void CToolLink::OnElement(int32_t page, int32_t slot) {
    IVMDebugPage* pages = m_model.GetPageView();
    if (!pages) return;
    fileimage::CFileImageMaker image;
    switch (pages->GetPageKind(page)) {
    case CModel::kGlobalPage:
        // A global page sends only the slot asked for, with 0 where the other kinds put their
        // count. An empty array also writes 0, but no record follows it.
        image.WriteInt32(static_cast<int32_t>(0));
        if (!WriteElementRecord(m_model, image, page, slot)) return;
        break;
    case CModel::kArrayPage:
    case CModel::kStructPage: {
        // An array or struct is sent from its first slot on whatever slot was asked for; the slot
        // only goes back in the reply's lParam.
        const int32_t count = m_model.SlotCount(page);
        CReadBudget budget(pages);
        const auto kept = static_cast<int32_t>(budget.TakePartsUpTo(count));
        image.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(kept) + (kept < count ? 1 : 0)));
        for (int32_t i = 0; i < kept; ++i)
            if (!WriteElementRecord(m_model, image, page, i, &budget)) return;
        if (kept < count) WriteRestOfElements(image, page);
        break;
    }
    default: return;
    }
    Send(kElement, page, slot, &image);
}

void CToolLink::OnBreakPointList() {
    // The list is reloaded first, so the reply shows the breakpoints as they are stored now.
    ReloadBreakPoints(m_model);
    fileimage::CFileImageMaker image;
    const auto& entries = m_model.GetBreakPoints().GetEntries();
    image.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(entries.size())));
    for (const CBreakPoint& entry : entries) {
        image.WriteInt32(entry.GetFileIndex());
        image.WriteInt32(entry.GetLine());
        image.WriteUInt8(entry.IsEnabled() ? 1 : 0);
    }
    Send(kBreakPointList, 0, 0, &image);
}

// Writes the files with their texts and variable records, then the structs with their members,
// then the functions, each list behind its count. A missing record ends it with false, since a
// count already written could no longer be met; the caller then drops the image.
bool CToolLink::BuildCatalogue(fileimage::CFileImageMaker& image) const {
    const IDebugFile* debugFile = m_model.GetDebugFile();
    if (!debugFile) return false;
    const int32_t files = debugFile->GetFileCount();
    image.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(files)));
    for (int32_t f = 0; f < files; ++f) {
        image.WriteString(OrEmpty(debugFile->GetFileName(f)));
        IMemory* text = debugFile->GetFileText(f);
        const int size = text ? text->GetSize() : 0;
        // A missing or empty text is still written as an empty string, which keeps the later
        // fields in place.
        const uint8_t* bytes = text && size > 0 ? text->GetBuffer() : nullptr;
        if (bytes) {
            // The text ends at its first 0 byte (the stored one at the latest).
            const void* end = std::memchr(bytes, 0, static_cast<size_t>(size));
            const size_t length = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - bytes)
                                      : static_cast<size_t>(size);
            image.WriteString(std::string_view(reinterpret_cast<const char*>(bytes), length));
        } else {
            image.WriteString("");
        }
        const int32_t records = debugFile->GetVarSourceCount(f);
        image.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(records)));
        for (int32_t r = 0; r < records; ++r) {
            const IDebugFileVarSource* source = debugFile->GetVarSource(f, r);
            if (!source) return false;
            image.WriteInt32(source->GetKind());
            const IDebugFileObjType* type = source->GetType();
            // A record without a type gets the code -1 and an empty type name.
            image.WriteInt32(type ? type->GetTypeCode() : -1);
            image.WriteString(type ? OrEmpty(type->GetTypeNameRef()) : "");
            image.WriteString(OrEmpty(source->GetName()));
            image.WriteInt32(source->GetPosition1());
            image.WriteInt32(source->GetPosition2());
            image.WriteInt32(source->GetPosition3());
            image.WriteInt32(source->GetPosition4());
            image.WriteInt32(source->GetIndex());
            image.WriteInt32(source->GetFunction());
            image.WriteInt32(source->GetIntValue());
            // The float travels as its bit pattern, so no digits are lost in a conversion: 1.0 is
            // sent as 0x3F800000.
            image.WriteInt32(std::bit_cast<int32_t>(source->GetFloatValue()));
            image.WriteString(OrEmpty(source->GetStringValue()));
        }
    }
    const int32_t structs = debugFile->GetStructCount();
    image.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(structs)));
    for (int32_t s = 0; s < structs; ++s) {
        const IDebugFileStruct* record = debugFile->GetStruct(s);
        if (!record) return false;
        image.WriteString(OrEmpty(record->GetName()));
        image.WriteString(OrEmpty(record->GetText()));
        image.WriteInt32(record->GetNumber());
        const int32_t members = record->GetMemberCount();
        image.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(members)));
        for (int32_t m = 0; m < members; ++m) {
            const IDebugFileFunction* member = record->GetMember(m);
            if (!member) return false;
            image.WriteString(OrEmpty(member->GetName()));
            image.WriteString(OrEmpty(member->GetDetailText()));
            image.WriteInt32(member->GetDetailNumber());
        }
    }
    const int32_t functions = debugFile->GetFunctionCount();
    image.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(functions)));
    for (int32_t i = 0; i < functions; ++i) {
        const IDebugFileFunction* function = debugFile->GetFunction(i);
        if (!function) return false;
        image.WriteString(OrEmpty(function->GetName()));
        image.WriteString(OrEmpty(function->GetDetailText()));
        image.WriteInt32(function->GetDetailNumber());
    }
    return true;
}

// Reads an edit as a format word that must be 0, a page, a slot and the new text, and parses the
// text by the slot's present type. False means that the edit was refused; the tool gets no reply
// in either case.
bool CToolLink::ApplyValueChange(const std::vector<uint8_t>& bytes) {
    fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
    uint32_t format = 0;
    int32_t page = 0;
    int32_t slot = 0;
    std::string text;
    // A text whose end lies past the image is no edit.
    if (!reader.ReadUInt32(format) || format != 0 || !reader.ReadInt32(page) || !reader.ReadInt32(slot) ||
        !reader.ReadString(text))
        return false;
    IVMDebugPage* pages = m_model.GetPageView();
    int32_t word = 0;
    // Proves that the slot exists and fetches its word, which for a string is the number of the
    // page holding the text.
    if (!pages || !m_model.SlotValue(page, slot, word)) return false;
    switch (m_model.SlotTypeCode(page, slot)) {
    case kIntCode:
    case kLongIntCode: {
        int32_t value = 0;
        return ReadOneInt(text, value) && m_model.SetSlotValue(page, slot, value);
    }
    case kFloatCode: {
        float value = 0.0f;
        if (!ReadOneFloat(text, value)) return false;
        int32_t bits = 0;
        // Slots hold 32-bit words, so the float is stored by its bits and not converted to an
        // integer.
        std::memcpy(&bits, &value, sizeof bits);
        return m_model.SetSlotValue(page, slot, bits);
    }
    case kStringCode: {
        // The text is replaced inside the string's own page and the slot keeps its word, so any
        // other slot that refers to the same page shows the new text too.
        if (pages->GetPageKind(word) != CModel::kStringPage) return false;
        IMemory* memory = pages->GetPageMemory(word);
        // Room for the text and its closing 0, rounded up to a multiple of four: 3 characters take
        // 4 bytes, 4 take 8. The 64-bit sum lets the INT32_MAX test catch a size that would not
        // fit an int.
        const int64_t size = (static_cast<int64_t>(text.size()) + 4) & ~int64_t{3};
        if (!memory || size > INT32_MAX || !memory->Resize(static_cast<int>(size))) return false;
        // The buffer is fetched after the resize, which may have moved it, and its size is checked
        // again before the copy.
        uint8_t* buffer = memory->GetBuffer();
        if (!buffer || memory->GetSize() < static_cast<int>(text.size()) + 1) return false;
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return true;
    }
    case kBoolCode: {
        int32_t value = 0;
        if (text == "true") {
            value = 1;
        } else if (text == "false") {
            value = 0;
        } else {
            if (!ReadOneInt(text, value)) return false;
            // A bool slot holds just 0 or 1, so a typed 5 is stored as 1.
            value = value != 0 ? 1 : 0;
        }
        return m_model.SetSlotValue(page, slot, value);
    }
    // Slots of other types, structs among them, cannot be edited as text.
    default:
        return false;
    }
}

}  // namespace zelkanalysis
