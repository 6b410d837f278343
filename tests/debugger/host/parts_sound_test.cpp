// The parts and sound viewers' plug-ins: flags A and B, the engine's text
// after each update while A is set, the engine's images passed on as
// written, and the sound snapshot with its group chains.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/host/plugin_fixture.h"
#include "debugger/host/zelk_parts.h"
#include "debugger/host/zelk_sound.h"
#include "foundation/fileimage.h"
#include "sound/channel_list.h"

namespace {

using debuggertest::CImageReader;
using platform::ipc::SToolFrame;
using zelkparts::CZelkParts;

// Plays the engine's part through hooks. The first one captures this object to keep the pointer
// the plug-in hands over, so the hooks go in before the host loads and are replaced before the
// object goes away.
class PartsPluginTest : public debuggertest::CPluginFixture {
protected:
    void SetUp() override {
        CPluginFixture::SetUp();
        zelkparts::SPartsDebugHooks hooks;
        hooks.setPlugin = [this](partsengine::IZelkParts* plugin) { engineKnows = plugin; };
        hooks.writeGUIStateImage = [](fileimage::CFileImageMaker& image) {
            // The explicit length of 11 (5 + 1 + 5) keeps the zero byte in the middle, where a
            // plain C string would end; this shows that the image is passed on as bytes, not as
            // text.
            image.WriteStringBytes(std::string_view("state\0bytes", 11));
            image.WriteInt32(-1);
            return true;
        };
        hooks.writePartImage = [](int32_t part, fileimage::CFileImageMaker& image) {
            // Part 12 has an image; the false for others is why the test's request for part 13
            // brings no frame.
            if (part != 12) return false;
            image.WriteInt32(part);
            return true;
        };
        zelkparts::SetPartsDebugHooks(std::move(hooks));
        ASSERT_TRUE(LoadHost());
    }
    void TearDown() override {
        // Unloading comes first, while the hook that clears engineKnows is still in place; the
        // base class then unloads a host that is already empty.
        host.UnloadAll();
        zelkparts::SetPartsDebugHooks(zelkparts::EngineHooks());
        CPluginFixture::TearDown();
    }
    // What the engine does after each update.
    void EngineUpdate(const std::string& dump) {
        // Flag A decides whether a text goes out at all. Flag B only adds the ending " +user", so
        // the text received shows the state of both.
        if (engineKnows && engineKnows->IsFlagASet())
            engineKnows->SendText((dump + (engineKnows->IsFlagBSet() ? " +user" : "")).c_str());
    }
    partsengine::IZelkParts* engineKnows = nullptr;
};

TEST_F(PartsPluginTest, TheEngineSendsItsTextWhileFlagAIsSet) {
    ASSERT_TRUE(Attach(0x500));
    ASSERT_NE(engineKnows, nullptr);
    EXPECT_EQ(host.GetActiveIndices(), (std::vector<int32_t>{1}));
    EngineUpdate("first");
    EXPECT_TRUE(client.Drain().empty());
    ASSERT_TRUE(client.Send(0x503, 0, 1));
    EngineUpdate("second");
    ASSERT_TRUE(client.Send(0x505, 0, 1));
    EngineUpdate("third");
    // An empty dump with flag B set still makes the text " +user", so this update gives the third
    // frame; "first" and "fourth" give none because flag A is clear.
    EngineUpdate("");
    ASSERT_TRUE(client.Send(0x503, 0, 0));
    EngineUpdate("fourth");
    const std::vector<SToolFrame> frames = client.Drain();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].message, 0x504u);
    // The length travels with the frame: no terminator.
    EXPECT_EQ(std::string(frames[0].image.begin(), frames[0].image.end()), "second");
    EXPECT_EQ(std::string(frames[1].image.begin(), frames[1].image.end()), "third +user");
    EXPECT_EQ(std::string(frames[2].image.begin(), frames[2].image.end()), " +user");

    ASSERT_TRUE(client.Send(0x506));
    EXPECT_EQ(engineKnows, nullptr);
}

TEST_F(PartsPluginTest, ImagesPassUnchangedAndFailuresSendNothing) {
    ASSERT_TRUE(Attach(0x500));
    ASSERT_TRUE(client.Send(0x501));
    ASSERT_TRUE(client.Send(0x502, 0, 12));
    ASSERT_TRUE(client.Send(0x502, 0, 13));
    const std::vector<SToolFrame> frames = client.Drain();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].message, 0x501u);
    EXPECT_EQ(frames[0].image, (std::vector<uint8_t>{'s', 't', 'a', 't', 'e', 0, 'b', 'y', 't', 'e', 's', 0xFF, 0xFF,
                                                     0xFF, 0xFF}));
    EXPECT_EQ(frames[1].message, 0x502u);
    EXPECT_EQ(frames[1].image, (std::vector<uint8_t>{12, 0, 0, 0}));

    // Closing lets the engine go and tells the tool.
    host.UnloadAll();
    EXPECT_EQ(engineKnows, nullptr);
    // The goodbye can still be fetched after unloading because the link stays open until the
    // fixture's TearDown.
    const std::vector<SToolFrame> closing = client.Drain();
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0].message, 0x506u);
}

