// The plug-in host: its slots in load order, a failing load keeping its
// slot, messages reaching every plug-in, the service lookup and the tools
// list kept in ShowZelkSetting.sav.
#include "debugger/host/plugin_host.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "debugger/host/controller.h"
#include "debugger/host/plugin_fixture.h"
#include "debugger/host/plugin_texts.h"
#include "foundation/format.h"
#include "foundation/savedata.h"

namespace {

using debugplugin::CDebugPluginHost;
using debugplugin::CShowZelkSetting;
using testsupport::Cp;

// Records what reaches it; its initialisation and tool state are set.
class CRecordingPlugin final : public common::SuicideRefCounter<IStrellDebugPlugin> {
public:
    // The log is held by reference and shared by the plug-ins of one factory, which is how a test
    // sees the order of calls across slots.
    CRecordingPlugin(std::string name, std::vector<std::string>& log, bool initializes)
        : m_name(std::move(name)), m_log(log), m_initializes(initializes) {}
    bool Initialize() override { return m_initializes; }
    bool IsToolRunning() override { return running; }
    // Reports success even when the tool does not start; whether it runs is told by IsToolRunning
    // alone, so a host cannot rely on this result for that.
    bool Activate() override {
        m_log.push_back(m_name + " activate");
        running = !startFails;
        return true;
    }
    bool Close() override {
        m_log.push_back(m_name + " close");
        return true;
    }
    std::string GetMenuText() override { return m_name + " menu"; }
    // Answers for one interface and only under the log viewer's name, so the host's lookup has to
    // get past the plug-ins that return null before it.
    void* QueryInterface(const GUID& id) override {
        return IsEqualGUID(id, kIID_IOutputLog) && m_name == "ZelkLogViewer" ? this : nullptr;
    }
    void OnWindowMessage(platform::WindowHandle, uint32_t message, int64_t, int64_t) override {
        m_log.push_back(m_name + " " + std::to_string(message));
    }
    bool running = false;
    // A tool that cannot start: activating leaves it stopped.
    bool startFails = false;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    bool m_initializes;
};

// Makes recording plug-ins and remembers them by kind. It has to outlive the host, because the
// function from Make captures this object and the plug-ins write to its log; the tests therefore
// declare it before the host. The pointers in made hold no reference and are good only while the
// host keeps the plug-in.
struct SFactory {
    std::vector<std::string> log;
    std::map<std::string, bool> initializes;
    std::map<std::string, CRecordingPlugin*> made;
    debugplugin::PluginFactory Make() {
        return [this](const std::string& kind, platform::WindowHandle, void*, bool& known) -> IStrellDebugPlugin* {
            // The flag separates a kind nobody knows from a known kind that yields no plug-in;
            // both would return null otherwise.
            known = kind != "Nothing";
            if (!known) return nullptr;
            // A kind that is not listed initialises successfully, so a test names just the ones
            // that should fail.
            const bool ok = initializes.count(kind) ? initializes[kind] : true;
            auto* plugin = new CRecordingPlugin(kind, log, ok);
            made[kind] = plugin;
            return plugin;
        };
    }
};

// Keeps save files in memory so that a test can look at the exact bytes written or plant broken
// ones. A missing file makes Read return false and leaves the caller's bytes alone, while deleting
// a missing file counts as success.
class CFakeSaveData final : public common::SuicideRefCounter<ISaveData> {
public:
    std::map<std::string, std::vector<uint8_t>> files;
    bool failWrites = false;
    bool Write(const std::string& name, const std::vector<uint8_t>& bytes) override {
        if (failWrites) return false;
        files[name] = bytes;
        return true;
    }
    bool Read(const std::string& name, std::vector<uint8_t>& bytes) override {
        if (!files.count(name)) return false;
        bytes = files[name];
        return true;
    }
    bool Exists(const std::string& name) override { return files.count(name) != 0; }
    bool Delete(const std::string& name) override { return files.erase(name) != 0 || true; }
};

TEST(PluginHost, LoadsTheFourKindsInOrderAndForwardsEveryMessageToAll) {
    testsupport::CNoticeCapture notices;
    SFactory factory;
    CDebugPluginHost host(factory.Make());
    EXPECT_TRUE(host.LoadAll(nullptr, nullptr));
    EXPECT_EQ(host.GetCount(), 4);
    EXPECT_EQ(host.GetMenuTexts(), (std::vector<std::string>{"ZelkAnalysis menu", "ZelkParts menu",
                                                             "ZelkLogViewer menu", "ZelkSound menu"}));
    // Slots 0 to 3 are loaded, so 4 is the first index past the end; indices outside the range
    // give an empty text instead of failing.
    EXPECT_EQ(host.GetMenuText(4), "");
    EXPECT_EQ(host.GetMenuText(-1), "");
    EXPECT_EQ(host.GetMenuText(10), "");
    // Whoever the message is for, all four see it.
    for (const uint32_t message : {0x500u, 0x600u, 0x700u, 0x900u, 0x1234u}) {
        factory.log.clear();
        host.OnWindowMessage(nullptr, message, 0, 0);
        const std::string m = std::to_string(message);
        EXPECT_EQ(factory.log, (std::vector<std::string>{"ZelkAnalysis " + m, "ZelkParts " + m,
                                                         "ZelkLogViewer " + m, "ZelkSound " + m}));
    }
    EXPECT_EQ(host.QueryInterface(kIID_IOutputLog), static_cast<void*>(factory.made["ZelkLogViewer"]));
    EXPECT_EQ(host.QueryInterface(kIID_IDebugMode), nullptr);
    EXPECT_TRUE(host.Activate(2));
    EXPECT_FALSE(host.Activate(4));
    EXPECT_FALSE(host.Activate(-1));
    EXPECT_EQ(host.GetActiveIndices(), (std::vector<int32_t>{2}));
    factory.log.clear();
    host.UnloadAll();
    // Four entries although just slot 2 has a running tool: unloading is not limited to the active
    // slots.
    EXPECT_EQ(factory.log.size(), 4u);
    EXPECT_EQ(host.GetMenuText(0), "");
    EXPECT_TRUE(notices.Notices().empty());
}

TEST(PluginHost, AFailingInitialisationKeepsItsSlotAndEndsTheLoad) {
    testsupport::CNoticeCapture notices;
    SFactory factory;
    factory.initializes["ZelkParts"] = false;
    CDebugPluginHost host(factory.Make());
    EXPECT_FALSE(host.LoadAll(nullptr, nullptr));
    // ZelkParts is the second of four kinds. It stays in slot 1 although it failed, and the two
    // after it are not tried.
    EXPECT_EQ(host.GetCount(), 2);
    EXPECT_EQ(host.GetMenuTexts(), (std::vector<std::string>{"ZelkAnalysis menu", "ZelkParts menu"}));
    ASSERT_EQ(notices.Notices().size(), 1u);
    EXPECT_EQ(notices.Notices()[0], common::Format(Cp("【 %s 】の初始化に失敗しました"), "ZelkParts"));
    factory.log.clear();
    host.OnWindowMessage(nullptr, 0x600, 0, 0);
    // Messages are logged in decimal, 0x600 being 1536. The plug-in whose initialisation failed
    // still gets them.
    EXPECT_EQ(factory.log, (std::vector<std::string>{"ZelkAnalysis 1536", "ZelkParts 1536"}));

    // An unknown kind, a kind that yields nothing and a full host.
    notices.Clear();
    EXPECT_FALSE(host.Load("Nothing", nullptr, nullptr));
    EXPECT_EQ(notices.Notices().back(), common::Format(Cp("【 %s 】不明なデバッグプラグインです"), "Nothing"));
    while (host.GetCount() < debugplugin::kMaxPlugins) (void)host.Load("ZelkSound", nullptr, nullptr);
    // ZelkSound initialises successfully here, so the loop above ends with the host full, and one
    // load more is refused with the notice about the limit of 10.
    EXPECT_FALSE(host.Load("ZelkSound", nullptr, nullptr));
    EXPECT_EQ(notices.Notices().back(), common::Format(Cp("%d個以上のデバッグプラグインＤＬＬは読み込めません"), 10));
}

// A host built without a factory uses the built-in kinds. No debug information is registered, so
// the first kind fails and ends the load, yet its slot and menu text remain. There is no fixture
// here, so the test releases the controller itself.
TEST(PluginHost, TheBuiltInAnalysisKindFailsWithoutDebugInformation) {
    testsupport::CNoticeCapture notices;
    CDebugPluginHost host;
    EXPECT_FALSE(host.LoadAll(nullptr, nullptr));
    EXPECT_EQ(host.GetCount(), 1);
    EXPECT_EQ(host.GetMenuTexts(), (std::vector<std::string>{Cp("デバッガ(&D)")}));
    host.UnloadAll();
    zelkanalysis::ReleaseController();
}

TEST(ShowZelkSetting, RoundTripsAndReopensOnlyLoadedSlots) {
    testsupport::CNoticeCapture notices;
    common::CInterfacePtr<CFakeSaveData> store(new CFakeSaveData());
    CShowZelkSetting setting(store.Get());
    // A file that does not exist is no error: the list is simply empty. An existing file without
    // bytes does fail, as a later test shows.
    EXPECT_TRUE(setting.Load());
    EXPECT_TRUE(setting.Indices().empty());
    setting.Indices() = {1, 3, 7, -2};
    EXPECT_TRUE(setting.Save());
    // The name with its zero byte, the number 1, the count 4, then the indices, each number in
    // four bytes with the lowest first; -2 becomes FE FF FF FF. Indices without a slot are stored
    // too.
    const std::vector<uint8_t> expected = {'S', 'Z', 'e', 'l', 'k', 0, 1, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0,
                                           3,   0,   0,   0,   7,   0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(store->files[CShowZelkSetting::kFileName], expected);
    CShowZelkSetting again(store.Get());
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.Indices(), (std::vector<int32_t>{1, 3, 7, -2}));

    SFactory factory;
    CDebugPluginHost host(factory.Make());
    ASSERT_TRUE(host.LoadAll(nullptr, nullptr));
    host.ActivatePlugins(again.Indices());
    // 7 and -2 have no slot in a host of four and are passed over without a notice.
    EXPECT_EQ(factory.log, (std::vector<std::string>{"ZelkParts activate", "ZelkSound activate"}));
    EXPECT_TRUE(notices.Notices().empty());
}

// A setting file holds the indices as they stand: one repeated through a
// file of a megabyte asks its slot once, though its tool does not start.
TEST(ShowZelkSetting, ARepeatedIndexActivatesItsSlotOnce) {
    SFactory factory;
    CDebugPluginHost host(factory.Make());
    ASSERT_TRUE(host.LoadAll(nullptr, nullptr));
    // The tool stays stopped after Activate, so a host that skipped only running tools would ask
    // it again for each repeat. 262144 indices of four bytes make the megabyte.
    factory.made.at("ZelkParts")->startFails = true;
    std::vector<int32_t> indices(262144, 1);
    indices.push_back(3);
    indices.push_back(3);
    host.ActivatePlugins(indices);
    EXPECT_EQ(factory.log, (std::vector<std::string>{"ZelkParts activate", "ZelkSound activate"}));
}

TEST(ShowZelkSetting, BrokenFilesKeepWhatWasReadAndFailuresAreReported) {
    struct SCase {
        std::vector<uint8_t> bytes;
        bool ok;
        std::vector<int32_t> indices;
    };
    // In the first row the count says 2 but the second index has just two of its four bytes: the
    // read fails and 5 is kept. The next rows have a wrong name, a number other than 1, and a name
    // without its zero byte.
    const SCase cases[] = {
        {{'S', 'Z', 'e', 'l', 'k', 0, 1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 6, 0}, false, {5}},
        {{'S', 'Z', 'e', 'l', 'x', 0, 1, 0, 0, 0, 0, 0, 0, 0}, false, {}},
        {{'S', 'Z', 'e', 'l', 'k', 0, 2, 0, 0, 0, 0, 0, 0, 0}, false, {}},
        {{'S', 'Z', 'e', 'l', 'k'}, false, {}},
        // A count far beyond the bytes reads what is there.
        {{'S', 'Z', 'e', 'l', 'k', 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 9, 0, 0, 0}, false, {9}},
    };
    for (const SCase& c : cases) {
        std::vector<int32_t> indices;
        EXPECT_EQ(debugplugin::ReadShowZelkSettingImage(c.bytes, indices), c.ok);
        EXPECT_EQ(indices, c.indices);
    }
    testsupport::CNoticeCapture notices;
    common::CInterfacePtr<CFakeSaveData> store(new CFakeSaveData());
    store->files[CShowZelkSetting::kFileName] = {};
    CShowZelkSetting setting(store.Get());
    EXPECT_FALSE(setting.Load());
    store->failWrites = true;
    EXPECT_FALSE(setting.Save());
    ASSERT_EQ(notices.Notices().size(), 2u);
    EXPECT_EQ(notices.Notices()[0], common::Format(Cp("存档文件【 %s 】\n读取失败"), "ShowZelkSetting.sav"));
    EXPECT_EQ(notices.Notices()[1], common::Format(Cp("存档文件【 %s 】\nの保存失败"), "ShowZelkSetting.sav"));
}

}  // namespace
