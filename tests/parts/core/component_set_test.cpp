// The component set image: every component of the registry with the alpha
// clipper table, the save filter, and what a hostile image may cost.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/fileimage.h"
#include "parts_core_fixture.h"
#include "tools/parts/model_record_writer.h"

namespace partstest {
namespace {

using PartsComponentSet = PartsCoreTest;

// For an entry with a keep word of 0 the number stays 0, since the image holds nothing more for
// it.
struct SEntry {
    int32_t keep;
    int32_t number;
};

// The keep words and numbers of an image, the component images skipped by
// their known length.
std::vector<SEntry> EntriesOf(const std::vector<uint8_t>& image, size_t componentImageSize) {
    fileimage::CFileImageAnalyser r(image.data(), image.size());
    uint32_t clippers = 0;
    EXPECT_TRUE(r.ReadUInt32(clippers));
    // A clipper entry is two words of 4 bytes, its number and its use count.
    EXPECT_TRUE(r.Skip(size_t(clippers) * 8));
    int32_t count = 0;
    EXPECT_TRUE(r.ReadInt32(count));
    std::vector<SEntry> entries;
    for (int32_t i = 0; i < count; ++i) {
        SEntry e{0, 0};
        EXPECT_TRUE(r.ReadInt32(e.keep));
        // Only a kept entry goes on with a number and a component image. A left-out one is its
        // keep word alone, and skipping more would put the reader out of step.
        if (e.keep != 0) {
            EXPECT_TRUE(r.ReadInt32(e.number));
            EXPECT_TRUE(r.Skip(componentImageSize));
        }
        entries.push_back(e);
    }
    // Also checks the size passed in, which has to fit each kept component. A set with images of
    // different lengths cannot be walked this way.
    EXPECT_EQ(r.GetRemaining(), 0u);
    return entries;
}

size_t ComponentImageSize(const partsengine::CGUIComponent& c) {
    fileimage::CFileImageMaker m;
    EXPECT_TRUE(c.Save(m));
    return m.GetSize();
}

bool LoadSet(partsengine::CPartsListMap& map, const std::vector<uint8_t>& image) {
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    return map.Load(partsengine::kGUIDataVersion, reader);
}

TEST_F(PartsComponentSet, SaveAndLoad) {
    // Only the two types used below: 18 for the plain components and 9 for the radio-button box.
    partstools::RegisterTestViews({18, 9});
    const auto root = MakeRoot(1);
    for (const int32_t n : {2, 3, 10005}) Link(root, n);
    Make(3)->GetRadioButtonBoxView();
    TestView(Make(2)).value = 22;
    map->GetAlphaClipperManager().AddUse(2);
    fileimage::CFileImageMaker image;
    ASSERT_TRUE(map->SaveAll(image));

    partsengine::CPartsListMap loaded(&messages, nullptr);
    // A component that is not in the image, to be gone after the load.
    loaded.GetOrCreateComponent(77);
    ASSERT_TRUE(LoadSet(loaded, image.GetVector()));
    EXPECT_EQ(loaded.FindComponent(77), nullptr) << "a load replaces what was there";
    EXPECT_EQ(loaded.GetComponentCount(), 4u);
    EXPECT_EQ(TestView(loaded.FindComponent(2)).value, 22);
    EXPECT_EQ(loaded.FindComponent(2)->GetModel().ParentNumber, 1);
    EXPECT_EQ(loaded.FindComponent(1)->GetModel().Children, (std::vector<int32_t>{2, 3, 10005}));
    EXPECT_EQ(loaded.GetAlphaClipperManager().GetUseCount(2), 1);
    // Once, when every component is in: members later in the set would
    // not exist yet at its own image.
    EXPECT_EQ(TestView(loaded.FindComponent(3)).groupRefreshes, 1);
    // The same image again, once relinked.
    loaded.FindComponent(1)->SetController(&controller);
    loaded.FindComponent(1)->RelinkChildren();
    fileimage::CFileImageMaker again;
    ASSERT_TRUE(loaded.SaveAll(again));
    // Equal bytes mean that the order of the components has survived as well as their contents.
    EXPECT_EQ(again.GetVector(), image.GetVector());
    // The controller does not belong to the local map, so it is taken off the root before that map
    // is destroyed.
    loaded.FindComponent(1)->SetController(nullptr);
}

TEST_F(PartsComponentSet, TheFilterLeavesOutTheUnkeptAnd3DLayers) {
    partstools::RegisterTestViews({18});
    const auto root = MakeRoot(1);
    for (const int32_t n : {2, 5}) Link(root, n);
    Link(Make(2), 3);
    Link(Make(3), 4);
    // The tree is 1 with children 2 and 5, 3 below 2 and 4 below 3. Clearing the flag on 2 alone
    // must keep 3 and 4 out as well, though their own flags are untouched.
    Make(2)->GetModel().Savable = false;
    // Makes 5 a 3D layer, which is left out for its view type and not for its flag or its parent.
    Make(5)->CreateView(29, 1);
    fileimage::CFileImageMaker image;
    ASSERT_TRUE(map->SaveFiltered(image));
    const size_t each = ComponentImageSize(*root);
    const std::vector<SEntry> entries = EntriesOf(image.GetVector(), each);
    // The entry count covers the left-out components too: five entries, of which four are a bare
    // keep word of 0. Only the root's entry has an image, so the root's size is enough to walk
    // them.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].keep, 1);
    EXPECT_EQ(entries[0].number, 1);
    for (size_t i = 1; i < 5; ++i) EXPECT_EQ(entries[i].keep, 0) << i;
    for (const int32_t n : {2, 3, 4, 5}) EXPECT_FALSE(map->PassesSaveFilter(*Make(n))) << n;
    EXPECT_TRUE(map->PassesSaveFilter(*root));

    partsengine::CPartsListMap loaded(nullptr, nullptr);
    ASSERT_TRUE(LoadSet(loaded, image.GetVector()));
    EXPECT_EQ(loaded.GetComponentCount(), 1u);
}

TEST_F(PartsComponentSet, EmptyAndKeepZeroEntries) {
    partsengine::CPartsListMap loaded(nullptr, nullptr);
    // No clippers, N = 0.
    EXPECT_TRUE(LoadSet(loaded, {0, 0, 0, 0, 0, 0, 0, 0}));
    // N = 3, each entry kept 0: four bytes apiece.
    EXPECT_TRUE(LoadSet(loaded, {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Three entries are stated, but only two keep words follow.
    EXPECT_FALSE(LoadSet(loaded, {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // A negative N reads no entries.
    EXPECT_TRUE(LoadSet(loaded, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    // An entry that names number 0 gives no component.
    EXPECT_FALSE(LoadSet(loaded, {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    // Holds after all the loads above, the failed ones included.
    EXPECT_EQ(loaded.GetComponentCount(), 0u);
}

TEST_F(PartsComponentSet, AnImageCutAnywhereFails) {
    partstools::RegisterTestViews({18});
    const auto root = MakeRoot(1);
    Link(root, 2);
    // Gives the image a clipper entry, so that some of the cuts fall inside that table.
    map->GetAlphaClipperManager().AddUse(2);
    fileimage::CFileImageMaker image;
    ASSERT_TRUE(map->SaveAll(image));
    const std::vector<uint8_t>& bytes = image.GetVector();
    partsengine::CPartsListMap loaded(nullptr, nullptr);
    // The counts stand in front of their entries, so a shortened image still states the full
    // number and cannot pass for a smaller set.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(LoadSet(loaded, std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(n)))) << n;
    EXPECT_TRUE(LoadSet(loaded, bytes));
}

TEST_F(PartsComponentSet, ComponentsInManyBlocksCostPagesNotBlocks) {
    partstools::RegisterTestViews({18});
    // One component in each of 3000 blocks, as a crafted image can name them.
    fileimage::CFileImageMaker image;
    image.WriteInt32(0);
    image.WriteInt32(3000);
    for (int32_t block = 0; block < 3000; ++block) {
        image.WriteInt32(1);
        // The numbers lie 70000 apart and a block has 10000 slots, so no two share a block: 9,
        // 70009, 140009 and so on. The last is 2999 * 70000 + 9 = 209930009, well within int32_t.
        image.WriteInt32(block * 70000 + 9);
        // The component image by hand: model record, width and height, type, then the test view's
        // value and label. The record's version must agree with the one LoadSet passes.
        partstools::WriteModelRecord(image, partstools::SModelRecordSpec{}, 48);
        image.WriteInt32(0);
        image.WriteInt32(0);
        image.WriteInt32(18);
        image.WriteInt32(0);
        image.WriteString("");
    }
    partsengine::CPartsListMap loaded(nullptr, nullptr);
    ASSERT_TRUE(LoadSet(loaded, image.GetVector()));
    EXPECT_EQ(loaded.GetComponentCount(), 3000u);
    EXPECT_EQ(loaded.GetListCount(), 3000u);
    // At 256 slots a page this is 768000 slots, where whole blocks would take 30 million.
    EXPECT_EQ(loaded.GetPageCount(), 3000) << "one page of 256 slots a component, not 10000 slots a block";
}

}  // namespace
}  // namespace partstest
