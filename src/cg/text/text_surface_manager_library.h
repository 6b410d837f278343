// The script's "TextSurfaceManager" library: how wide a character's surface
// will be, so that scripts lay text out with the renderer's cell widths.
#pragma once

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace textsurface {

enum ETextSurfaceManagerFunction : unsigned {
    kTextSurfaceManagerGetCharWidth = 0,
    kTextSurfaceManagerFunctionCount = 1,
};

void TextSurfaceManagerDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterTextSurfaceManagerLibrary();

}  // namespace textsurface
