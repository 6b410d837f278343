// Vertex and index buffers and viewports: sizes, draws and their topology
// cache, indexed and instanced drawing, draws that would read outside their
// buffers, draws the device refuses, viewports applied and restored, and the
// rebuild after a loss.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine_draw_fixture.h"
#include "graphics/geometry_buffers.h"
#include "platform/gpu/shader_library.h"

namespace {

using namespace graphicstest;
using graphengined3d11::ElementListSize;
using platform::gpu::ECall;

using GeometryBuffers = CEngineDrawTest;

TEST(ElementList, SizesOfTheCodes) {
    const int32_t sprite[] = {0, 4, 6};
    const int32_t mesh[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const int32_t skinned[] = {1, 11};
    const int32_t bad[] = {1, 12, 2};
    const int32_t negative[] = {-1};
    EXPECT_EQ(ElementListSize(sprite, 3), 28);
    EXPECT_EQ(ElementListSize(mesh, 10), 88);
    EXPECT_EQ(ElementListSize(skinned, 2), 28);
    EXPECT_EQ(ElementListSize(bad, 3), 0);
    EXPECT_EQ(ElementListSize(negative, 1), 0);
    EXPECT_EQ(ElementListSize(nullptr, 0), 0);
}

TEST_F(GeometryBuffers, CreationBindingAndTheTopologyCache) {
    Held<IVertexBuffer> buffer(engine->CreateVertexBuffer());
    const int32_t bad[] = {1, 12};
    EXPECT_FALSE(buffer->Create(4, bad, 2, false)) << "a vertex size of 0";
    EXPECT_FALSE(buffer->IsCreated());
    EXPECT_FALSE(buffer->DrawTriangles(0, 1)) << "no buffer";

    ASSERT_TRUE(buffer->Create(6, kTestVertexCodes, 3, true));
    EXPECT_FALSE(buffer->IsFilled());
    EXPECT_EQ(static_cast<graphengined3d11::CVertexBuffer*>(buffer.Get())->MemorySize(), 168);
    auto* vertices = static_cast<STestVertex*>(buffer->Lock());
    ASSERT_NE(vertices, nullptr);
    const auto quad = Quad(0, 0, 8, 8, kWidth, kHeight, {255, 0, 0, 255});
    const STestVertex list[6] = {quad[0], quad[1], quad[2], quad[2], quad[1], quad[3]};
    std::copy(std::begin(list), std::end(list), vertices);
    ASSERT_TRUE(buffer->Unlock());
    EXPECT_TRUE(buffer->IsFilled());

    UsePrograms(false);
    Gpu().ResetCalls();
    ASSERT_TRUE(buffer->Bind());
    ASSERT_TRUE(buffer->Bind());
    EXPECT_EQ(Count(ECall::IASetVertexBuffers), 1u);
    EXPECT_TRUE(buffer->DrawTriangles(0, 2));
    EXPECT_TRUE(buffer->DrawTriangles(3, 1));
    EXPECT_EQ(Count(ECall::IASetPrimitiveTopology), 1u);
    EXPECT_TRUE(buffer->DrawTriangleStrip());
    EXPECT_TRUE(buffer->DrawTriangles(0, 2));
    EXPECT_EQ(Count(ECall::IASetPrimitiveTopology), 3u);
    EXPECT_TRUE(buffer->DrawLines());
    EXPECT_EQ(Count(ECall::IASetPrimitiveTopology), 4u);
    EXPECT_EQ(Count(ECall::Draw), 5u);
    EXPECT_TRUE(Near(At(ReadBackBuffer(), kWidth, 3, 5), {255, 0, 0, 255}));

    buffer->ReleaseResources();
    EXPECT_FALSE(buffer->DrawTriangles(0, 1)) << "released";
    EXPECT_FALSE(buffer->Bind());
    EXPECT_EQ(buffer->Lock(), nullptr);
}

// Two quads from one static vertex buffer of eight vertices and a 16-bit
// index buffer; the three leading arguments do nothing.
TEST_F(GeometryBuffers, IndexedAndInstancedDraws) {
    auto left = Quad(0, 0, 16, 16, kWidth, kHeight, {0, 255, 0, 255});
    const auto right = Quad(32, 16, 48, 32, kWidth, kHeight, {0, 0, 255, 255});
    left.insert(left.end(), right.begin(), right.end());
    auto vertices = StaticVertices(left);
    const uint16_t indices[] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    Held<IIndexBuffer> index(engine->CreateIndexBuffer());
    ASSERT_TRUE(index->CreateStatic(12, false, indices));
    EXPECT_TRUE(index->IsFilled());
    EXPECT_TRUE(index->Is16Bit());
    EXPECT_EQ(index->GetIndexCount(), 12);
    UsePrograms(false);
    ASSERT_TRUE(vertices->Bind());
    ASSERT_TRUE(index->Bind());
    Gpu().ResetCalls();
    ASSERT_TRUE(vertices->DrawIndexedTriangles(7, 8, 9, 6, 2));
    EXPECT_EQ(Count(ECall::DrawIndexed), 1u);
    auto rgba = ReadBackBuffer();
    Keep("indexed-right-only", rgba, kWidth, kHeight);
    EXPECT_TRUE(Near(At(rgba, kWidth, 40, 24), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(At(rgba, kWidth, 8, 8), {0, 0, 0, 0})) << "the first quad was not asked for";

    ASSERT_TRUE(vertices->DrawIndexedInstanced(1, 2, 3, 0, 4, 3));
    EXPECT_EQ(Count(ECall::DrawIndexedInstanced), 1u);
    rgba = ReadBackBuffer();
    Keep("indexed-instanced-both", rgba, kWidth, kHeight);
    EXPECT_TRUE(Near(At(rgba, kWidth, 8, 8), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(At(rgba, kWidth, 40, 24), {0, 0, 255, 255}));
}

// Nothing outside a buffer is ever read: the draw is refused and logged
// and the device sees no draw call at all.
TEST_F(GeometryBuffers, DrawsOutsideTheirBuffersDrawNothing) {
    auto vertices = StaticVertices(Quad(0, 0, 16, 16, kWidth, kHeight));
    UsePrograms(false);
    ASSERT_TRUE(vertices->Bind());
    Gpu().ResetCalls();
    EXPECT_FALSE(vertices->DrawIndexedTriangles(0, 0, 0, 0, 1)) << "no index buffer bound";

    Held<IIndexBuffer> index(engine->CreateIndexBuffer());
    ASSERT_TRUE(index->Create(6, true));
    auto* indices = static_cast<uint32_t*>(index->Lock());
    ASSERT_NE(indices, nullptr);
    const uint32_t fits[] = {0, 1, 2, 2, 1, 3};
    std::copy(std::begin(fits), std::end(fits), indices);
    ASSERT_TRUE(index->Unlock());
    ASSERT_TRUE(index->Bind());

    const struct {
        const char* what;
        bool (*draw)(IVertexBuffer&);
    } refused[] = {
        {"start past the end", [](IVertexBuffer& b) { return b.DrawTriangles(2, 1); }},
        {"too many triangles", [](IVertexBuffer& b) { return b.DrawTriangles(0, 2); }},
        {"negative start", [](IVertexBuffer& b) { return b.DrawTriangles(-3, 1); }},
        {"negative count", [](IVertexBuffer& b) { return b.DrawTriangles(0, -1); }},
        {"huge count", [](IVertexBuffer& b) { return b.DrawTriangles(0, 0x7FFFFFFF); }},
        {"indices past the end", [](IVertexBuffer& b) { return b.DrawIndexedTriangles(0, 0, 0, 3, 2); }},
        {"negative start index", [](IVertexBuffer& b) { return b.DrawIndexedTriangles(0, 0, 0, -3, 1); }},
        {"instanced past the end", [](IVertexBuffer& b) { return b.DrawIndexedInstanced(0, 0, 0, 0, 3, 1); }},
        {"negative instances", [](IVertexBuffer& b) { return b.DrawIndexedInstanced(0, 0, 0, 0, 2, -1); }},
    };
    for (const auto& c : refused) EXPECT_FALSE(c.draw(*vertices.Get())) << c.what;
    EXPECT_EQ(Count(ECall::Draw) + Count(ECall::DrawIndexed) + Count(ECall::DrawIndexedInstanced), 0u);

    // An index naming vertex 4 of a four-vertex buffer: found at the upload.
    indices = static_cast<uint32_t*>(index->Lock());
    const uint32_t outside[] = {0, 1, 2, 2, 1, 4};
    std::copy(std::begin(outside), std::end(outside), indices);
    ASSERT_TRUE(index->Unlock());
    EXPECT_FALSE(vertices->DrawIndexedTriangles(0, 0, 0, 0, 1)) << "the buffer's highest index is 4";
    EXPECT_EQ(Count(ECall::DrawIndexed), 0u);
    EXPECT_EQ(Count(ECall::DrawRefused), 0u) << "refused before the device";

    // A released index buffer is no longer what draws are checked against.
    index->ReleaseResources();
    EXPECT_FALSE(vertices->DrawIndexedTriangles(0, 0, 0, 0, 1));
    EXPECT_TRUE(Near(At(ReadBackBuffer(), kWidth, 5, 5), {0, 0, 0, 0}));
}

// What the device refuses reaches the draw's answer: a program pair that
// does not link, no pixel program, or vertices too short for the bound
// layout (which reads 28 bytes a vertex) draw nothing and answer false;
// the same draws with the test pair and matching vertices answer true.
TEST_F(GeometryBuffers, DrawsTheDeviceRefusesAnswerFalse) {
    using namespace platform::gpu;
    // Takes the test vertex program's colour as three components where it
    // writes four: each compiles, the pair does not link.
    constexpr uint32_t kUnlinkablePixelKey = 0x5A;
    RegisterShaderSource(EShaderStage::Pixel, EShaderFamily::Test, kUnlinkablePixelKey,
                         "in vec3 vColor;\nout vec4 outColor;\nvoid main() { outColor = vec4(vColor, 1.0); }\n");
    const char blob[] = "t";
    const GpuShader unlinkable =
        Gpu().CreatePixelShader(EShaderFamily::Test, kUnlinkablePixelKey, blob, sizeof blob);
    ASSERT_TRUE(unlinkable) << "it compiles on its own";

    auto strip = StaticVertices(Quad(0, 0, 8, 8, kWidth, kHeight, {255, 0, 0, 255}));
    const auto quad = Quad(0, 0, 8, 8, kWidth, kHeight, {0, 255, 0, 255});
    auto list = StaticVertices({quad[0], quad[1], quad[2], quad[2], quad[1], quad[3]});
    const uint16_t order[] = {0, 1, 2, 3, 4, 5};
    Held<IIndexBuffer> indices(engine->CreateIndexBuffer());
    ASSERT_TRUE(indices->CreateStatic(6, false, order));
    // Six vertices of 12 bytes: 72 bytes, where the layout reads 28 a vertex.
    const int32_t shortCodes[] = {1};
    const float shortVertices[18] = {};
    Held<IVertexBuffer> shortened(engine->CreateVertexBuffer());
    ASSERT_TRUE(shortened->CreateStatic(6, shortCodes, 1, shortVertices));

    enum class EProgram { TestPair, Unlinkable, NoPixel };
    const struct {
        const char* what;
        EProgram program;
        IVertexBuffer* buffer;
        bool (*draw)(IVertexBuffer&);
        bool drawn;
    } cases[] = {
        {"strip", EProgram::TestPair, strip.Get(), [](IVertexBuffer& b) { return b.DrawTriangleStrip(); }, true},
        {"list", EProgram::TestPair, list.Get(), [](IVertexBuffer& b) { return b.DrawTriangles(0, 2); }, true},
        {"indexed", EProgram::TestPair, list.Get(), [](IVertexBuffer& b) { return b.DrawIndexedTriangles(0, 0, 0, 0, 2); },
         true},
        {"instanced", EProgram::TestPair, list.Get(),
         [](IVertexBuffer& b) { return b.DrawIndexedInstanced(0, 0, 0, 0, 2, 2); }, true},
        {"strip, unlinkable pair", EProgram::Unlinkable, strip.Get(),
         [](IVertexBuffer& b) { return b.DrawTriangleStrip(); }, false},
        {"list, unlinkable pair", EProgram::Unlinkable, list.Get(),
         [](IVertexBuffer& b) { return b.DrawTriangles(0, 2); }, false},
        {"indexed, unlinkable pair", EProgram::Unlinkable, list.Get(),
         [](IVertexBuffer& b) { return b.DrawIndexedTriangles(0, 0, 0, 0, 2); }, false},
        {"strip, no pixel program", EProgram::NoPixel, strip.Get(),
         [](IVertexBuffer& b) { return b.DrawTriangleStrip(); }, false},
        {"lines, no pixel program", EProgram::NoPixel, strip.Get(), [](IVertexBuffer& b) { return b.DrawLines(); },
         false},
        {"strip past the vertices", EProgram::TestPair, shortened.Get(),
         [](IVertexBuffer& b) { return b.DrawTriangleStrip(); }, false},
        {"list past the vertices", EProgram::TestPair, shortened.Get(),
         [](IVertexBuffer& b) { return b.DrawTriangles(0, 2); }, false},
        {"indexed past the vertices", EProgram::TestPair, shortened.Get(),
         [](IVertexBuffer& b) { return b.DrawIndexedTriangles(0, 0, 0, 0, 2); }, false},
        {"instanced past the vertices", EProgram::TestPair, shortened.Get(),
         [](IVertexBuffer& b) { return b.DrawIndexedInstanced(0, 0, 0, 0, 2, 1); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UsePrograms(false);
        if (c.program == EProgram::Unlinkable) engine->BindPixelShader(unlinkable);
        if (c.program == EProgram::NoPixel) engine->BindPixelShader(nullptr);
        ASSERT_TRUE(indices->Bind());
        ASSERT_TRUE(c.buffer->Bind());
        const uint64_t refused = Count(ECall::DrawRefused);
        EXPECT_EQ(c.draw(*c.buffer), c.drawn);
        EXPECT_EQ(Count(ECall::DrawRefused), refused + (c.drawn ? 0u : 1u));
    }
    // After all that the good pair still draws.
    UsePrograms(false);
    ASSERT_TRUE(strip->Bind());
    EXPECT_TRUE(strip->DrawTriangleStrip());
    EXPECT_TRUE(Near(At(ReadBackBuffer(), kWidth, 3, 5), {255, 0, 0, 255}));
}

TEST_F(GeometryBuffers, ViewportsApplyOnceAndRestoreWhatWasInForce) {
    Held<IViewport> viewport(engine->CreateViewport());
    EXPECT_TRUE(viewport->Restore()) << "not applied: nothing to do";
    viewport->Set(8, 4, 16, 12, 0.0f, 1.0f);
    EXPECT_EQ(viewport->GetX(), 8);
    EXPECT_EQ(viewport->GetHeight(), 12);
    const auto original = Gpu().RSGetViewports();
    ASSERT_TRUE(viewport->Apply());
    EXPECT_FALSE(viewport->Apply()) << "applied already";
    viewport->Set(1, 1, 2, 2, 0.0f, 1.0f);
    EXPECT_EQ(viewport->GetWidth(), 2);
    EXPECT_EQ(Gpu().RSGetViewports().width, 16.0f) << "Set reaches the device at the next Apply";

    // A full-target quad lands in the viewport only.
    UsePrograms(false);
    auto quad = StaticVertices(Quad(0, 0, kWidth, kHeight, kWidth, kHeight, {255, 255, 0, 255}));
    ASSERT_TRUE(quad->Bind());
    ASSERT_TRUE(quad->DrawTriangleStrip());
    auto rgba = ReadBackBuffer();
    Keep("viewport", rgba, kWidth, kHeight);
    EXPECT_TRUE(Near(At(rgba, kWidth, 8, 4), {255, 255, 0, 255}));
    EXPECT_TRUE(Near(At(rgba, kWidth, 23, 15), {255, 255, 0, 255}));
    EXPECT_TRUE(Near(At(rgba, kWidth, 7, 4), {0, 0, 0, 0}));
    EXPECT_TRUE(Near(At(rgba, kWidth, 24, 16), {0, 0, 0, 0}));

    ASSERT_TRUE(viewport->Restore());
    EXPECT_EQ(Gpu().RSGetViewports().width, original.width);
    EXPECT_EQ(Gpu().RSGetViewports().height, original.height);
    ASSERT_TRUE(viewport->Apply()) << "again after a restore";
    EXPECT_EQ(Gpu().RSGetViewports().width, 2.0f);
    ASSERT_TRUE(viewport->Restore());
    EXPECT_EQ(Gpu().RSGetViewports().width, original.width);
}

// After a suspend and resume a static buffer has its contents and is
// filled; a dynamic one is empty again.
TEST_F(GeometryBuffers, StaticBuffersComeBackWithTheirContents) {
    auto stable = StaticVertices(Quad(0, 0, 16, 16, kWidth, kHeight, {255, 0, 255, 255}));
    Held<IVertexBuffer> dynamic(engine->CreateVertexBuffer());
    ASSERT_TRUE(dynamic->Create(4, kTestVertexCodes, 3, true));
    ASSERT_NE(dynamic->Lock(), nullptr);
    ASSERT_TRUE(dynamic->Unlock());
    const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
    Held<IIndexBuffer> index(engine->CreateIndexBuffer());
    ASSERT_TRUE(index->CreateStatic(6, false, indices));

    ASSERT_TRUE(engine->Suspend());
    EXPECT_FALSE(stable->IsCreated());
    EXPECT_FALSE(stable->IsFilled());
    EXPECT_EQ(stable->GetVertexCount(), 4);
    ASSERT_TRUE(engine->Resume());
    ASSERT_TRUE(engine->BeginScene());
    EXPECT_TRUE(stable->IsFilled());
    EXPECT_TRUE(dynamic->IsCreated());
    EXPECT_FALSE(dynamic->IsFilled());
    EXPECT_TRUE(index->IsFilled());

    UsePrograms(false);
    ASSERT_TRUE(stable->Bind());
    ASSERT_TRUE(index->Bind());
    ASSERT_TRUE(stable->DrawIndexedTriangles(0, 0, 0, 0, 2));
    EXPECT_TRUE(Near(At(ReadBackBuffer(), kWidth, 8, 8), {255, 0, 255, 255}));
}

// Buffers that take over their bytes and send them piece by piece: a step
// sends the budget rounded up to whole 4-byte units (a buffer's last piece
// may be shorter and leave the rest to the next buffer), an indexed draw
// before the last piece draws nothing, and the picture once whole equals the
// one-step upload's; a loss halfway brings both back whole from the bytes
// they took. Bytes of the wrong size are refused.
TEST_F(GeometryBuffers, BuffersFilledPieceByPieceDrawOnlyOnceWhole) {
    auto quads = Quad(0, 0, 16, 16, kWidth, kHeight, {0, 255, 0, 255});
    const auto right = Quad(32, 16, 48, 32, kWidth, kHeight, {0, 0, 255, 255});
    quads.insert(quads.end(), right.begin(), right.end());
    const auto* first = reinterpret_cast<const uint8_t*>(quads.data());
    const std::vector<uint8_t> vertexBytes(first, first + quads.size() * sizeof(STestVertex));
    ASSERT_EQ(vertexBytes.size(), 224u);
    const uint16_t indices[] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    const auto* firstIndex = reinterpret_cast<const uint8_t*>(indices);
    const std::vector<uint8_t> indexBytes(firstIndex, firstIndex + sizeof indices);

    struct SCase {
        int64_t budget;
        int steps;  // the vertices' 224 bytes, then the indices' 24
        bool lossOnceTheVerticesAreWhole;
    };
    // Filled piece by piece where the device keeps its own stores; where it
    // reads the taken bytes in place, whole at once (0 steps), and brought
    // back whole after a loss.
    // (A loss makes a new device, which reads in place where it can.)
    const bool hostStores = engine->GetDevice()->HostStores();
    for (const SCase& c : {SCase{1, 56 + 6, false}, SCase{10, 19 + 2, false}, SCase{10, 19, true},
                           SCase{64, 4, false}, SCase{1 << 20, 1, false}, SCase{-1, 0, false},
                           SCase{-1, 0, true}}) {
        SCOPED_TRACE(testing::Message() << c.budget << (c.lossOnceTheVerticesAreWhole ? " with a loss" : ""));
        const bool inPlace = c.budget < 0;
        if (inPlace && !hostStores) continue;
        engine->GetDevice()->AllowHostStores(inPlace);
        UsePrograms(false);
        Held<IVertexBuffer> vertices(engine->CreateVertexBuffer());
        Held<IIndexBuffer> index(engine->CreateIndexBuffer());
        EXPECT_FALSE(vertices->CreateStaticFrom(8, kTestVertexCodes, 3, std::vector<uint8_t>(223, 0)));
        EXPECT_FALSE(index->CreateStaticFrom(12, false, std::vector<uint8_t>(26, 0)));
        ASSERT_TRUE(vertices->CreateStaticFrom(8, kTestVertexCodes, 3, std::vector<uint8_t>(vertexBytes)));
        ASSERT_TRUE(index->CreateStaticFrom(12, false, std::vector<uint8_t>(indexBytes)));
        EXPECT_TRUE(vertices->IsCreated());
        EXPECT_EQ(vertices->IsFilled(), inPlace);
        EXPECT_EQ(index->IsFilled(), inPlace);
        if (inPlace && c.lossOnceTheVerticesAreWhole) {
            ASSERT_TRUE(engine->Suspend());
            ASSERT_TRUE(engine->Resume());
            ASSERT_TRUE(engine->BeginScene());
            UsePrograms(false);
            EXPECT_TRUE(vertices->IsFilled() && index->IsFilled());
        }

        int steps = 0;
        while (!vertices->IsFilled() || !index->IsFilled()) {
            ASSERT_LT(steps, 1000);
            ++steps;
            int64_t budget = c.budget;
            ASSERT_TRUE(vertices->FillStep(budget));
            ASSERT_TRUE(index->FillStep(budget));
            if (!index->IsFilled()) {
                ASSERT_TRUE(engine->ClearColor(0));
                ASSERT_TRUE(vertices->Bind());
                ASSERT_TRUE(index->Bind());
                EXPECT_FALSE(vertices->DrawIndexedTriangles(0, 0, 0, 0, 4)) << "step " << steps << ": not whole";
                EXPECT_TRUE(Near(At(ReadBackBuffer(), kWidth, 8, 8), {0, 0, 0, 0}));
            }
            if (c.lossOnceTheVerticesAreWhole && vertices->IsFilled()) {
                ASSERT_FALSE(index->IsFilled());
                ASSERT_TRUE(engine->Suspend());
                ASSERT_TRUE(engine->Resume());
                ASSERT_TRUE(engine->BeginScene());
                UsePrograms(false);
            }
        }
        EXPECT_EQ(steps, c.steps);
        int64_t more = std::max<int64_t>(c.budget, 64);
        const int64_t given = more;
        EXPECT_TRUE(vertices->FillStep(more) && index->FillStep(more));
        EXPECT_EQ(more, given) << "nothing more to send";

        ASSERT_TRUE(engine->ClearColor(0));
        ASSERT_TRUE(vertices->Bind());
        ASSERT_TRUE(index->Bind());
        ASSERT_TRUE(vertices->DrawIndexedTriangles(0, 0, 0, 0, 4));
        const auto rgba = ReadBackBuffer();
        EXPECT_TRUE(Near(At(rgba, kWidth, 8, 8), {0, 255, 0, 255}));
        EXPECT_TRUE(Near(At(rgba, kWidth, 40, 24), {0, 0, 255, 255}));
    }
}

}  // namespace
