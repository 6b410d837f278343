// The CG cache's most-recently-used lists (surfaces within a byte budget,
// records within an entry count) and the debug CG folder index.
#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "cg/manager/cg_cache.h"
#include "foundation/filesystem.h"
#include "cg_manager_fixture.h"

namespace {

using common::CInterfacePtr;

CInterfacePtr<ISurface> CacheSurface(int32_t width, int32_t height) {
    return CInterfacePtr<ISurface>(surfacefactory::GetSurfaceFactory()->CreateSurface(width, height, 32));
}

CInterfacePtr<ICGInfo> CacheRecord(const std::string& name) {
    return CInterfacePtr<ICGInfo>(new cgmanager::CCGInfo(1, 1, 32, name));
}

class CGCacheTest : public cgmtest::CGManagerFixture {};

// A 16 x 16 surface that tells when it goes.
class CNoticedSurface final : public common::SuicideRefCounter<ISurface> {
public:
    explicit CNoticedSurface(bool* gone) : m_inner(CacheSurface(16, 16)), m_gone(gone) {}
    ~CNoticedSurface() { *m_gone = true; }
    uint8_t* GetPixelAddress(int32_t x, int32_t y) override { return m_inner->GetPixelAddress(x, y); }
    uint8_t* GetExtraPlaneAddress(int32_t x, int32_t y) override { return m_inner->GetExtraPlaneAddress(x, y); }
    int32_t GetWidth() override { return m_inner->GetWidth(); }
    int32_t GetHeight() override { return m_inner->GetHeight(); }
    int32_t GetBitsPerPixel() override { return m_inner->GetBitsPerPixel(); }
    int32_t GetPitch() override { return m_inner->GetPitch(); }
    int32_t GetExtraPlanePitch() override { return m_inner->GetExtraPlanePitch(); }
    bool HasPixels() override { return m_inner->HasPixels(); }
    bool HasAlpha() override { return m_inner->HasAlpha(); }

private:
    CInterfacePtr<ISurface> m_inner;
    bool* m_gone;
};

TEST_F(CGCacheTest, SurfacesStayWithinTheBudgetButTheNewestAlwaysStays) {
    const CInterfacePtr<ISurface> small = CacheSurface(16, 16);  // 64-byte rows
    const uint32_t charge = cgmanager::CCGCache::ByteCharge(small.Get());
    ASSERT_EQ(charge, 16u * 64u);
    cgmanager::CCGCache cache(3 * charge, 128);
    cache.AddSurface("a", small);
    cache.AddSurface("b", CacheSurface(16, 16));
    cache.AddSurface("c", CacheSurface(16, 16));
    EXPECT_EQ(cache.GetSurfaceBytes(), 3 * charge);
    // A hit moves "a" to the front, so "b" is the oldest when "d" comes.
    EXPECT_EQ(cache.FindSurface("a"), small);
    cache.AddSurface("d", CacheSurface(16, 16));
    EXPECT_FALSE(cache.FindSurface("b").IsValid());
    EXPECT_TRUE(cache.FindSurface("a").IsValid());

    // Larger than the whole budget: everything else goes, it stays.
    const CInterfacePtr<ISurface> huge = CacheSurface(64, 64);
    EXPECT_EQ(cache.AddSurface("huge", huge), huge);
    EXPECT_EQ(cache.FindSurface("huge"), huge);
    EXPECT_FALSE(cache.FindSurface("a").IsValid());
    EXPECT_EQ(cache.GetSurfaceBytes(), cgmanager::CCGCache::ByteCharge(huge.Get()));
    // The next one evicts it.
    cache.AddSurface("e", CacheSurface(16, 16));
    EXPECT_FALSE(cache.FindSurface("huge").IsValid());
    EXPECT_EQ(cache.GetSurfaceBytes(), charge);
}

// What the budget pushes out while something else holds it stays found by
// FindLiveSurface, back at the front; what nothing else holds goes, and so
// does a pushed-out one once its other holders let go (at the next sweep,
// or when the ledger's room is made), without passing the budget meanwhile.
TEST_F(CGCacheTest, SurfacesPushedOutWhileHeldElsewhereStayFound) {
    const uint32_t charge = cgmanager::CCGCache::ByteCharge(CacheSurface(16, 16).Get());
    cgmanager::CCGCache cache(2 * charge, 128);
    CInterfacePtr<ISurface> shown = CacheSurface(16, 16);
    cache.AddSurface("shown", shown);
    cache.AddSurface("left", CacheSurface(16, 16));
    cache.AddSurface("c", CacheSurface(16, 16));
    cache.AddSurface("d", CacheSurface(16, 16));
    EXPECT_FALSE(cache.FindSurface("shown").IsValid());
    EXPECT_EQ(cache.GetSurfaceBytes(), 2 * charge);
    EXPECT_FALSE(cache.FindLiveSurface("left").IsValid());
    ASSERT_EQ(cache.FindLiveSurface("shown"), shown);
    // Back at the front, charged again: "c" went, "d" stays.
    EXPECT_EQ(cache.FindSurface("shown"), shown);
    EXPECT_EQ(cache.GetSurfaceBytes(), 2 * charge);
    EXPECT_TRUE(cache.FindSurface("d").IsValid());
    EXPECT_FALSE(cache.FindLiveSurface("c").IsValid());

    // Let go elsewhere once pushed out: the room-maker drops it.
    cache.AddSurface("e", CacheSurface(16, 16));
    cache.AddSurface("f", CacheSurface(16, 16));
    ISurface* const raw = shown.Get();
    shown.Reset();
    cache.DropSurfacesHeldOnlyHere([raw](ISurface* s) { return s == raw; });
    EXPECT_FALSE(cache.FindLiveSurface("shown").IsValid());

    // Let go without room being made or its name asked: a sweep frees it
    // once more are pushed out while held than the last sweep left.
    bool gone = false;
    std::vector<CInterfacePtr<ISurface>> held{CInterfacePtr<ISurface>(new CNoticedSurface(&gone))};
    cache.AddSurface("held0", held.back());
    for (int i = 1; i < 3; ++i) {
        held.push_back(CacheSurface(16, 16));
        cache.AddSurface("held" + std::to_string(i), held.back());
    }
    held.front().Reset();
    EXPECT_FALSE(gone);
    for (int i = 0; i < 8 && !gone; ++i) {
        held.push_back(CacheSurface(16, 16));
        cache.AddSurface("next" + std::to_string(i), held.back());
    }
    EXPECT_TRUE(gone);
    EXPECT_EQ(cache.FindLiveSurface("held1"), held[1]);
}

TEST_F(CGCacheTest, AddingAKnownNameReturnsTheCachedObject) {
    cgmanager::CCGCache cache(1 << 20, 128);
    const CInterfacePtr<ISurface> first = CacheSurface(8, 8);
    cache.AddSurface("x", first);
    const uint32_t bytes = cache.GetSurfaceBytes();
    EXPECT_EQ(cache.AddSurface("x", CacheSurface(32, 32)), first);
    EXPECT_EQ(cache.GetSurfaceBytes(), bytes);
    // Names compare exactly.
    EXPECT_FALSE(cache.FindSurface("X").IsValid());
    EXPECT_FALSE(cache.FindSurface("x ").IsValid());

    const CInterfacePtr<ICGInfo> record = CacheRecord("x");
    EXPECT_EQ(cache.AddInfo("x", record), record);
    EXPECT_EQ(cache.AddInfo("x", CacheRecord("other")), record);
}

// The index walks its folder as every tree walk does: the deepest folder the
// depth cap allows is read and the one below it is not; past the entry cap
// (lowered to meet it cheaply; files count) the walk stops with a log line.
TEST_F(CGCacheTest, FolderIndexStopsAtTheTreeWalkCaps) {
    const cgmtest::PictureBytes picture = cgmtest::PatternPNG(2, 2, 1);
    std::string deepest;
    for (int level = 0; level < filesystem::kMaxTreeDepth; ++level) deepest += "d/";
    WriteDebugCG("01_First", deepest + "reached.png", picture);
    WriteDebugCG("01_First", deepest + "d/past.png", picture);
    for (int i = 0; i < 20; ++i) WriteDebugCG("02_Last", "f" + std::to_string(100 + i) + ".png", picture);
    const auto indexOf = [&](const char* folder) {
        auto index = std::make_unique<cgmanager::CCGFolderIndex>();
        index->AddFolder(dir.InternalPath() + "\\DebugData\\" + folder + "\\CG");
        index->SetEnabled(true);
        return index;
    };
    const auto deep = indexOf("01_First");
    EXPECT_TRUE(deep->Contains("reached"));
    EXPECT_FALSE(deep->Contains("past"));
    filesystem::SetTreeEntryCapForTest(10);
    const auto wide = indexOf("02_Last");
    filesystem::SetTreeEntryCapForTest(0);
    EXPECT_TRUE(wide->Contains("f109"));
    EXPECT_FALSE(wide->Contains("f110"));
    // One line a walk, naming its folder.
    for (const char* folder : {"01_First/CG", "02_Last/CG"}) {
        size_t lines = 0;
        for (const std::string& text : log.texts) lines += text.find(folder) != std::string::npos ? 1 : 0;
        EXPECT_EQ(lines, 1u) << folder << ": " << ::testing::PrintToString(log.texts);
    }
}

// The lists as they were when every lookup walked them, most recently used
// first, each entry weighing its bytes (records weigh 1 and their limit is
// the budget): the cache must answer as they did, hit for hit and eviction
// for eviction.
template <class T>
struct SWalkedCacheList {
    struct SEntry {
        std::string name;
        T* object;
        uint32_t weight;
    };
    std::list<SEntry> entries;
    uint32_t total = 0;
    uint32_t budget = 0;
    int evicted = 0;

