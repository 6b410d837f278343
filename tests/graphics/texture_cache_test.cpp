// The texture cache: one texture per surface, the mip upgrade in place and
// the deferred collection, counted in the engine's device textures.
#include <gtest/gtest.h>

#include "engine_draw_fixture.h"
#include "graphics/device_texture.h"
#include "graphics/texture_cache.h"

namespace graphicstest {
namespace {

using graphengine::CCachedTexture;
using graphengined3d11::CTexture;
using graphengined3d11::CTextureCache;

class TextureCache : public CEngineDrawTest {
protected:
    void SetUp() override {
        CEngineDrawTest::SetUp();
        if (HasFatalFailure()) return;
        cache = std::make_unique<CTextureCache>(engine.get());
        surface = MakeSurface(16, 8, [](int32_t x, int32_t y) {
            return Rgba{static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y * 20), 7, 255};
        });
    }
    void TearDown() override {
        cache.reset();
        surface.Reset();
        CEngineDrawTest::TearDown();
    }

    size_t DeviceTextures() { return engine->RegistryOf(static_cast<CTexture*>(nullptr)).Count(); }
    static int32_t CountOf(IInterface* object) {
        const int32_t count = object->AddRef() - 1;
        object->Release();
        return count;
    }
    // Garbage collection as the engine runs it: the cache first, then the registries.
    void CollectGarbage() {
        cache->Collect();
        engine->CollectGarbage();
    }

