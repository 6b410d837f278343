// Feeds arbitrary bytes to the light block's reader as a run of blocks, as
// scene images and light-parameter files hold them, and checks what the
// reader promises: a refused block leaves every default, an accepted one
// writes back to exactly the bytes it consumed.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/fileimage.h"
#include "fuzz_support.h"
#include "scene3d/scene/light_param_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    const varrowengine::CLightParamList defaults;
    fileimage::CFileImageAnalyser image(data, size);
    for (int block = 0; block < 64; ++block) {
        const size_t before = image.GetRemaining();
        varrowengine::CLightParamList list;
        list.Set(3, 1234.5f);
        if (!list.Read(image)) {
            for (int32_t i = 0; i < varrowengine::CLightParamList::kCount; ++i)
                if (std::bit_cast<uint32_t>(list.Get(i)) != std::bit_cast<uint32_t>(defaults.Get(i))) std::abort();
            break;
        }
        const size_t consumed = before - image.GetRemaining();
        fileimage::CFileImageMaker written;
        list.Write(written);
        if (consumed != written.GetSize() ||
            std::memcmp(written.GetData(), data + (size - before), consumed) != 0)
            std::abort();
    }
    return 0;
}
