// The cache of device textures made from surfaces: sharing by surface,
// purging what only the cache holds, uploads one per call or all, a failed
// creation in the middle of a walk, the drawables' texture lists, and
// look-ups from other threads while the main thread uploads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "graphics/engine_draw_fixture.h"
#include "scene3d/render/surface_texture.h"

namespace scene3dtest {
namespace {

using graphicstest::Held;
using graphicstest::Rgba;
using varrowengine::CSurfaceTexture;
using varrowengine::CSurfaceTextureCache;

class SurfaceTextures : public graphicstest::CEngineDrawTest {
protected:
    Held<ISurface> Surface(uint8_t shade) {
        return MakeSurface(4, 4, [shade](int32_t, int32_t) { return Rgba{shade, shade, shade, 255}; });
    }
    size_t ReadyCount(const std::vector<std::shared_ptr<CSurfaceTexture>>& textures) {
        return static_cast<size_t>(std::count_if(textures.begin(), textures.end(),
                                                 [](const auto& t) { return t->IsReady(); }));
    }
};

TEST_F(SurfaceTextures, SharedBySurfaceAndPurgedWhenOnlyTheCacheHoldsThem) {
    CSurfaceTextureCache cache;
    Held<ISurface> a = Surface(10), b = Surface(20);
    std::shared_ptr<CSurfaceTexture> first = cache.Get(a.Get());
    std::shared_ptr<CSurfaceTexture> second = cache.Get(a.Get());
    std::shared_ptr<CSurfaceTexture> other = cache.Get(b.Get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    EXPECT_FALSE(first->IsReady());  // not uploaded yet
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_EQ(cache.Get(nullptr), nullptr);

    cache.PurgeUnused();
    EXPECT_EQ(cache.Size(), 2u);
    first.reset();
    cache.PurgeUnused();
    EXPECT_EQ(cache.Size(), 2u);  // still held by the second holder
    second.reset();
    cache.PurgeUnused();
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_EQ(cache.Get(b.Get()), other);
    // The cache kept the surface alive for its upload.
    EXPECT_GT(b->AddRef(), 2);
    b->Release();
}

TEST_F(SurfaceTextures, OneUploadPerCallOrAllAtOnce) {
    CSurfaceTextureCache cache;
    std::vector<Held<ISurface>> surfaces;
    std::vector<std::shared_ptr<CSurfaceTexture>> textures;
    for (uint8_t shade : {10, 20, 30}) {
        surfaces.push_back(Surface(shade));
        textures.push_back(cache.Get(surfaces.back().Get()));
    }
    for (size_t call = 1; call <= 3; ++call) {
        EXPECT_FALSE(cache.AllUploaded());
        ASSERT_TRUE(cache.Upload(engine.get(), true));
        EXPECT_EQ(ReadyCount(textures), call);
    }
    EXPECT_TRUE(cache.AllUploaded());
    ITexture* made = textures[0]->GetTexture();
    ASSERT_TRUE(cache.Upload(engine.get(), true));  // nothing stale: nothing made
    EXPECT_EQ(textures[0]->GetTexture(), made);

    CSurfaceTextureCache all;
    std::vector<std::shared_ptr<CSurfaceTexture>> more;
    for (const Held<ISurface>& surface : surfaces) more.push_back(all.Get(surface.Get()));
    ASSERT_TRUE(all.Upload(engine.get(), false));
    EXPECT_EQ(ReadyCount(more), 3u);
    EXPECT_TRUE(all.AllUploaded());
    EXPECT_EQ(more[1]->GetTexture()->GetWidth(), 4);
}

TEST_F(SurfaceTextures, AFailedCreationEndsTheWalkAndLeavesItsEntryEmpty) {
    CSurfaceTextureCache cache;
    Held<ISurface> good1 = Surface(10), good2 = Surface(20);
    Held<ISurface> broken(new graphicstest::CPixellessSurface(4, 4));
    std::vector<std::shared_ptr<CSurfaceTexture>> textures = {cache.Get(good1.Get()), cache.Get(broken.Get()),
                                                               cache.Get(good2.Get())};
    // The walk follows the map's order; whatever comes before the broken
    // surface is made, the broken one and what follows wait.
    bool failed = false;
    for (int call = 0; call < 3 && !failed; ++call) failed = !cache.Upload(engine.get(), true);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(textures[1]->IsReady());
    EXPECT_EQ(textures[1]->GetTexture(), nullptr);
    EXPECT_FALSE(cache.AllUploaded());
    // Every later walk fails at the same entry until it goes; then the rest
    // is made.
    EXPECT_FALSE(cache.Upload(engine.get(), false));
    textures[1].reset();
    cache.PurgeUnused();
    ASSERT_TRUE(cache.Upload(engine.get(), false));
    EXPECT_TRUE(cache.AllUploaded());
    EXPECT_TRUE(textures[0]->IsReady() && textures[2]->IsReady());
    EXPECT_TRUE(cache.Upload(nullptr, false));  // nothing stale: no device needed
}

TEST_F(SurfaceTextures, DrawableListsOfTextures) {
    CSurfaceTextureCache cache;
    Held<ISurface> a = Surface(10), b = Surface(20);
    varrowengine::SurfaceTextureList list;
    varrowengine::ResizeSurfaceTextureList(list, 2);
    EXPECT_TRUE(varrowengine::AreSurfaceTexturesReady(list));  // nothing to wait for
    std::shared_ptr<CSurfaceTexture> first = cache.Get(a.Get());
    const std::weak_ptr<CSurfaceTexture> watch = first;
    EXPECT_TRUE(varrowengine::SetSurfaceTextureListEntry(list, 0, 7, first));
    EXPECT_FALSE(varrowengine::SetSurfaceTextureListEntry(list, 2, 7, first));
    EXPECT_EQ(list[0].first, 7);
    EXPECT_FALSE(varrowengine::AreSurfaceTexturesReady(list));
    ASSERT_TRUE(cache.Upload(engine.get(), false));
    EXPECT_TRUE(varrowengine::AreSurfaceTexturesReady(list));
    // Storing over an entry lets its old texture go.
    first.reset();
    cache.Clear();
    EXPECT_FALSE(watch.expired());
    EXPECT_TRUE(varrowengine::SetSurfaceTextureListEntry(list, 0, 8, cache.Get(b.Get())));
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(varrowengine::AreSurfaceTexturesReady(list));
    varrowengine::ResizeSurfaceTextureList(list, 0);
    EXPECT_TRUE(list.empty());
}

// Drawables built on the loading thread ask for textures while the main
// thread uploads and purges.
TEST_F(SurfaceTextures, LookUpsFromOtherThreadsMeanwhile) {
    CSurfaceTextureCache cache;
    std::vector<Held<ISurface>> surfaces;
    for (int i = 0; i < 16; ++i) surfaces.push_back(Surface(static_cast<uint8_t>(i * 10)));
    std::atomic<int> lookups{0};
    std::vector<std::thread> loaders;
    for (int t = 0; t < 3; ++t) {
        loaders.emplace_back([&, t] {
            std::vector<std::shared_ptr<CSurfaceTexture>> held;
            for (int round = 0; round < 3000; ++round) {
                held.push_back(cache.Get(surfaces[static_cast<size_t>((round * 7 + t) % 16)].Get()));
                if (held.size() > 5) held.erase(held.begin());
                // What the drawable holds is asked after outside the cache.
                for (const std::shared_ptr<CSurfaceTexture>& texture : held)
                    if (texture->IsReady()) (void)texture->GetTexture()->GetWidth();
                lookups.fetch_add(1);
            }
        });
    }
    for (int frame = 0; frame < 40; ++frame) {
        cache.PurgeUnused();
        EXPECT_TRUE(cache.Upload(engine.get(), true));
    }
    for (std::thread& loader : loaders) loader.join();
    EXPECT_EQ(lookups.load(), 9000);
    ASSERT_TRUE(cache.Upload(engine.get(), false));
    EXPECT_TRUE(cache.AllUploaded());
}

}  // namespace
}  // namespace scene3dtest
