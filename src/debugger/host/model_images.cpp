/*
 * Turns pages, single elements, the page list and the call stack into bytes, field by field; the
 * order of the write calls is the format, so a reader has to change along with it. Record counts
 * stand before the records, which is why the budget is asked how many fit before the first one is
 * written. WritePageContent first resolves which page is meant and then branches by kind: strings,
 * arrays and delegates have layouts of their own, while global, local and struct pages share the
 * last loop. A failure inside a record loop leaves the image partly written.
 */
#include "debugger/host/model_images.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "debugger/host/model.h"
#include "foundation/debug_info.h"
#include "foundation/fileimage.h"
#include "foundation/imemory.h"
#include "vm/debug_views.h"

namespace zelkanalysis {

namespace {

// The reference count of the page a word names; -1 when it names none.
int32_t RefCountOf(IVMDebugPage& pages, int32_t word) { return pages.GetPageRefCount(word); }

// How many of a page's n records an image holds within the budget, and the
// count it writes: one more, for the record that stands for the rest.
struct SRecords {
    int32_t kept = 0;
    int32_t written = 0;
    bool Cut() const { return written > kept; }
};

// If the budget grants 4 parts for 10 records, 4 are kept and 5 written, the fifth being the
// marker record. If all 3 of 3 are granted, both numbers are 3 and Cut is false. Whoever writes
// the count must add the marker record when Cut is true, or the reader runs out of step.
SRecords RecordsWithin(CReadBudget& budget, int32_t n) {
    SRecords records;
    records.kept = static_cast<int32_t>(budget.TakePartsUpTo(n));
    records.written = records.kept < n ? records.kept + 1 : n;
    return records;
}

// The page's slot record that stands for the slots past the budget: no word
// of the page and no slot, the value "{...}".
void WriteRestOfSlots(fileimage::CFileImageMaker& image, int32_t page, bool named) {
    // Slot records of global, local and struct pages begin with a type name and a slot name, array
    // records do not. The two empty texts keep the marker record in the same shape as its
    // neighbours.
    if (named) {
        image.WriteString("");
        image.WriteString("");
    }
    image.WriteInt32(-1);
    image.WriteString(kRestMarker);
    image.WriteUInt8(0);
    image.WriteInt32(0);
    image.WriteInt32(page);
    image.WriteInt32(-1);
}

// An array page's content as the general path below writes it, with the
// page's bytes and element type taken once: arrays are the pages that reach
// hundreds of thousands of slots, and the tool asks for them whole.
bool WriteArrayContent(const CModel& model, fileimage::CFileImageMaker& image, int32_t page, CReadBudget& budget) {
    // The page view is used without a test; WritePageContent has already ruled out null.
    IVMDebugPage& pages = *model.GetPageView();
    IMemory* memory = pages.GetPageMemory(page);
    const int size = memory ? memory->GetSize() : 0;
    const uint8_t* data = memory && size > 0 ? memory->GetBuffer() : nullptr;
    // Without bytes n is 0, and the image is still valid: kind, count 0 and type name. The element
    // type may then be missing.
    const int32_t n = data ? size / 4 : 0;
    const IDebugFileObjType* type = pages.GetArrayType(page);
    // Each slot's value text needs the element type.
    if (n > 0 && !type) return false;
    const bool reference = IsReferenceType(type);
    const int32_t code = type ? type->GetTypeCode() : -1;
    // Codes 10 and 92 are written straight as decimal digits, which spares a call of ValueText and
    // a budget request per slot. The longest result, "-2147483648", has 11 characters and fits the
    // 16 of the buffer.
    const bool decimal = code == 10 || code == 92;
    const SRecords records = RecordsWithin(budget, n);
    // An estimate: 8 bytes for kind and count, then 30 per record, of which the fixed fields take
    // 17 (four 32-bit words and one byte) and the rest is left for the value text.
    image.Reserve(image.GetSize() + 8 + model.PageTypeName(page).size() + static_cast<size_t>(records.written) * 30);
    image.WriteInt32(CModel::kArrayPage);
    image.WriteInt32(records.written);
    image.WriteString(model.PageTypeName(page));
    char digits[16];
    for (int32_t i = 0; i < records.kept; ++i) {
        int32_t word = 0;
        std::memcpy(&word, data + static_cast<size_t>(i) * 4, sizeof word);
        image.WriteInt32(word);
        if (decimal) {
            const char* end = std::to_chars(digits, digits + sizeof digits, word).ptr;
            image.WriteString(std::string_view(digits, static_cast<size_t>(end - digits)));
        } else {
            image.WriteString(model.ValueText(type, word, &budget));
        }
        image.WriteUInt8(reference ? 1 : 0);
        image.WriteInt32(reference ? RefCountOf(pages, word) : 0);
        image.WriteInt32(page);
        image.WriteInt32(i);
    }
    if (records.Cut()) WriteRestOfSlots(image, page, false);
    return true;
}

}  // namespace

// Writes the same twelve fields in the same order as WriteElementRecord. A field added to one must
// be added to the other.
void WriteRestOfElements(fileimage::CFileImageMaker& image, int32_t page) {
    image.WriteInt32(0);
    image.WriteString("");
    image.WriteString("");
    image.WriteInt32(-1);
    image.WriteString(kRestMarker);
    image.WriteInt32(0);
    image.WriteInt32(0);
    image.WriteInt32(page);
    image.WriteInt32(-1);
    image.WriteInt32(0);
    image.WriteInt32(0);
    image.WriteString(std::string());
}

// Everything that can fail is read before the first write, so false leaves the image as it was,
// though the budget may have been drawn on.
bool WriteElementRecord(const CModel& model, fileimage::CFileImageMaker& image, int32_t page, int32_t slot,
                        CReadBudget* budget) {
    IVMDebugPage* pages = model.GetPageView();
    int32_t value = 0;
    std::string valueText;
    if (!pages || !pages->GetPageMemory(page) || !model.SlotValue(page, slot, value) ||
        !model.SlotValueText(page, slot, valueText, budget))
        return false;
    const bool isObject = model.IsObjectSlot(page, slot);
    // An object slot followed by its "<void>" filler shows the filler's word
    // too: the slot of a reference pair.
    int32_t second = 0;
    std::string secondText;
    // The order of the tests matters: the comparison with INT32_MAX keeps slot + 1 from
    // overflowing. A filler that cannot be read only drops the second value; the record itself is
    // still written.
    const bool hasSecond = isObject && slot < INT32_MAX && model.SlotName(page, slot + 1) == "<void>" &&
                           model.SlotValue(page, slot + 1, second) &&
                           model.SlotValueText(page, slot + 1, secondText, budget);
    image.WriteInt32(model.SlotTypeCode(page, slot));
    image.WriteString(model.SlotTypeName(page, slot));
    image.WriteString(model.SlotName(page, slot));
    image.WriteInt32(value);
    image.WriteString(valueText);
    image.WriteInt32(isObject ? RefCountOf(*pages, value) : 0);
    image.WriteInt32(isObject ? 1 : 0);
    image.WriteInt32(page);
    image.WriteInt32(slot);
    // The three fields of the second value are present in each record, as 0, 0 and an empty text
    // when there is none, so the record's shape does not depend on the slot.
    image.WriteInt32(hasSecond ? 1 : 0);
    image.WriteInt32(hasSecond ? second : 0);
    image.WriteString(hasSecond ? secondText : std::string());
    return true;
}

// The special page numbers are resolved first, then the slot is followed, and only the resulting
// page is checked. From there on the slot is -1 on each path.
bool WritePageContent(const CModel& model, fileimage::CFileImageMaker& image, int32_t page, int32_t slot,
                      SResolvedPage& resolved, CReadBudget* budget) {
    IVMDebugPage* pages = model.GetPageView();
    if (!pages) return false;
    CReadBudget ownBudget(pages);
    CReadBudget& within = budget ? *budget : ownBudget;
    if (page == -3) {
        const int32_t depth = pages->GetLocalPageDepth();
        if (slot < 0 || slot >= depth) return false;
        page = pages->GetLocalPageAt(depth - slot - 2);
        // The slot was a frame number and is used up here. Left as it was, the step below would
        // take it for a slot of the local page and follow its word.
        slot = -1;
    } else if (page == -2) {
        page = pages->GetCurrentLocalPage();
    }
    // If slot 5 of page 12 holds 40, page 40 is described. The word is taken as a page number
    // whatever the slot's type; the check below turns away words that name no page.
    if (slot != -1) {
        int32_t word = 0;
        if (!model.SlotValue(page, slot, word)) return false;
        page = word;
        slot = -1;
    }
    const int32_t kind = pages->GetPageKind(page);
    if (page < 0 || page >= pages->GetPageCount() || kind < 0 || kind > CModel::kDelegatePage) return false;
    // Set before any content is written, so the caller may find it filled even when the answer is
    // false.
    resolved = {page, slot};

    if (kind == CModel::kStringPage) {
        // A page without bytes has no content, as before.
        IMemory* memory = pages->GetPageMemory(page);
        const int size = memory ? memory->GetSize() : 0;
        const uint8_t* data = size > 0 ? memory->GetBuffer() : nullptr;
        if (!data) return false;
        std::string text;
        if (CReadBudget::CopyText(data, size, &within, text)) text += "...";
        image.WriteInt32(CModel::kStringPage);
        image.WriteString(text);
        return true;
    }
    if (kind == CModel::kArrayPage) return WriteArrayContent(model, image, page, within);
    const SRecords records = RecordsWithin(within, model.SlotCount(page));
    if (kind == CModel::kDelegatePage) {
        image.WriteInt32(CModel::kDelegatePage);
        image.WriteInt32(records.written);
        for (int32_t e = 0; e < records.kept; ++e) {
            std::string text;
            int32_t object = 0;
            // By now the kind and the count are in the image, so a failure here leaves a started
            // image behind.
            if (!model.DelegateEntryText(page, e, text) || !model.SlotValue(page, e * kDelegateEntryWords, object))
                return false;
            image.WriteString(text);
            image.WriteInt32(object);
            image.WriteInt32(RefCountOf(*pages, object));
        }
        // A delegate record has three fields, text, object and reference count, so its marker
        // record is written here and not by WriteRestOfSlots.
        if (records.Cut()) {
            image.WriteString(kRestMarker);
            image.WriteInt32(-1);
            image.WriteInt32(-1);
        }
        return true;
    }
    image.WriteInt32(kind);
    image.WriteInt32(records.written);
    // A global page's image carries no type name; the reader must look at the kind before it reads
    // on.
    if (kind != CModel::kGlobalPage) image.WriteString(model.PageTypeName(page));
    for (int32_t i = 0; i < records.kept; ++i) {
        if (kind != CModel::kArrayPage) {
            image.WriteString(model.SlotTypeName(page, i));
            image.WriteString(model.SlotName(page, i));
        }
        int32_t word = 0;
        std::string text;
        // The value texts draw on the same budget that granted the records.
        if (!model.SlotValue(page, i, word) || !model.SlotValueText(page, i, text, &within)) return false;
        image.WriteInt32(word);
        image.WriteString(text);
        const bool reference = IsReferenceType(model.SlotType(page, i));
        image.WriteUInt8(reference ? 1 : 0);
        image.WriteInt32(reference ? RefCountOf(*pages, word) : 0);
        image.WriteInt32(page);
        image.WriteInt32(i);
    }
    if (records.Cut()) WriteRestOfSlots(image, page, kind != CModel::kArrayPage);
    return true;
}

// Without a page view the count is 0 and the loop never touches the null pointer. One budget
// covers the names of all pages, because a string page's name is its text and a heap of long
// strings would otherwise be copied whole.
void WritePageList(const CModel& model, fileimage::CFileImageMaker& image) {
    IVMDebugPage* pages = model.GetPageView();
    const int32_t count = pages ? pages->GetPageCount() : 0;
    image.WriteInt32(count < 0 ? 0 : count);
    CReadBudget budget(pages);
    for (int32_t i = 0; i < count; ++i) {
        IMemory* memory = pages->GetPageMemory(i);
        image.WriteInt32(pages->GetPageKind(i));
        image.WriteString(model.PageTypeName(i, &budget));
        image.WriteInt32(pages->GetPageRefCount(i));
        image.WriteInt32(memory ? memory->GetSize() : 0);
    }
}

// The frames are those of the last Rebuild, but the return addresses are read now. The two belong
// together only if the machine has not run in between.
void WriteCallStack(CModel& model, fileimage::CFileImageMaker& image) {
    IVMDebugPage* pages = model.GetPageView();
    const IDebugFile* debugFile = model.GetDebugFile();
    const auto& frames = model.GetCallFrames().GetFrames();
    image.WriteInt32(static_cast<int32_t>(frames.size()));
    for (size_t j = 0; j < frames.size(); ++j) {
        const SCallFrame& frame = frames[j];
        image.WriteInt32(frame.localPage);
        image.WriteString(frame.rawName);
        image.WriteString(frame.displayName);
        image.WriteInt32(frame.thisPage);
        int32_t file = -1;
        int32_t line = -1;
        // File and line stay -1 when there is no page view or no debug-information file.
        if (pages && debugFile) debugFile->GetSourcePosition(pages->GetReturnAt(static_cast<int32_t>(j)), &file, &line);
        image.WriteInt32(file);
        image.WriteInt32(line);
    }
}

}  // namespace zelkanalysis
