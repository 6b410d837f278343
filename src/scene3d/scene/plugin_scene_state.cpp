// The scene's state image, kept by the parts engine's 3D layer in the save
// data: settings, camera, projection and every instance, whose resources
// load again at once when the image is read.
#include <cmath>

#include "foundation/fileimage.h"
#include "foundation/worker_queue.h"
#include "scene3d/scene/light_param_list.h"
#include "scene3d/scene/plugin_scene.h"

namespace varrowengine {

namespace {

// LoadState accepts this number alone and checks it before it reads anything into the scene. A
// changed layout needs a new number, or images of the old layout would be read at shifted
// positions.
constexpr int32_t kStateVersion = 0;

// Takes off whole turns to bring an angle into 0 to 360. Because floor rounds down, negative
// angles work too: -90 gives floor(-0.25) = -1 and so 270, while 725 takes off two turns and gives
// 5. Infinity and NaN have no such remainder and become 0.
float NormaliseDegrees(float degrees) {
    if (!std::isfinite(degrees)) return 0.0f;
    return degrees - 360.0f * std::floor(degrees / 360.0f);
}

}  // namespace

// Writes bare values without tags, so ReadImage must take them in exactly this order; a field
// added or moved here shifts the later ones unless it changes there too. The projection goes in as
// its five inputs, without the matrix. buildOptions and timeScale are neither written here nor set
// by ReadImage. lightParams must not be null.
void CPluginScene::WriteImage(fileimage::CFileImageMaker& image) const {
    m_instances.Save(image);
    WriteFloatBits(image, cameraPosition.x);
    WriteFloatBits(image, cameraPosition.y);
    WriteFloatBits(image, cameraPosition.z);
    WriteFloatBits(image, cameraYaw);
    WriteFloatBits(image, cameraPitch);
    dof.Write(image);
    shadow.Write(image);
    image.WriteInt32(settingMode);
    WriteFloatBits(image, settingA);
    WriteFloatBits(image, settingB);
    for (float v : {settingColour.x, settingColour.y, settingColour.z, settingColour.w}) WriteFloatBits(image, v);
    WriteFloatBits(image, settingC);
    for (float v : {settingD, settingE, settingVector.x, settingVector.y, settingVector.z, settingVector.w})
        WriteFloatBits(image, v);
    image.WriteInt32(m_projection.width);
    image.WriteInt32(m_projection.height);
    WriteFloatBits(image, m_projection.nearZ);
    WriteFloatBits(image, m_projection.farZ);
    WriteFloatBits(image, m_projection.fov);
    image.WriteInt32(viewport.pos.x);
    image.WriteInt32(viewport.pos.y);
    image.WriteInt32(viewport.size.width);
    image.WriteInt32(viewport.size.height);
    image.WriteInt32(m_drawMode);
    renderSettings.Write(image);
    image.WriteInt32(settingF);
    image.WriteInt32(settingG);
    image.WriteInt32(settingH);
    lightParams->Write(image);
    image.WriteInt32(static_cast<int32_t>(floatParams.size()));
    for (float v : floatParams) WriteFloatBits(image, v);
}

// Reads mostly straight into the members, so after a false return the fields read before the
// failure hold the image's values. mostBytes limits the instances' load alone.
bool CPluginScene::ReadImage(fileimage::CFileImageAnalyser& image, int64_t mostBytes) {
    if (!m_textures || !m_manager) return false;
    if (!m_instances.Load(image, &m_collision, *m_textures, *m_manager, mostBytes)) return false;
    if (!image.ReadFloat(cameraPosition.x) || !image.ReadFloat(cameraPosition.y) ||
        !image.ReadFloat(cameraPosition.z))
        return false;
    float yaw = 0.0f, pitch = 0.0f;
    if (!image.ReadFloat(yaw) || !image.ReadFloat(pitch)) return false;
    // Angles are saved as they stand and wrapped only here, so a saved yaw of -90 comes back as
    // 270.
    cameraYaw = NormaliseDegrees(yaw);
    cameraPitch = NormaliseDegrees(pitch);
    if (!dof.Read(image) || !shadow.Read(image)) return false;
    if (!image.ReadInt32(settingMode) || !image.ReadFloat(settingA) || !image.ReadFloat(settingB)) return false;
    if (!image.ReadFloat(settingColour.x) || !image.ReadFloat(settingColour.y) || !image.ReadFloat(settingColour.z) ||
        !image.ReadFloat(settingColour.w))
        return false;
    if (!image.ReadFloat(settingC) || !image.ReadFloat(settingD) || !image.ReadFloat(settingE)) return false;
    if (image.GetRemaining() >= 16) {
        image.ReadFloat(settingVector.x);
        image.ReadFloat(settingVector.y);
        image.ReadFloat(settingVector.z);
        image.ReadFloat(settingVector.w);
    }
    int32_t width = 0, height = 0;
    float nearZ = 0.0f, farZ = 0.0f, fov = 0.0f;
    if (!image.ReadInt32(width) || !image.ReadInt32(height) || !image.ReadFloat(nearZ) || !image.ReadFloat(farZ) ||
        !image.ReadFloat(fov))
        return false;
    // Handing over the five inputs together, after the last one is read, keeps a half-read
    // projection out of the scene.
    SetProjection(width, height, nearZ, farZ, fov);
    int32_t left = 0, top = 0, viewWidth = 0, viewHeight = 0;
    if (!image.ReadInt32(left) || !image.ReadInt32(top) || !image.ReadInt32(viewWidth) || !image.ReadInt32(viewHeight))
        return false;
    viewport = common::CRect(left, top, viewWidth, viewHeight);
    if (!image.ReadInt32(m_drawMode)) return false;
    if (!renderSettings.Read(image)) return false;
    if (!image.ReadInt32(settingF) || !image.ReadInt32(settingG) || !image.ReadInt32(settingH)) return false;
    if (!lightParams->Read(image)) return false;
    int32_t count = 0;
    // Checked before the vector is sized, so a huge count cannot ask for memory the image has no
    // values for: with 36 bytes left, 9 passes and 10 fails.
    if (!image.ReadInt32(count) || count < 0 || static_cast<uint64_t>(count) * 4 > image.GetRemaining()) return false;
    std::vector<float> values(static_cast<size_t>(count));
    for (float& v : values)
        if (!image.ReadFloat(v)) return false;
    // A count of 3 ends as three read values and six zeros; a list longer than nine keeps its
    // length.
    floatParams = std::move(values);
    // The library reads and writes indexes 0 to 8 whatever the image held.
    if (floatParams.size() < kFloatParamCount) floatParams.resize(kFloatParamCount, 0.0f);
    return true;
}

void CPluginScene::SaveState(fileimage::CFileImageMaker& image) {
    // A load still running on the worker writes what the records hold.
    if (m_queue && m_queue->IsRunning() && m_instances.IsLoading()) m_queue->WaitIdle();
    image.WriteInt32(kStateVersion);
    WriteImage(image);
    image.WriteBool(m_threadLoading);
    image.WriteBool(m_suspended);
}

// ModelUnits is a count and is multiplied by the bytes of one unit; the other two terms enter the
// sum as they are.
int64_t CPluginScene::StateBytes() const {
    return m_instances.ModelUnits() * CInstanceList::kStateModelUnitBytes + m_instances.TextureBytes() +
           m_collision.GetCharge();
}

bool CPluginScene::LoadState(fileimage::CFileImageAnalyser& image, int64_t mostBytes) {
    int32_t version = 0;
    if (!image.ReadInt32(version) || version != kStateVersion) return false;
    if (!ReadImage(image, mostBytes)) return false;
    bool threadLoading = false;
    if (!image.ReadBool(threadLoading)) return false;
    // Thread loading stays off while the renderer and views are made; the image's own value waits
    // in the local and goes in at the end, whether or not they succeed.
    m_threadLoading = false;
    bool ok = image.ReadBool(m_suspended);
    // A suspended scene or a draw mode of 0 makes no renderer here, yet BuildView still runs,
    // which is why m_renderer is tested before the full frame is asked for.
    if (ok && !m_suspended && m_drawMode > 0) ok = CreateRenderer();
    if (ok) {
        m_lastTick = 0;
        ok = BuildView();
        if (ok && m_renderer) m_renderer->MarkFullFrame();
    }
    m_threadLoading = threadLoading;
    return ok;
}

}  // namespace varrowengine
