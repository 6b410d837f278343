// What the graphics device keeps in memory of the buffers it is handed: index
// buffers are read once an upload for their extremes, not copied.
#include <gtest/gtest.h>

#include <vector>

#include "alloc_meter.h"
#include "platform/gpu/gpu_device.h"
#include "support/gpu_scene.h"

namespace {

using namespace platform::gpu;
using allocmeter::kMiB;

TEST(GpuMemory, IndexBuffersAreNotCopiedToTheCpu) {
    testsupport::CGpuScene scene;
    ASSERT_TRUE(scene.Open(16, 16)) << scene.Error();
    auto& device = scene.Device();
    const testsupport::SRgba red{255, 0, 0, 255};
    // DrawIndexed below sets only an index buffer, so the three vertices it reads come from this
    // draw.
    scene.Draw({scene.At(0, 0, red), scene.At(16, 0, red), scene.At(0, 16, red)}, ETopology::TriangleList);
    constexpr uint32_t kIndices = 8u << 20;  // 32 MiB of 32-bit indices
    std::vector<uint32_t> indices(kIndices);
    // Each index stays within 0 to 2, so any three in a row name all three vertices: the last
    // three are 2, 0 and 1.
    for (uint32_t i = 0; i < kIndices; ++i) indices[i] = i % 3;
    SBufferDesc desc;
    desc.byteWidth = kIndices * 4;
    desc.bindFlags = kBindIndexBuffer;
    for (EUsage usage : {EUsage::Immutable, EUsage::Default}) {
        desc.usage = usage;
        const SSubresourceData data{indices.data(), 0};
        size_t created = 0, updated = 0;
        // Declared outside the metered block because the update and the draw still need it after
        // the creation peak is read.
        GpuBuffer buffer;
        {
            allocmeter::CPeakMeter meter;
            buffer = device.CreateBuffer(desc, &data);
            created = meter.PeakBytes();
        }
        ASSERT_TRUE(buffer);
        // Only the Default buffer is updated; for Immutable, updated stays 0 and its check passes.
        if (usage == EUsage::Default) {
            allocmeter::CPeakMeter meter;
            ASSERT_TRUE(device.UpdateSubresource(buffer, indices.data(), desc.byteWidth));
            updated = meter.PeakBytes();
        }
        // A copy of the indices would take 32 MiB, far over this 1 MiB bound.
        EXPECT_LT(created, kMiB) << "created: " << created / kMiB << " MiB";
        EXPECT_LT(updated, kMiB) << "updated: " << updated / kMiB << " MiB";
        device.IASetIndexBuffer(buffer, EFormat::R32_Uint, 0);
        // Starting at kIndices - 3 makes the draw depend on the very end of the upload.
        EXPECT_TRUE(device.DrawIndexed(3, kIndices - 3, 0)) << "indices 0 to 2 of three vertices";
    }
}

}  // namespace