    T* Find(const std::string& name) {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->name != name) continue;
            entries.splice(entries.begin(), entries, it);
            return entries.front().object;
        }
        return nullptr;
    }
    T* Add(const std::string& name, T* object, uint32_t weight) {
        for (const SEntry& e : entries)
            if (e.name == name) return e.object;
        entries.push_front({name, object, weight});
        total += weight;
        while (total > budget && entries.size() > 1) {
            total -= entries.back().weight;
            entries.pop_back();
            ++evicted;
        }
        return object;
    }
};

TEST_F(CGCacheTest, LookupsByNameAnswerAsAWalkOfTheListDid) {
    const uint32_t small = cgmanager::CCGCache::ByteCharge(CacheSurface(8, 8).Get());
    SWalkedCacheList<ISurface> surfaces;
    surfaces.budget = 32 * small;
    SWalkedCacheList<ICGInfo> records;
    records.budget = 5;
    cgmanager::CCGCache cache(surfaces.budget, records.budget);
    // Pictures of three sizes under 20 names, asked for and stored in a
    // fixed pseudo-random order, so that hits move entries forward and the
    // budget evicts often.
    uint32_t state = 12345;
    const auto next = [&state](uint32_t range) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % range;
    };
    std::vector<CInterfacePtr<ISurface>> keptSurfaces;
    std::vector<CInterfacePtr<ICGInfo>> keptRecords;
    int hits = 0;
    for (int step = 0; step < 4000; ++step) {
        const std::string name = "cg" + std::to_string(next(20));
        switch (next(4)) {
        case 0: {
            ISurface* expected = surfaces.Find(name);
            hits += expected != nullptr;
            ASSERT_EQ(cache.FindSurface(name).Get(), expected) << step << " " << name;
            break;
        }
        case 1: {
            const int32_t side = 8 * int32_t(1 + next(3));
            keptSurfaces.push_back(CacheSurface(side, side));
            ISurface* expected = surfaces.Add(name, keptSurfaces.back().Get(),
                                              cgmanager::CCGCache::ByteCharge(keptSurfaces.back().Get()));
            ASSERT_EQ(cache.AddSurface(name, keptSurfaces.back()).Get(), expected) << step << " " << name;
            ASSERT_EQ(cache.GetSurfaceBytes(), surfaces.total) << step;
            break;
        }
        case 2:
            ASSERT_EQ(cache.FindInfo(name).Get(), records.Find(name)) << step << " " << name;
            break;
        default:
            keptRecords.push_back(CacheRecord(name));
            ASSERT_EQ(cache.AddInfo(name, keptRecords.back()).Get(), records.Add(name, keptRecords.back().Get(), 1))
                << step << " " << name;
            break;
        }
    }
    // The sequence did what it is for.
    EXPECT_GT(hits, 200) << hits;
    EXPECT_GT(surfaces.evicted, 200) << surfaces.evicted;
    EXPECT_GT(records.evicted, 200) << records.evicted;
}

