// The difference, padded and cut-out CG formats: the header readers on the
// first 1024 bytes and the loaders on the whole input, against bases the
// target lends them (a plain 64 x 48 picture, or one padded to 80 x 60 for
// names that begin with 'p').
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/manager/cg_description.h"
#include "cg/graph/graph.h"
#include "foundation/compression.h"
#include "foundation/imemory.h"
#include "graphics/surface_factory.h"

namespace {

class CDescFuzzBases final : public cgmanager::ICGBaseSource {
public:
    explicit CDescFuzzBases(IDecodeCG* decoder) {
        const auto factory = surfacefactory::GetSurfaceFactory();
        m_base.Attach(factory->CreateSurface(64, 48, 32));
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64 * 4; ++x) m_base->GetPixelAddress(0, y)[x] = uint8_t(x * 7 + y);
        static_cast<void>(decoder);
    }
    common::CInterfacePtr<ISurface> LoadBaseCG(const std::string&, int) override { return m_base; }
    common::CInterfacePtr<ICGInfo> GetBaseCGInfo(const std::string& name) override {
        if (!name.empty() && name[0] == 'p')
            return common::CInterfacePtr<ICGInfo>(new cgmanager::CPCFInfo(80, 60, 32, name, 8, 4, 8, 8));
        return common::CInterfacePtr<ICGInfo>(new cgmanager::CCGInfo(64, 48, 32, name));
    }

private:
    common::CInterfacePtr<ISurface> m_base;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = surfacefactory::CreateSurfaceFactory() && graph::CreateGraph() &&
                              decodecg::CreateDecodeCG();
    if (!ready) return 0;
    static const common::CInterfacePtr<IDecodeCG2> front = decodecg::GetDecodeCG();
    static CDescFuzzBases bases(front.Get());

    const size_t head = std::min<size_t>(size, 1024);
    static_cast<void>(cgmanager::ReadDCFInfo(data, head));
    static_cast<void>(cgmanager::ReadPCFInfo(data, head));
    static_cast<void>(cgmanager::ReadCCRInfo(data, size));

    std::vector<uint8_t> bytes(data, data + size);
    const common::CInterfacePtr<IMemory> member(new common::CIMemory(bytes.data(), bytes.size()));
    const auto zlib = quibb::CreateZlibDecompressor();
    const auto factory = surfacefactory::GetSurfaceFactory();
    cgmanager::SCGLoaded out;
    // Every description is loaded as the CG manager loads it, whatever size
    // it or its embedded picture announces.
    cgmanager::DecodeDCF(member.Get(), zlib.Get(), front.Get(), bases, 0, out);
    cgmanager::DecodePCF(member.Get(), front.Get(), out);
    cgmanager::DecodeCCR(member.Get(), factory.Get(), front.Get(), bases, 0, out);
    return 0;
}