// The engine may hold the plug-in's engine side past the plug-in's end: it
// then answers as a plug-in whose tool wants nothing.
TEST(PartsPlugin, TheEngineSideOutlivesThePlugin) {
    common::CInterfacePtr<partsengine::IZelkParts> kept;
    zelkparts::SPartsDebugHooks hooks;
    hooks.setPlugin = [&](partsengine::IZelkParts* plugin) {
        // Taking a reference keeps the engine side alive. A call with null is ignored, so kept
        // goes on pointing at it once the plug-in has gone.
        if (plugin) kept = common::CInterfacePtr<partsengine::IZelkParts>(plugin, common::kAddRef);
    };
    zelkparts::SetPartsDebugHooks(std::move(hooks));
    {
        common::CInterfacePtr<CZelkParts> plugin(new CZelkParts(nullptr));
        plugin->OnWindowMessage(nullptr, 0x500, 0, 5);
        plugin->OnWindowMessage(nullptr, 0x503, 0, 1);
        ASSERT_TRUE(kept.IsValid());
        EXPECT_TRUE(kept->IsFlagASet());
    }
    // The plug-in's pointer went with the block above, so both flags read false although flag A
    // was set in there, and the text sent below has nobody to go to.
    EXPECT_FALSE(kept->IsFlagASet());
    EXPECT_FALSE(kept->IsFlagBSet());
    kept->SendText("nobody");
    zelkparts::SetPartsDebugHooks(zelkparts::EngineHooks());
}

TEST(SoundSnapshot, GroupChainsClimbToTheTopAndEndWithZero) {
    struct SCase {
        const char* what;
        int32_t group;
        std::vector<std::pair<int32_t, int32_t>> parents;
        int32_t top;
        std::vector<int32_t> chain;
    };
    // Each row gives the start group, the parent links, the expected top and the expected chain.
    // From 12 the climb passes 8 and reaches 3, the first group at or below 5, which is the top;
    // the chain runs on to 0, whose parent is -1, and a closing 0 follows. Where 0 is its own
    // parent, the chain holds a single 0. A cycle lists no group twice: 7, 9, then 0.
    const SCase cases[] = {
        {"no parent", 9, {}, 9, {9, 0}},
        {"group 0 without parent", 0, {}, 0, {0, 0}},
        {"group 0 with a parent", 0, {{0, 0}}, 0, {0}},
        {"a chain", 12, {{12, 8}, {8, 3}, {3, 0}, {0, -1}}, 3, {12, 8, 3, 0, 0}},
        {"top stays at or below 5", 4, {{4, 2}, {2, 0}, {0, 0}}, 4, {4, 2, 0}},
        {"a cycle", 7, {{7, 9}, {9, 7}}, 7, {7, 9, 0}},
        {"a loop on itself", 7, {{7, 7}}, 7, {7, 0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const zelksound::ParentOfGroup parentOf = [&](int32_t g) {
            for (const auto& [child, parent] : c.parents)
                if (child == g) return parent;
            return -1;
        };
        // No row expects -99, so a top that was left unset shows up.
        int32_t top = -99;
        std::vector<int32_t> chain;
        zelksound::GroupChain(c.group, parentOf, top, chain);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(chain, c.chain);
    }
}

TEST(SoundSnapshot, TheImageHoldsEveryEntry) {
    EXPECT_EQ(zelksound::MakeSoundSnapshotImage({}, {}), (std::vector<uint8_t>{0, 0, 0, 0}));
    murrin::SSoundChannelState a;
    a.kind = 1;
    a.number = 3;
    a.name = "bgm";
    a.group = 9;
    a.playing = true;
    a.volume = 0.5f;
    a.position = 100;
    a.length = 200;
    // Group 9 has the parent 5 and 5 has the parent 0, so the image carries 5 as the top and the
    // chain 9, 5, 0 behind its length of 3.
    const std::vector<uint8_t> image = zelksound::MakeSoundSnapshotImage({a}, [](int32_t g) { return g == 9 ? 5 : 0; });
    CImageReader r(image);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U8(), 1);
    EXPECT_EQ(r.I32(), 3);
    EXPECT_EQ(r.Str(), "bgm");
    EXPECT_EQ(r.I32(), 5);
    EXPECT_EQ(r.U8(), 1);
    EXPECT_EQ(r.F32(), 0.5f);
    EXPECT_EQ(r.I32(), 100);
    EXPECT_EQ(r.I32(), 200);
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.I32(), 9);
    EXPECT_EQ(r.I32(), 5);
    EXPECT_EQ(r.I32(), 0);
    EXPECT_TRUE(r.AtEnd());
}

class SoundPluginTest : public debuggertest::CPluginFixture {};

// The fixture registers no sound engine, yet the request is answered: the reply is a count of 0
// rather than silence. Slot 3 is active from the hello 0x700 until the goodbye 0x701.
TEST_F(SoundPluginTest, ASnapshotWithoutASoundEngineHasNoEntries) {
    ASSERT_TRUE(LoadHost());
    ASSERT_TRUE(Attach(0x700));
    ASSERT_TRUE(client.Send(0x702));
    SToolFrame frame;
    ASSERT_TRUE(client.Receive(frame));
    EXPECT_EQ(frame.message, 0x702u);
    EXPECT_EQ(frame.image, (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(host.GetActiveIndices(), (std::vector<int32_t>{3}));
    ASSERT_TRUE(client.Send(0x701));
    EXPECT_TRUE(host.GetActiveIndices().empty());
}

}  // namespace
