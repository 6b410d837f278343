/*
 * Lets scripts ask how wide a character's surface will be. Registration gives the dispatcher to
 * the binder under the library's name; a call then unpacks its arguments into a text property,
 * measures the text and writes the width back through a reference argument.
 */
#include "cg/text/text_surface_manager_library.h"

#include "cg/text/text_surface_cache.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace textsurface {
namespace {

// A missing argument reads as 0, which as a weight adds no margin.
float TextLibraryFloatArg(vant3vm::SHLLArg** args, size_t n) {
    const vant3vm::SHLLArg* arg = vant3vm::Arg(args, n);
    return arg ? arg->GetFloat() : 0.0f;
}

}  // namespace

// Argument 0 is the text, 1 the width reference, 2 and 3 font type and size, 4 to 6 the colour, 7
// and 8 the bold and edge weights, 9 to 11 the edge colour. Other indexes get an invalid result.
void TextSurfaceManagerDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (result == nullptr) return;
    if (index != kTextSurfaceManagerGetCharWidth) {
        result->SetInvalid();
        return;
    }
    using vant3vm::IntArg;
    const CTextSurfaceProperty property(IntArg(args, 2), IntArg(args, 3), IntArg(args, 4), IntArg(args, 5),
                                        IntArg(args, 6), TextLibraryFloatArg(args, 7), TextLibraryFloatArg(args, 8),
                                        IntArg(args, 9), IntArg(args, 10), IntArg(args, 11));
    int32_t width = 0;
    static_cast<void>(GetCharCellWidth(property, vant3vm::StringArg(args, 0), width));
    // A call that brings no reference has its width written nowhere.
    const vant3vm::SHLLArg* widthArg = vant3vm::Arg(args, 1);
    if (int32_t* out = widthArg ? widthArg->GetIntRef() : nullptr) *out = width;
    result->SetBool(true);
}

void RegisterTextSurfaceManagerLibrary() {
    static_cast<void>(hllbinder::RegisterDispatcher("TextSurfaceManager", &TextSurfaceManagerDispatch));
}

}  // namespace textsurface
