/*
 * Gives each renderer test a render context whose shaders come from a generated archive, then
 * draws meshes and reads pixels back for checking. SetUp points the engine at the shared shader
 * folder before it creates the shader set, and TearDown releases the context before it restores
 * the old folder and lets the base fixture go. A test clears the frame, passes a draw and its
 * vertices to DrawMesh and reads the result with Frame or, for an offscreen target, TargetPicture.
 * UsePerspective and ScreenOf rest on the same projection, so a test can work out which pixel a
 * point lands on.
 */
#include "render_fixture.h"

#include <cstring>

#include "foundation/main_system.h"
#include "tools/slk/shader_key_archive.h"

namespace scene3dtest {

const testsupport::CTempDir& ShaderGameFolder() {
    static const testsupport::CTempDir folder;
    // The static initialiser writes the archive on the first call alone; its result is kept, so a
    // failed write is reported again in each test that asks for the folder.
    static const bool written = [] {
        folder.MakeFolder("Data");
        return slktools::WriteSceneShaderArchive(folder.Native("Data/Shader.slk"));
    }();
    EXPECT_TRUE(written);
    return folder;
}

Matrix4 PerspectiveMatrix(float xScale, float yScale, float nearClip, float farClip) {
    Matrix4 p;
    p.m[0][0] = xScale;
    p.m[1][1] = yScale;
    // Vectors are rows and w becomes z. With near 1 and far 100 the depth is (z * 100 - 100) / 99
    // / z, so z = 1 gives 0 and z = 100 gives 1.
    p.m[2][2] = farClip / (farClip - nearClip);
    p.m[2][3] = 1.0f;
    p.m[3][2] = -nearClip * farClip / (farClip - nearClip);
    return p;
}

std::vector<SMeshVertex> FacingQuad(float left, float top, float right, float bottom, float z, float u0, float v0,
                                    float u1, float v1) {
    auto vertex = [&](float x, float y, float u, float v) {
        SMeshVertex out;
        out.position[0] = x;
        out.position[1] = y;
        out.position[2] = z;
        out.normal[2] = -1.0f;
        out.tangent[0] = 1.0f;
        out.uv0[0] = out.uv1[0] = u;
        out.uv0[1] = out.uv1[1] = v;
        return out;
    };
    const SMeshVertex tl = vertex(left, top, u0, v0), tr = vertex(right, top, u1, v0);
    const SMeshVertex bl = vertex(left, bottom, u0, v1), br = vertex(right, bottom, u1, v1);
    // Both triangles wind the same way, so culling keeps or drops the quad as a whole.
    return {tl, tr, bl, tr, br, bl};
}

void CRenderTest::SetUp() {
    CEngineDrawTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the code below would go on with an engine that may not exist.
    if (HasFatalFailure()) return;
    m_oldGameFolder = mainsystem::GetGameFolder();
    mainsystem::SetGameFolder(ShaderGameFolder().InternalPath());
    ASSERT_TRUE(context.CreateShaderSet(engine.get()));
    context.levels = varrowengine::SShaderLevels{2, 0};
    context.renderParam.textureFilter = 0;  // point sampling, exact texels
}

void CRenderTest::TearDown() {
    context.Release();
    mainsystem::SetGameFolder(m_oldGameFolder);
    CEngineDrawTest::TearDown();
}

Held<IVertexBuffer> CRenderTest::Mesh(const std::vector<SMeshVertex>& vertices) {
    Held<IVertexBuffer> buffer(engine->CreateVertexBuffer());
    // The 10 is the length of kMeshCodes and matches the ten fields of SMeshVertex; change them
    // together.
    EXPECT_TRUE(buffer->CreateStatic(static_cast<int32_t>(vertices.size()), kMeshCodes, 10, vertices.data()));
    return buffer;
}

bool CRenderTest::DrawMesh(varrowengine::CDrawParam& draw, const std::vector<SMeshVertex>& vertices) {
    if (!context.ApplyShader(draw)) return false;
    Held<IVertexBuffer> buffer = Mesh(vertices);
    EXPECT_TRUE(buffer->Bind());
    EXPECT_TRUE(buffer->DrawTriangles(0, static_cast<int32_t>(vertices.size() / 3)));
    EXPECT_EQ(Count(platform::gpu::ECall::DrawRefused), 0u);
    return true;
}

void CRenderTest::ClearFrame(uint32_t argb) {
    EXPECT_TRUE(engine->Clear(argb, 1.0f));
    EXPECT_TRUE(engine->SetBlendMode(0));
    EXPECT_TRUE(engine->SetDepthTest(false));
    EXPECT_TRUE(engine->SetDepthWrite(false));
    EXPECT_TRUE(engine->SetCullMode(2));
}

std::vector<uint8_t> CRenderTest::Frame(const std::string& keep) {
    std::vector<uint8_t> rgba = ReadBackBuffer();
    if (!keep.empty()) Keep(keep, rgba, kWidth, kHeight);
    return rgba;
}

std::vector<uint8_t> CRenderTest::TargetPicture(IRenderTexture* target, int32_t width, int32_t height,
                                                const std::string& keep) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    Held<ISurface> surface(surfacefactory::GetSurfaceFactory()->CreateSurface(width, height, 32));
    EXPECT_TRUE(target && target->ReadBack(surface.Get()));
    // Rows are copied one at a time through their own addresses, so the result is tightly packed
    // whatever the surface's row stride.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&rgba[static_cast<size_t>(y) * static_cast<size_t>(width) * 4], surface->GetPixelAddress(0, y),
                    static_cast<size_t>(width) * 4);
    if (!keep.empty()) Keep(keep, rgba, width, height);
    return rgba;
}

void CRenderTest::UsePerspective(float farClip) {
    varrowengine::CRenderParam& render = context.renderParam;
    render.eye = Vector3{0, 0, 0};
    render.viewMatrix.SetIdentity();
    render.nearClip = 1.0f;
    render.farClip = farClip;
    render.projectionMatrix =
        PerspectiveMatrix(1.0f, static_cast<float>(kWidth) / static_cast<float>(kHeight), 1.0f, farClip);
    render.viewWidth = kWidth;
    render.viewHeight = kHeight;
}

std::array<int32_t, 2> CRenderTest::ScreenOf(float x, float y, float z) {
    // Holds for z above 0. A point with x = 0 lands on column kWidth / 2, and x = z gives kWidth,
    // one past the last column.
    const double ys = static_cast<double>(kWidth) / kHeight;
    const double px = (x / z * 0.5 + 0.5) * kWidth, py = (0.5 - y / z * ys * 0.5) * kHeight;
    return {static_cast<int32_t>(std::floor(px)), static_cast<int32_t>(std::floor(py))};
}

}  // namespace scene3dtest
