#include "scene3d/particles/particle_texts.h"

#include <array>
#include <iterator>

#include "foundation/format.h"
#include "platform/text/codepage.h"

namespace varrowengine::texts {

namespace {

enum EParticleText : size_t {
    kBillboardTextureLoadFailed,
    kParticleLimitReached,
    kParticleModelLimitReached,
    kParticleTextCount,
};

constexpr const char* kParticleTextsUtf8[] = {
    "パーティクルビルボードテクスチャ\n【 %s/%s 】\n读取失败",
    // A definition that asks for more particles than a view holds is built
    // up to the limit, and says so once.
    "パーティクル数が上限( %d )を超えました\n【 %s - %s 】",
    // Model particles past the view's bones and meshes go without their
    // model, said once.
    "パーティクルモデルのボーンとメッシュが上限( %d )を超えました\n【 %s - %s - %s 】",
};
static_assert(std::size(kParticleTextsUtf8) == kParticleTextCount);

const std::string& Text(EParticleText id) {
    static const std::array<std::string, kParticleTextCount> converted = [] {
        std::array<std::string, kParticleTextCount> out;
        for (size_t i = 0; i < kParticleTextCount; ++i)
            out[i] = platform::text::Utf8ToCodePageLossy(kParticleTextsUtf8[i]);
        return out;
    }();
    return converted[id];
}

}  // namespace

std::string BillboardTextureLoadFailed(const std::string& effect, const std::string& texture) {
    return common::Format(Text(kBillboardTextureLoadFailed).c_str(), effect.c_str(), texture.c_str());
}

std::string ParticleLimitReached(const std::string& effect, const std::string& emitter, int32_t limit) {
    return common::Format(Text(kParticleLimitReached).c_str(), limit, effect.c_str(), emitter.c_str());
}

std::string ParticleModelLimitReached(const std::string& effect, const std::string& emitter, const std::string& model,
                                      int32_t limit) {
    return common::Format(Text(kParticleModelLimitReached).c_str(), limit, effect.c_str(), emitter.c_str(),
                          model.c_str());
}

}  // namespace varrowengine::texts
