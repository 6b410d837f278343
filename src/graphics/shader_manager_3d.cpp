/*
 * Readies the device for a 3D draw or a post effect: it picks a shader pair, fills the constant
 * blocks and binds them, but issues no draw itself. Draw3D and the Apply functions describe the
 * wanted shaders in a local parameter block, and Select compares it with m_current to keep the
 * pair or look up a new one. Only then are the blocks uploaded and bound. Init has to succeed in
 * making the buffers first, and ResetAll lets go of everything. After a false return the constant
 * blocks may be only partly updated.
 */
#include "graphics/shader_manager_3d.h"

#include "foundation/filesystem.h"
#include "foundation/logline.h"
#include "foundation/named_path.h"
#include "foundation/usernotice.h"
#include "graphics/filter_pass.h"
#include "graphics/graph_engine.h"
#include "graphics/render_params.h"
#include "graphics/shader_manager_3d_blocks.h"
#include "platform/fs/file_ops.h"

namespace graphengined3d11 {

namespace {

// Blocks by their index.
enum EShaderBlock3d : size_t {
    // These index both m_blocks and kBlockSizes. The first four must stay in this order, as Draw3D
    // binds them to vertex slots 0 to 3 by counting up from the first.
    kFrameBlock3d = 0,
    kObjectBlock3d,
    kBoneBlock3d,
    kInstanceBlock3d,
    kPixelBlock3d,
    kShadowTransformBlock3d,
    kShadowBoneBlock3d,
    kShadowInstanceBlock3d,
    kShadowAlphaBlock3d,
    kScreenBlock3d,
    kFilterBlock3d,
};

// Buffers are created from kBlockSizes but updated with the size of the struct, so a struct that
// changes without its table entry stops the build here instead of going wrong at run time.
static_assert(CShaderManager::kBlockSizes[kFrameBlock3d] == sizeof(SFrameBlock));
static_assert(CShaderManager::kBlockSizes[kObjectBlock3d] == sizeof(SObjectBlock));
static_assert(CShaderManager::kBlockSizes[kBoneBlock3d] == sizeof(SBoneBlock));
static_assert(CShaderManager::kBlockSizes[kInstanceBlock3d] == sizeof(SInstanceBlock));
static_assert(CShaderManager::kBlockSizes[kPixelBlock3d] == sizeof(SPixelBlock));
static_assert(CShaderManager::kBlockSizes[kShadowTransformBlock3d] == sizeof(SShadowTransformBlock));
static_assert(CShaderManager::kBlockSizes[kShadowBoneBlock3d] == sizeof(SBoneBlock));
static_assert(CShaderManager::kBlockSizes[kShadowInstanceBlock3d] == sizeof(SShadowInstanceBlock));
static_assert(CShaderManager::kBlockSizes[kShadowAlphaBlock3d] == sizeof(SAlphaBlock));
static_assert(CShaderManager::kBlockSizes[kScreenBlock3d] == sizeof(SScreenBlock));
static_assert(CShaderManager::kBlockSizes[kFilterBlock3d] == sizeof(SFilterBlock));

// The engine makes a manager again at each set-up while its archive fails to
// load: the line is written once for each version of the file.
void TellArchiveNotRead(const std::string& path) {
    static platform::fs::SFileStatus told;
    static bool toldAny = false;
    platform::fs::SFileStatus status;
    const bool found = platform::fs::GetFileStatus(path, status);
    // Only a file whose status could be read can be recognised as already told. If the status
    // cannot be had, the line is written every time.
    if (found && toldAny && platform::fs::SameFileVersion(status, told)) return;
    told = status;
    toldAny = found;
    WriteLogLine(filesystem::PrintablePath(path) + ": cannot be read as a shader archive; no 3D shader is made");
}

}  // namespace

// Compiler mode would compile the game's shader sources through a compiler
// library loaded into the process; no such library exists for our programs,
// so the flag is only kept.
CShaderManager::CShaderManager(CGraphEngine* engine, void* moduleInstance, bool /*shaderManagerFlag*/)
    : m_engine(engine),
      m_moduleInstance(moduleInstance),
      m_bones(std::make_unique<SBoneBlock>()),
      m_instances(std::make_unique<SInstanceBlock>()),
      m_shadowInstances(std::make_unique<SShadowInstanceBlock>()) {}

CShaderManager::~CShaderManager() { ResetAll(); }

// A missing archive still counts as success: the buffers exist and built-in shaders work, while
// each look-up in the archive fails on its own. An archive that is there but cannot be read makes
// the whole set-up fail.
bool CShaderManager::Init() {
    ResetAll();
    GpuDevice* device = m_engine ? m_engine->GetDevice() : nullptr;
    for (size_t i = 0; i < kBlockCount; ++i) {
        if (!m_blocks[i].Create(kBlockSizes[i], device)) return false;
    }
    const std::string archive = "Data\\Shader.slk";
    if (!filesystem::FileExists(archive)) return true;
    if (m_archive.LoadFromFile(archive)) return true;
    TellArchiveNotRead(filesystem::MakeFullPath(archive));
    return false;
}

void CShaderManager::ResetAll() {
    // The current pair holds its own references, so it is dropped before the caches are emptied.
    ResetCurrent();
    for (CConstantBuffer& block : m_blocks) block.Release();
    m_vertexShaders.clear();
    m_pixelShaders.clear();
    m_archive.Clear();
}

bool CShaderManager::ResetCurrent() {
    m_currentPixel.Reset();
    m_currentVertex.Reset();
    m_current = graphengine::CShaderParam();
    return true;
}

// Works only from an empty slot, which is why Select calls ResetCurrent beforehand. If Bind fails
// the pointer stays set, and Select's own clean-up removes it.
bool CShaderManager::SelectVertexShader(IShaderParam& param) {
    if (m_currentVertex.IsValid()) return false;
    m_currentVertex = GetVertexShader(param);
    if (!m_currentVertex.IsValid()) return false;
    if (!m_currentVertex->Bind()) return usernotice::Error(Notice("シェーダの开始に失敗しました"));
    return true;
}

bool CShaderManager::SelectPixelShader(IShaderParam& param, bool alphaTest) {
    if (m_currentPixel.IsValid()) return false;
    m_currentPixel = GetPixelShader(param, alphaTest);
    if (!m_currentPixel.IsValid()) return false;
    // The engine needs no test here, since the loaders give no shader without one.
    m_engine->BindPixelShader(m_currentPixel->DeviceShader());
    return true;
}

// The keys are made from source, while local is the copy that gets compared and remembered. The
// comparison counts only while both shaders are held.
bool CShaderManager::Select(IShaderParam& source, const graphengine::CShaderParam& local, bool alphaTest) {
    if (local.Equals(m_current) && HasCurrentShaders()) return KeepCurrent();
    ResetCurrent();
    if (!SelectVertexShader(source) || !SelectPixelShader(source, alphaTest)) {
        ResetCurrent();
        return false;
    }
    // Remembered only once both shaders are bound; after a failure m_current is back to its
    // defaults and the next call looks the pair up afresh.
    m_current.Assign(local);
    return true;
}

// The same parameters need no look-up, but the pair may no longer be bound:
// sprites, screen shaders and transitions bind their own programs between 3D
// draws, and the end of a scene unbinds every program. Binding the kept pair
// again goes through the engine's caches, so while it is still bound this
// costs a comparison and no device call.
bool CShaderManager::KeepCurrent() {
    if (!m_engine || !m_currentVertex->Bind()) {
        // Dropping the pair makes the next Select start with a full look-up instead of trying the
        // same binding again.
        ResetCurrent();
        return false;
    }
    m_engine->BindPixelShader(m_currentPixel->DeviceShader());
    return true;
}

bool CShaderManager::SelectFilter(const graphengine::CShaderParam& local) {
    // Select takes its source by non-const reference, hence the copy; here both arguments describe
    // the same parameters.
    graphengine::CShaderParam source = local;
    return Select(source, local, false);
}

// The index is not checked and must come from the enumeration above. Without an engine the call
// fails before the block is touched.
bool CShaderManager::UpdateBlock(size_t index, const void* data, size_t size) {
    return m_engine && m_blocks[index].Update(data, size, m_engine->GetContext());
}

bool CShaderManager::BindVS(size_t index, uint32_t slot) { return m_engine && m_blocks[index].BindVS(slot, *m_engine); }

bool CShaderManager::BindPS(size_t index) { return m_engine && m_blocks[index].BindPS(*m_engine); }

bool CShaderManager::Draw3D(IRenderParam& render, IDrawParam& draw, IShaderParam& shader, bool alphaTest,
                            float alphaFactor, float exponentScale) {
    graphengine::CShaderParam local;
    local.CopyFrom(shader, alphaTest);
    if (!Select(shader, local, alphaTest)) return false;

    const bool skinned = shader.GetVertexOperation() != 0;
    // A count of 1 already takes the instanced path; only 0 or less skips the instance block.
    const bool instanced = draw.GetInstanceCount() >= 1;
    if (shader.IsShadowMap()) {
        SShadowTransformBlock transform;
        FillShadowTransformBlock(render, draw.GetWorldMatrix(), transform);
        if (!UpdateBlock(kShadowTransformBlock3d, &transform, sizeof transform)) return false;
        // The fill runs before the upload and can refuse the draw, in which case the buffer keeps
        // what it had.
        if (skinned && (!FillBoneBlock(draw, *m_bones) ||
                        !UpdateBlock(kShadowBoneBlock3d, m_bones.get(), sizeof(SBoneBlock))))
            return false;
        if (instanced && (!FillShadowInstanceBlock(render, draw, *m_shadowInstances) ||
                          !UpdateBlock(kShadowInstanceBlock3d, m_shadowInstances.get(), sizeof(SShadowInstanceBlock))))
            return false;
        // All three are bound even when this draw is neither skinned nor instanced; the blocks not
        // refilled then keep earlier contents. Slot 2 has no shadow block and is left as it was.
        if (!BindVS(kShadowTransformBlock3d, 0) || !BindVS(kShadowBoneBlock3d, 1) ||
            !BindVS(kShadowInstanceBlock3d, 3))
            return false;
        // Without the alpha test the pixel stage gets no block from here.
        if (!alphaTest) return true;
        SAlphaBlock alpha{{alphaFactor, 0, 0, 0}};
        return UpdateBlock(kShadowAlphaBlock3d, &alpha, sizeof alpha) && BindPS(kShadowAlphaBlock3d);
    }

    SFrameBlock frame;
    FillFrameBlock(render, frame);
    if (!UpdateBlock(kFrameBlock3d, &frame, sizeof frame)) return false;
    SObjectBlock object;
    if (!FillObjectBlock(render, draw, shader, object) || !UpdateBlock(kObjectBlock3d, &object, sizeof object))
        return false;
    // The large bone and instance structs live on the heap and are reused from draw to draw. The
    // bone struct also serves the shadow path, but each path uploads it to a buffer of its own.
    if (skinned && (!FillBoneBlock(draw, *m_bones) || !UpdateBlock(kBoneBlock3d, m_bones.get(), sizeof(SBoneBlock))))
        return false;
    if (instanced && (!FillInstanceBlock(render, draw, shader, *m_instances) ||
                      !UpdateBlock(kInstanceBlock3d, m_instances.get(), sizeof(SInstanceBlock))))
        return false;
    SPixelBlock pixel;
    FillPixelBlock(render, draw, alphaFactor, exponentScale, pixel);
    if (!UpdateBlock(kPixelBlock3d, &pixel, sizeof pixel)) return false;
    // The slot number is also the block index: 0 frame, 1 object, 2 bones, 3 instances.
    for (uint32_t slot = 0; slot < 4; ++slot) {
        if (!BindVS(kFrameBlock3d + slot, slot)) return false;
    }
    return BindPS(kPixelBlock3d);
}

// filterBlock must point to a complete SFilterBlock, as its full size is read. All effects share
// these two buffers, so each pass overwrites the last one's values. The screen block takes vertex
// slot 0, where Draw3D binds its own block again on each draw.
bool CShaderManager::ApplyFilterBlocks(float width, float height, const void* filterBlock) {
    SScreenBlock screen;
    FillScreenBlock(width, height, screen);
    return UpdateBlock(kScreenBlock3d, &screen, sizeof screen) &&
           UpdateBlock(kFilterBlock3d, filterBlock, sizeof(SFilterBlock)) && BindVS(kScreenBlock3d, 0) &&
           BindPS(kFilterBlock3d);
}

// Both g and w help to choose the shader, but only w affects how the block is filled.
bool CShaderManager::ApplyShadeOff(bool g, bool w, int32_t taps, bool horizontal, int32_t width, int32_t height) {
    SFilterBlock block;
    // More taps than the block holds fail before anything is selected.
    if (!FillShadeOffBlock(w, taps, horizontal, width, height, block)) return false;
    graphengine::CShaderParam local;
    local.SetShadeOff(g, w, taps);
    return SelectFilter(local) &&
           ApplyFilterBlocks(static_cast<float>(width), static_cast<float>(height), &block);
}

// Only the width goes into the filter block; the height is used for the screen block alone.
bool CShaderManager::ApplyDepthOfField(float a, float b, float c, float d, float width, float height) {
    graphengine::CShaderParam local;
    local.SetDepthOfField();
    if (!SelectFilter(local)) return false;
    SFilterBlock block;
    FillDepthOfFieldBlock(a, b, c, d, width, block);
    return ApplyFilterBlocks(width, height, &block);
}

// The 8 in the parameter is not enforced by the language, so the caller must make sure that many
// floats are there.
bool CShaderManager::ApplySSAO(int32_t p, int32_t q, float fieldOfView, const float values[8], int32_t width,
                               int32_t height) {
    graphengine::CShaderParam local;
    local.SetSSAO();
    if (!SelectFilter(local)) return false;
    SFilterBlock block;
    FillSSAOBlock(p, q, fieldOfView, values, block);
    return ApplyFilterBlocks(static_cast<float>(width), static_cast<float>(height), &block);
}

// The first size is that of the target and goes to the screen block; the source and picture sizes
// go only to the filter block.
bool CShaderManager::ApplyBicubic(int32_t width, int32_t height, int32_t sourceWidth, int32_t sourceHeight,
                                  int32_t pictureWidth, int32_t pictureHeight) {
    graphengine::CShaderParam local;
    local.SetBicubic();
    if (!SelectFilter(local)) return false;
    SFilterBlock block;
    FillBicubicBlock(sourceWidth, sourceHeight, block, pictureWidth, pictureHeight);
    return ApplyFilterBlocks(static_cast<float>(width), static_cast<float>(height), &block);
}

}  // namespace graphengined3d11