    std::unique_ptr<CTextureCache> cache;
    Held<ISurface> surface;
};

TEST_F(TextureCache, OneSurfaceHasOneTextureHoweverOftenItIsAskedFor) {
    Held<ITexture> first(cache->GetTexture(surface.Get(), false));
    Held<ITexture> second(cache->GetTexture(surface.Get(), false));
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(CountOf(first.Get()), 3);
    EXPECT_EQ(cache->EntryCount(), 1u);
    EXPECT_EQ(DeviceTextures(), 1u);
    EXPECT_EQ(first->GetWidth(), 16);
    EXPECT_EQ(first->GetHeight(), 8);
    EXPECT_TRUE(first->IsCreated());
    EXPECT_TRUE(first->SetToStage(0, 1, 0, true));

    // The holder cannot rebuild or empty it.
    EXPECT_FALSE(first->Create(surface.Get(), true));
    first->ReleaseResources();
    EXPECT_TRUE(first->IsCreated());

    Held<ISurface> other = MakeSurface(4, 4, [](int32_t, int32_t) { return Rgba{1, 2, 3, 4}; });
    Held<ITexture> third(cache->GetTexture(other.Get(), false));
    EXPECT_NE(third.Get(), first.Get());
    EXPECT_EQ(DeviceTextures(), 2u);
}

TEST_F(TextureCache, AskingForMipLevelsRebuildsTheDeviceTextureInPlace) {
    Held<ITexture> plain(cache->GetTexture(surface.Get(), false));
    auto* cached = static_cast<CCachedTexture*>(plain.Get());
    ITexture* before = cached->DeviceTexture();
    Held<ITexture> mipped(cache->GetTexture(surface.Get(), true));
    EXPECT_EQ(mipped.Get(), plain.Get());
    EXPECT_TRUE(cached->HasMipLevels());
    EXPECT_NE(cached->DeviceTexture(), before);
    EXPECT_EQ(plain->GetWidth(), 16);
    // The old device texture waits in the registry for the next collection.
    EXPECT_EQ(DeviceTextures(), 2u);
    CollectGarbage();
    EXPECT_EQ(DeviceTextures(), 1u);
    EXPECT_EQ(engine->RegistryOf(static_cast<CTexture*>(nullptr)).At(0)->MemorySize(), 16 * 8 * 4 * 3 / 2);

    ITexture* upgraded = cached->DeviceTexture();
    Held<ITexture> again(cache->GetTexture(surface.Get(), false));
    EXPECT_EQ(again.Get(), plain.Get());
    EXPECT_EQ(cached->DeviceTexture(), upgraded);
    EXPECT_EQ(DeviceTextures(), 1u);
}

TEST_F(TextureCache, ATextureNobodyHoldsIsCollectedAtTheNextCollectionUnlessAskedForAgain) {
    ITexture* texture = cache->GetTexture(surface.Get(), false);
    ASSERT_NE(texture, nullptr);
    texture->Release();
    EXPECT_EQ(cache->CandidateCount(), 1u);
    Held<ITexture> back(cache->GetTexture(surface.Get(), false));
    EXPECT_EQ(back.Get(), texture);
    CollectGarbage();
    EXPECT_EQ(cache->EntryCount(), 1u);
    EXPECT_EQ(DeviceTextures(), 1u);

    back.Reset();
    EXPECT_EQ(cache->EntryCount(), 1u);
    CollectGarbage();
    EXPECT_EQ(cache->EntryCount(), 0u);
    EXPECT_EQ(cache->CandidateCount(), 0u);
    EXPECT_EQ(DeviceTextures(), 0u);
    // The cache held the surface while the entry lived: now only we do.
    EXPECT_EQ(CountOf(surface.Get()), 1);
}

TEST_F(TextureCache, ASurfaceWithoutATextureLeavesTheCacheAsItWas) {
    Held<ISurface> empty(new CPixellessSurface(4, 4));
    EXPECT_EQ(cache->GetTexture(empty.Get(), false), nullptr);
    EXPECT_EQ(cache->GetTexture(nullptr, false), nullptr);
    EXPECT_EQ(cache->EntryCount(), 0u);

    Held<ITexture> plain(cache->GetTexture(surface.Get(), false));
    auto* cached = static_cast<CCachedTexture*>(plain.Get());
    ITexture* before = cached->DeviceTexture();
    engine->ReleaseDevice();  // no device: nothing can be built
    EXPECT_EQ(cache->GetTexture(surface.Get(), true), nullptr);
    EXPECT_EQ(cached->DeviceTexture(), before);
    EXPECT_FALSE(cached->HasMipLevels());
    EXPECT_EQ(cache->EntryCount(), 1u);

    CTextureCache orphan(nullptr);
    EXPECT_EQ(orphan.GetTexture(surface.Get(), false), nullptr);
}

TEST_F(TextureCache, AProxyHeldPastTheCacheForgetsIt) {
    Held<ITexture> held(cache->GetTexture(surface.Get(), false));
    Held<ITexture> second = held;
    cache.reset();
    second.Reset();  // count 1 again: there is no cache to report to
    EXPECT_EQ(held->GetWidth(), 16);
}

TEST_F(TextureCache, TheEngineServesOneTexturePerSurfaceAndCollectsItWhenLetGo) {
    Held<ITexture> first(engine->GetCachedTexture(surface.Get(), false));
    Held<ITexture> second(engine->GetCachedTexture(surface.Get(), false));
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(engine->TextureCache().EntryCount(), 1u);
    EXPECT_EQ(DeviceTextures(), 1u);

    // While held it survives the engine's garbage collection.
    engine->CollectGarbage();
    EXPECT_EQ(engine->TextureCache().EntryCount(), 1u);
    first.Reset();
    second.Reset();
    // Let go: one collection takes both the cache entry and its device texture.
    engine->CollectGarbage();
    EXPECT_EQ(engine->TextureCache().EntryCount(), 0u);
    EXPECT_EQ(DeviceTextures(), 0u);

    // A held proxy outlives the engine's teardown without a cache to report to.
    Held<ITexture> kept(engine->GetCachedTexture(surface.Get(), false));
    ASSERT_TRUE(kept.IsValid());
    engine.reset();
    kept.Reset();
}

}  // namespace
}  // namespace graphicstest