TEST_F(CGCacheTest, RecordsKeepTheMostRecentlyUsed128) {
    cgmanager::CCGCache cache(1 << 20, 128);
    for (int i = 0; i < 128; ++i) cache.AddInfo("r" + std::to_string(i), CacheRecord("r"));
    EXPECT_TRUE(cache.FindInfo("r0").IsValid());  // now the most recently used
    cache.AddInfo("r128", CacheRecord("r"));      // evicts r1, the least recently used
    EXPECT_TRUE(cache.FindInfo("r0").IsValid());
    EXPECT_FALSE(cache.FindInfo("r1").IsValid());
    EXPECT_TRUE(cache.FindInfo("r2").IsValid());
    EXPECT_TRUE(cache.FindInfo("r128").IsValid());
}

TEST_F(CGCacheTest, FolderIndexKeysAreBaseNames) {
    const cgmtest::PictureBytes picture = cgmtest::PatternPNG(5, 3, 1);
    WriteDebugCG("01_First", "bg.png", picture);
    WriteDebugCG("01_First", "Chara.qnt", picture);
    WriteDebugCG("01_First", "sub/deeper/face.png", picture);
    // The same base names again: a second extension, another sub-folder.
    WriteDebugCG("01_First", "bg.qnt", cgmtest::PatternPNG(9, 9, 2));
    WriteDebugCG("01_First", "sub/Chara.png", cgmtest::PatternPNG(9, 9, 2));
    // Links to folders are not followed: one back up would never end, one
    // elsewhere would show what lies there.
    WriteDebugCG("02_Last", "elsewhere.png", picture);
    std::filesystem::create_directory_symlink("..", dir.Native("DebugData/01_First/CG/sub/up"));
    std::filesystem::create_directory_symlink(dir.Native("DebugData/02_Last/CG"), dir.Native("DebugData/01_First/CG/out"));
    cgmanager::CCGFolderIndex index;
    const std::string folder = dir.InternalPath() + "\\DebugData\\01_First\\CG";
    index.AddFolder(folder);
    EXPECT_FALSE(index.Contains("bg"));  // disabled
    index.SetEnabled(true);
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"bg", true},        {"bg.jpg", true},     {"face", true},          {"face.bmp", true},
        {"Chara", true},     {"chara", false},     {"BG", false},           {"sub\\deeper\\face", false},
        {"deeper\\face", false}, {"sub", false},   {"", false}, {"elsewhere", false},
    };
    for (const auto& c : cases) EXPECT_EQ(index.Contains(c.name), c.found) << c.name;
    // The files of a folder come before its sub-folders', sorted: bg.png and
    // Chara.qnt win, each duplicate is logged once.
    EXPECT_EQ(index.FindPath("bg"), folder + "\\bg.png");
    EXPECT_EQ(index.FindPath("Chara"), folder + "\\Chara.qnt");
    EXPECT_EQ(index.LoadCG("bg", decodecg::GetDecodeCG().Get()).surface->GetWidth(), 5);
    std::vector<std::string> duplicates;
    for (const std::string& text : log.texts)
        if (text.find("bg") != std::string::npos || text.find("Chara") != std::string::npos) duplicates.push_back(text);
    EXPECT_EQ(duplicates.size(), 2u) << ::testing::PrintToString(log.texts);
    const common::CInterfacePtr<IMemory> head = index.ReadHead("face");
    ASSERT_TRUE(head.IsValid());
    EXPECT_EQ(head->GetSize(), int(picture.size()));
}

}  // namespace
