// The byte images of the machine's state that the tool link hands the
// analysis tool: one element record, a page's content, the page list and
// the call stack. Each writes into the image given and answers whether it
// could be built; a failed image is not to be sent.
#pragma once

#include <cstdint>

namespace fileimage {
class CFileImageMaker;
}

namespace zelkanalysis {

class CModel;
class CReadBudget;

// Page -3 takes the slot as a call-frame number, page -2 is the running
// call's local page, and a slot other than -1 moves to the page its word
// names; the page and slot the content ended up describing come back.
struct SResolvedPage {
    int32_t page = -1;
    int32_t slot = -1;
};

// A view holds the records of a page up to its budget's parts (see
// CReadBudget), then one record more that stands for the rest: its value
// text kRestMarker, its word -1 and its slot -1, naming no slot to edit.

// Records written into one image take one budget for their texts.
bool WriteElementRecord(const CModel& model, fileimage::CFileImageMaker& image, int32_t page, int32_t slot,
                        CReadBudget* budget = nullptr);
// The element record that stands for the page's records past the budget.
void WriteRestOfElements(fileimage::CFileImageMaker& image, int32_t page);
// Contents written into one image may share a budget; without one the
// content takes its own.
bool WritePageContent(const CModel& model, fileimage::CFileImageMaker& image, int32_t page, int32_t slot,
                      SResolvedPage& resolved, CReadBudget* budget = nullptr);
void WritePageList(const CModel& model, fileimage::CFileImageMaker& image);
// The model's call frames as last rebuilt, each with the source position of
// the machine's return address of the same index.
void WriteCallStack(CModel& model, fileimage::CFileImageMaker& image);

}  // namespace zelkanalysis
