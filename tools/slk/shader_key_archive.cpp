/*
 * Lists shader keys and writes an archive with one entry for each. Mesh and shadow keys come from
 * a fixed base combined with every subset of a mask of optional bits; filter keys are computed
 * from effect file names. The entries keep the order of the list.
 */
#include "tools/slk/shader_key_archive.h"

#include "graphics/shader_key.h"
#include "tools/slk/slk_writer.h"

namespace slktools {

namespace {

// Every combination of the bits under the mask, over the base.
void AddKeyCombinations(std::vector<uint32_t>& keys, uint32_t base, uint32_t mask) {
    uint32_t subset = 0;
    do {
        keys.push_back(base | subset);
        // Subtracting the mask carries across the bits outside it, so each step gives the next
        // larger subset and wraps to 0 after the full mask. With mask 5 the subsets run 0, 1, 4,
        // 5; a mask of 0 yields just the base.
        subset = (subset - mask) & mask;
    } while (subset != 0);
}

}  // namespace

std::vector<uint32_t> EverySceneShaderKey() {
    using namespace graphengined3d11;
    std::vector<uint32_t> keys;
    AddKeyCombinations(keys, kKeyFamilyRenderer,
                       kKeyZ | kKeyTexture | kKeyLighting | kKeyEnvMapping | kKeyFog | kKeyVertexOperation |
                           kKeySkyDome | kKeySoftFogEdge | (3u << kKeyBumpShift) | kKeyZOffset | kKeyShadowMode |
                           kKeySpecularMode | kKeyEdge | kKeyDrawInstancing);
    // A shifted 3u or 7u covers a whole field, so each of its four or eight values is listed with
    // every combination of the other bits.
    AddKeyCombinations(keys, kKeyFamilyRenderer | kKeyPixel,
                       kKeyZ | kKeyTexture | (3u << kKeyLappingShift) | kKeyLighting | (7u << kKeyDebugShift) |
                           kKeyLightMap | kKeySoftFogEdge | (3u << kKeyBumpShift) | kKeyShadowMode | kKeyGrayscale |
                           kKeySpecularMode | kKeyAlphaTest);
    AddKeyCombinations(keys, kKeyFamilyShadowMap, kKeyVertexOperation | kKeyDrawInstancing);
    AddKeyCombinations(keys, kKeyFamilyShadowMap | kKeyPixel, kKeyAlphaTest);
    keys.push_back(kKeyFamilyFilter);
    for (const char* file : {"ps_ssao.fx", "ps_dof.fx", "ps_shadeoff3.fx", "ps_shadeoff3w.fx", "ps_shadeoff5.fx",
                             "ps_shadeoff5g.fx", "ps_shadeoff5w.fx", "ps_shadeoff7.fx", "ps_shadeoff9.fx",
                             "ps_shadeoff11.fx", "ps_shadeoff11w.fx", "ps_shadeoff15w.fx"})
        keys.push_back(FilterShaderKey(file));
    return keys;
}

bool WriteSceneShaderArchive(const std::string& nativePath) {
    std::vector<SSLKEntrySpec> entries;
    for (const uint32_t key : EverySceneShaderKey()) {
        SSLKEntrySpec entry;
        entry.id = key;
        entry.blob = {'k', 'e', 'y'};
        entries.push_back(std::move(entry));
    }
    return WriteSLKFile(nativePath, entries);
}

}  // namespace slktools
