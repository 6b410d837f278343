// The flat file manager on a generated game folder: its flat archive
// written by our archive writer over FLAT writer output, loose flats and
// companion sounds in both debug folders, and fake shell services.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/await.h"
#include "support/gate.h"

#include "flat_fixture.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_factory.h"
#include "parts/flat/flat_file_manager.h"
#include "parts/flat/flat_texts.h"
#include "support/fake_main_system.h"
#include "support/temp_dir.h"
#include "tools/qpk/qpk_writer.h"

namespace {

using partsengine::CFlatData;
using partsengine::CFlatFileManager;
using partsengine::CFlatLoadRequest;

// Where a flat or a companion sound lies.
enum EPlace { kFirst = 1, kArchive = 2, kLast = 3 };

const char* const kFolders[] = {"", "DebugData/01_First/Flat/", "", "DebugData/02_Last/Flat/"};

// A flat whose part width tells where it was read from.
std::string FlatFrom(int place) {
    flattools::CFlatWriter w(15, true);
    w.Header().partWidth = place;
    w.Header().partHeight = 10 * place;
    w.AddHeader();
    w.AddTimeLine({});
    return w.Build();
}

using testsupport::CGate;

class FlatFileManager : public flattest::PictureModules {
protected:
    void SetUp() override {
        flattest::PictureModules::SetUp();
        m_oldGameFolder = mainsystem::GetGameFolder();
        m_oldSystem = mainsystem::GetMainSystem();
        mainsystem::SetGameFolder(dir.InternalPath());
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        system.Register(kIID_IDebugMode, static_cast<IDebugMode*>(&debugMode));
        system.Register(kIID_IOutputLog, static_cast<IOutputLog*>(&log));
        mainsystem::SetMainSystem(&system);
        AcquireOutputLog();
        ASSERT_TRUE(qpkfactory::CreateQPKFactory());
    }
    void TearDown() override {
        manager.reset();
        qpkfactory::ReleaseQPKFactory();
        ResetOutputLog();
        mainsystem::SetMainSystem(m_oldSystem);
        mainsystem::SetGameFolder(m_oldGameFolder);
        flattest::PictureModules::TearDown();
    }

    // The game's flat archive: "<code base>Flat.qpk".
    void WriteArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
        qpktools::CQPKWriter writer;
        for (const auto& [name, bytes] : entries) writer.Add(name, bytes);
        ASSERT_TRUE(writer.WriteFile(dir.Native("codeFlat.qpk")));
    }
    void WriteLoose(EPlace place, const std::string& fileName, const std::string& bytes) {
        dir.WriteFile(std::string(kFolders[place]) + fileName, bytes);
    }

    bool Open(bool development) {
        debugMode.on = development;
        manager = std::make_unique<CFlatFileManager>();
        return manager->Open();
    }

    int LoadedFrom(const std::string& name) {
        const auto flat = manager->Load(name);
        return flat ? flat->PartWidth : 0;
    }

    std::string CompanionOf(const std::string& name) {
        const auto flat = manager->Load(name);
        if (!flat) return "no flat";
        IMemory* sound = flat->GetSound("");
        return sound ? std::string(reinterpret_cast<const char*>(sound->GetBuffer()), size_t(sound->GetSize()))
                     : "no sound";
    }

    // Loads end within the test's time; the wait sleeps.
    void WaitUntilIdle() {
        testsupport::AwaitUntil([&] { return !manager->IsBusy(); }, std::chrono::milliseconds(1));
        ASSERT_FALSE(manager->IsBusy());
    }

    static std::string Companion() { return partsengine::FlatText(partsengine::EFlatText::CompanionSoundSuffix); }

    testsupport::CTempDir dir;
    testsupport::CFakeMainSystem system;
    testsupport::CFakeIni ini;
    testsupport::CFakeDebugMode debugMode;
    testsupport::CFakeOutputLog log;
    std::unique_ptr<CFlatFileManager> manager;

private:
    std::string m_oldGameFolder;
    IMainSystem* m_oldSystem = nullptr;
};

TEST_F(FlatFileManager, FlatsAreSearchedFirstFolderArchiveLastFolder) {
    struct SCase {
        bool development;
        std::vector<EPlace> places;
        int expected;  // the place read from, 0: none
    };
    const SCase cases[] = {
        {true, {kFirst, kArchive, kLast}, kFirst},
        {true, {kArchive, kLast}, kArchive},
        {true, {kLast}, kLast},
        {true, {kFirst, kLast}, kFirst},
        {true, {}, 0},
        {false, {kFirst, kArchive, kLast}, kArchive},
        {false, {kFirst, kLast}, 0},
        {false, {kLast}, 0},
    };
    int n = 0;
    std::vector<std::pair<std::string, std::string>> archive;
    for (const SCase& c : cases) {
        const std::string key = "case" + std::to_string(n++);
        for (EPlace place : c.places) {
            if (place == kArchive)
                archive.emplace_back(key, FlatFrom(kArchive));
            else
                WriteLoose(place, key + ".flat", FlatFrom(place));
        }
    }
    WriteArchive(archive);
    for (const bool development : {true, false}) {
        ASSERT_TRUE(Open(development));
        EXPECT_EQ(manager->IsDevelopmentMode(), development);
        n = 0;
        for (const SCase& c : cases) {
            const std::string key = "case" + std::to_string(n++);
            if (c.development != development) continue;
            EXPECT_EQ(LoadedFrom(key), c.expected) << key;
        }
    }
}

TEST_F(FlatFileManager, CompanionSoundsAreSearchedInTheirOrder) {
    struct SCase {
        bool development;
        std::vector<std::string> sounds;  // "first.wav", "first.ogg", "archive", "last.wav", "last.ogg"
        std::string expected;
    };
    const SCase cases[] = {
        {true, {"first.wav", "first.ogg", "archive", "last.wav", "last.ogg"}, "first.wav"},
        {true, {"first.ogg", "archive", "last.wav"}, "first.ogg"},
        {true, {"archive", "last.wav", "last.ogg"}, "archive"},
        {true, {"last.wav", "last.ogg"}, "last.wav"},
        {true, {"last.ogg"}, "last.ogg"},
        {true, {}, "no sound"},
        {false, {"first.wav", "archive", "last.wav"}, "archive"},
        {false, {"first.wav", "last.ogg"}, "no sound"},
    };
    std::vector<std::pair<std::string, std::string>> archive;
    for (size_t n = 0; n < std::size(cases); ++n) {
        const std::string key = "flat" + std::to_string(n);
        archive.emplace_back(key, FlatFrom(kArchive));
        for (const std::string& sound : cases[n].sounds) {
            if (sound == "archive") {
                archive.emplace_back(key + Companion(), sound);
                continue;
            }
            const bool first = sound.rfind("first", 0) == 0;
            WriteLoose(first ? kFirst : kLast, key + sound.substr(sound.find('.')), sound);
        }
    }
    WriteArchive(archive);
    for (const bool development : {true, false}) {
        ASSERT_TRUE(Open(development));
        for (size_t n = 0; n < std::size(cases); ++n) {
            if (cases[n].development != development) continue;
            EXPECT_EQ(CompanionOf("flat" + std::to_string(n)), cases[n].expected) << n;
        }
    }
}

TEST_F(FlatFileManager, AnEmptyCompanionFailsTheLoad) {
    WriteArchive({{"a", FlatFrom(kArchive)}, {"b", FlatFrom(kArchive)}, {"b" + Companion(), ""}});
    WriteLoose(kFirst, "a.wav", "");
    ASSERT_TRUE(Open(true));
    EXPECT_FALSE(manager->Load("a"));
    EXPECT_FALSE(manager->Load("b"));
}

TEST_F(FlatFileManager, AFlatThatDoesNotReadIsPassedOverAndNamedInDevelopmentMode) {
    WriteArchive({{"loose", FlatFrom(kArchive)}, {"packed", "broken"}});
    WriteLoose(kFirst, "loose.flat", "not a flat");
    WriteLoose(kLast, "packed.flat", FlatFrom(kLast));
    ASSERT_TRUE(Open(true));
    EXPECT_EQ(LoadedFrom("loose"), kArchive);
    EXPECT_EQ(LoadedFrom("packed"), kLast);
    ASSERT_EQ(log.texts.size(), 2u);
    EXPECT_NE(log.texts[0].find("loose.flat"), std::string::npos) << log.texts[0];
    EXPECT_EQ(log.texts[0].back(), '\n');
    EXPECT_NE(log.texts[1].find("codeFlat.qpk\\packed"), std::string::npos) << log.texts[1];

    // A flat that no place yields is not cached: mended, it is read.
    WriteLoose(kFirst, "mended.flat", "broken");
    EXPECT_EQ(LoadedFrom("mended"), 0);
    WriteLoose(kFirst, "mended.flat", FlatFrom(kFirst));
    EXPECT_EQ(LoadedFrom("mended"), kFirst);

    // Out of development mode the archive's copy alone counts, silently.
    log.texts.clear();
    ASSERT_TRUE(Open(false));
    EXPECT_EQ(LoadedFrom("packed"), 0);
    EXPECT_TRUE(log.texts.empty());
}

// A flat read whole and then refused by its own bytes (a picture decoded to
// its last row and then failing, at the limit 1.4 s a read) is read once for
// every ask and every name over its entry, and told once; a flat whose
// companion holds nothing is not read at all. A later archive replacing the
// name is read, and so is every flat once the manager is opened again.
TEST_F(FlatFileManager, AFlatItsBytesRefuseIsReadOnceForEveryAskAndName) {
    const std::string broken = "broken";
    qpktools::CQPKWriter writer;
    writer.Add("broken", broken);
    qpktools::SQPKEntrySpec& alias = writer.Add("alias", "");
    alias.offsetOverride = 0;
    alias.sizeOverride = uint32_t(broken.size());
    writer.Add("mute", FlatFrom(kArchive));
    writer.Add("mute" + Companion(), "");
    ASSERT_TRUE(writer.WriteFile(dir.Native("codeFlat.qpk")));
    ASSERT_TRUE(Open(true));
    std::map<std::string, int> parses;
    manager->SetBeforeParseHookForTest([&](const std::string& key) { ++parses[key]; });
    for (int round = 1; round <= 2; ++round) {
        for (int i = 0; i < 10; ++i)
            for (const char* name : {"broken", "alias", "mute"}) EXPECT_FALSE(manager->Load(name)) << name;
        EXPECT_EQ(parses, (std::map<std::string, int>{{"broken", round}})) << round;
        ASSERT_EQ(log.texts.size(), 1u) << round;
        EXPECT_NE(log.texts[0].find("codeFlat.qpk\\broken"), std::string::npos) << log.texts[0];
        log.texts.clear();
        ASSERT_TRUE(manager->Open());
    }

    qpktools::CQPKWriter mend;
    mend.Add("broken", FlatFrom(kArchive));
    ASSERT_TRUE(mend.WriteFile(dir.Native("mendFlat.qpk")));
    EXPECT_FALSE(manager->Load("broken"));
    ASSERT_TRUE(qpkfactory::GetQPKFactory()->Open(qpkfactory::kSlotFlat, "mendFlat.qpk"));
    EXPECT_EQ(LoadedFrom("broken"), kArchive);
    EXPECT_EQ(LoadedFrom("alias"), 0);
}

// The archive finds a flat whatever the case of its name and its
// separators: every spelling shares the one read.
TEST_F(FlatFileManager, ANameAndItsFlatFileNameShareOneCacheEntry) {
    WriteArchive({{"ui\\title", FlatFrom(kArchive)}});
    ASSERT_TRUE(Open(false));
    std::map<std::string, int> parses;
    manager->SetBeforeParseHookForTest([&](const std::string& key) { ++parses[key]; });
    const auto bare = manager->Load("ui\\title");
    ASSERT_TRUE(bare);
    for (const char* name : {"ui\\title.flat", "ui\\title.FLAT", "UI\\Title", "ui/TITLE.flat"})
        EXPECT_EQ(manager->Load(name).get(), bare.get()) << name;
    EXPECT_EQ(parses, (std::map<std::string, int>{{"ui\\title", 1}}));
    manager->SetBeforeParseHookForTest(nullptr);
}

// Outside development mode only the archive is read, which also drops what
// follows a name's last dot: "title.1" and "TITLE.2" find entry "title" and
// share its one read. Its companion sound is looked for under the name and
// its suffix, which those names find as the flat's own entry and the bare
// name as its sound's, so those keep their own. In development mode the
// loose files "x.1.flat" and "x.2.flat" are two flats.
TEST_F(FlatFileManager, NamesOfOneArchiveEntryShareOneReadWhereTheyFindTheSameCompanion) {
    WriteArchive({{"ui\\title", FlatFrom(kArchive)}, {"ui\\title" + Companion(), flattest::WAV(7)}});
    WriteLoose(kFirst, "x.1.flat", FlatFrom(kFirst));
    WriteLoose(kLast, "x.2.flat", FlatFrom(kLast));
    ASSERT_TRUE(Open(false));
    std::map<std::string, int> parses;
    manager->SetBeforeParseHookForTest([&](const std::string& key) { ++parses[key]; });
    const struct {
        const char* what;
        std::vector<std::string> names;
        std::string companion;
    } groups[] = {
        {"bare name", {"ui\\title", "UI/Title.flat", "ui\\TITLE.x"}, flattest::WAV(7)},
        {"inner extensions", {"ui\\title.1.flat", "UI\\Title.2.flat", "ui/title.x.y", "ui\\title.%.flat"}, FlatFrom(kArchive)},
    };
    // Held, as parts showing them hold them: the cache keeps only those.
    std::vector<std::shared_ptr<const CFlatData>> held;
    for (const auto& g : groups) {
        SCOPED_TRACE(g.what);
        parses.clear();
        const auto first = manager->Load(g.names[0]);
        ASSERT_TRUE(first);
        held.push_back(first);
        for (const std::string& name : g.names) {
            EXPECT_EQ(manager->Load(name).get(), first.get()) << name;
            EXPECT_EQ(CompanionOf(name), g.companion) << name;
        }
        EXPECT_EQ(parses.size(), 1u);
        EXPECT_EQ(parses.begin()->second, 1);
    }
    manager->SetBeforeParseHookForTest(nullptr);
    EXPECT_NE(held[0], held[1]);
    EXPECT_EQ(LoadedFrom("x.1.flat"), 0);
    held.clear();

    ASSERT_TRUE(Open(true));
    for (const char* name : {"x.1.flat", "x.2.flat", "X.1.FLAT"}) held.push_back(manager->Load(name));
    ASSERT_TRUE(held[0] && held[1]);
    EXPECT_EQ(held[0]->PartWidth, kFirst);
    EXPECT_EQ(held[1]->PartWidth, kLast);
    EXPECT_EQ(held[2], held[0]);
}

TEST_F(FlatFileManager, HeldFlatsStayCachedAndUnheldOnesGoAtTheNextLoad) {
    WriteArchive({{"a", FlatFrom(kArchive)}, {"b", FlatFrom(kArchive)}});
    ASSERT_TRUE(Open(false));
    auto a = manager->Load("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(manager->Load("a"), a);
    std::weak_ptr<const CFlatData> weak = a;
    a.reset();
    // Still cached until a load of any name sweeps it out.
    EXPECT_FALSE(weak.expired());
    ASSERT_TRUE(manager->Load("b"));
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(manager->Load("a"));
}

TEST_F(FlatFileManager, ExistsLooksAtLooseFilesInDevelopmentModeOnly) {
    WriteArchive({{"packed", FlatFrom(kArchive)}});
    WriteLoose(kFirst, "first.flat", FlatFrom(kFirst));
    WriteLoose(kLast, "last.flat", FlatFrom(kLast));
    dir.MakeFolder("DebugData/01_First/Flat/folder.flat");
    ASSERT_TRUE(Open(true));
    for (const char* name : {"packed", "packed.flat", "first", "first.flat", "last"})
        EXPECT_TRUE(manager->Exists(name)) << name;
    EXPECT_FALSE(manager->Exists("folder"));
    EXPECT_FALSE(manager->Exists("missing"));
    ASSERT_TRUE(Open(false));
    EXPECT_TRUE(manager->Exists("packed"));
    EXPECT_FALSE(manager->Exists("first"));
    EXPECT_FALSE(manager->Exists("last"));
    // The cache is not asked.
    WriteLoose(kFirst, "cached.flat", FlatFrom(kFirst));
    ASSERT_TRUE(Open(true));
    const auto cached = manager->Load("cached");
    ASSERT_TRUE(cached);
    std::filesystem::remove(dir.Native("DebugData/01_First/Flat/cached.flat"));
    EXPECT_FALSE(manager->Exists("cached"));
}

TEST_F(FlatFileManager, NamesFromScriptsFindNoLooseFileOutsideTheFolder) {
    WriteLoose(kFirst, "inside.flat", FlatFrom(kFirst));
    dir.WriteFile("DebugData/01_First/outside.flat", FlatFrom(kFirst));
    dir.WriteFile("outside.flat", FlatFrom(kFirst));
    ASSERT_TRUE(Open(true));
    EXPECT_EQ(LoadedFrom("inside"), kFirst);
    EXPECT_EQ(LoadedFrom("sub/../inside"), 0);
    for (const std::string name : {"..\\outside", "../../../outside", "\\outside", "C:outside"}) {
        EXPECT_EQ(LoadedFrom(name), 0) << name;
        EXPECT_FALSE(manager->Exists(name)) << name;
    }
}

TEST_F(FlatFileManager, OpenFindsTheArchiveOfTheCodeFile) {
    ini.codeName = "game.ain";
    qpktools::CQPKWriter writer;
    writer.Add("a", FlatFrom(kArchive));
    ASSERT_TRUE(writer.WriteFile(dir.Native("gameFlat.qpk")));
    ASSERT_TRUE(writer.WriteFile(dir.Native("codeFlat.qpk")));
    ASSERT_TRUE(Open(false));
    EXPECT_EQ(LoadedFrom("a"), kArchive);
    std::filesystem::remove(dir.Native("gameFlat.qpk"));
    ini.codeName = "other.ain";
    // A game without flats starts.
    ASSERT_TRUE(Open(false));
    EXPECT_FALSE(manager->Exists("x"));
    EXPECT_FALSE(manager->Load("x"));
}

TEST_F(FlatFileManager, OpenFailsWithoutTheServicesItNeeds) {
    testsupport::CFakeMainSystem bare;
    bare.Register(kIID_IDebugMode, static_cast<IDebugMode*>(&debugMode));
    mainsystem::SetMainSystem(&bare);
    EXPECT_FALSE(Open(false));
    // In development mode the loose folders still serve.
    WriteLoose(kLast, "a.flat", FlatFrom(kLast));
    EXPECT_FALSE(Open(true));
    EXPECT_EQ(LoadedFrom("a"), kLast);
    mainsystem::SetMainSystem(nullptr);
    EXPECT_FALSE(Open(false));
    mainsystem::SetMainSystem(&system);
    qpkfactory::ReleaseQPKFactory();
    EXPECT_FALSE(Open(false));
    ASSERT_TRUE(qpkfactory::CreateQPKFactory());
    EXPECT_TRUE(Open(false));
}

TEST_F(FlatFileManager, TheServiceGivesAFlatsPartSize) {
    WriteArchive({{"a", FlatFrom(kArchive)}});
    partsengine::RegisterFlatFileService();
    const partsengine::FlatFileServiceMaker make = partsengine::GetFlatFileServiceMaker();
    ASSERT_NE(make, nullptr);
    std::unique_ptr<partsengine::IFlatFileService> service = make();
    ASSERT_TRUE(service->Open());
    int32_t width = -1, height = -1;
    EXPECT_FALSE(service->GetFlatPartSize("missing", width, height));
    EXPECT_EQ(width, -1);
    ASSERT_TRUE(service->GetFlatPartSize("a", width, height));
    EXPECT_EQ(width, kArchive);
    EXPECT_EQ(height, 10 * kArchive);
    EXPECT_FALSE(service->IsBusy());
    service->Close();
    partsengine::SetFlatFileServiceMaker(nullptr);
}

// A control asks for its flat's size at each layout, while no part may hold
// the flat: outside development mode the size is read once for every
// spelling, until the manager opens again; in development mode each ask
// reads the loose file as it stands.
TEST_F(FlatFileManager, APartSizeIsReadOnceWhileTheArchiveStands) {
    WriteArchive({{"a", FlatFrom(kArchive)}, {"b", FlatFrom(kArchive)}});
    ASSERT_TRUE(Open(false));
    std::map<std::string, int> parses;
    manager->SetBeforeParseHookForTest([&](const std::string& key) { ++parses[key]; });
    int32_t width = -1, height = -1;
    for (const char* name : {"a", "A.flat", "missing", "a"}) {
        // A load of another flat in between lets go of what no part holds.
        EXPECT_TRUE(manager->Load("b"));
        width = height = -1;
        if (std::string(name) == "missing") {
            EXPECT_FALSE(manager->GetFlatPartSize(name, width, height)) << name;
            continue;
        }
        ASSERT_TRUE(manager->GetFlatPartSize(name, width, height)) << name;
        EXPECT_EQ(width, kArchive) << name;
        EXPECT_EQ(height, 10 * kArchive) << name;
    }
    EXPECT_EQ(parses["a"], 1);
    manager->SetBeforeParseHookForTest(nullptr);

    ASSERT_TRUE(Open(true));
    WriteLoose(kFirst, "c.flat", FlatFrom(kFirst));
    ASSERT_TRUE(manager->GetFlatPartSize("c", width, height));
    EXPECT_EQ(width, kFirst);
    WriteLoose(kFirst, "c.flat", FlatFrom(kLast));
    ASSERT_TRUE(manager->GetFlatPartSize("c", width, height));
    EXPECT_EQ(width, kLast);
}

TEST_F(FlatFileManager, AnAsynchronousLoadRunsOnTheWorkerAndKeepsItBusy) {
    WriteArchive({{"a", FlatFrom(kArchive)}});
    ASSERT_TRUE(Open(false));
    CGate parsing, release;
    std::atomic<std::thread::id> parser;
    manager->SetBeforeParseHookForTest([&](const std::string&) {
        parser = std::this_thread::get_id();
        parsing.Open();
        release.WaitOpen(std::chrono::seconds(30));
    });
    EXPECT_FALSE(manager->IsBusy());
    const auto request = std::make_shared<CFlatLoadRequest>("a.flat");
    ASSERT_TRUE(manager->LoadAsync(request));
    ASSERT_TRUE(parsing.WaitOpen(std::chrono::seconds(30)));
    EXPECT_NE(parser.load(), std::this_thread::get_id());
    EXPECT_TRUE(manager->IsBusy());
    EXPECT_FALSE(request->IsDone());
    release.Open();
    WaitUntilIdle();
    ASSERT_TRUE(request->IsDone());
    const auto flat = request->GetResult();
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->PartWidth, kArchive);
    // The same flat as a load on this thread now gives.
    manager->SetBeforeParseHookForTest(nullptr);
    EXPECT_EQ(manager->Load("a"), flat);

    // A missing flat finishes its request without one; the worker is started
    // again after a close.
    manager->Close();
    ASSERT_TRUE(manager->Open());
    const auto missing = std::make_shared<CFlatLoadRequest>("missing");
    ASSERT_TRUE(manager->LoadAsync(missing));
    WaitUntilIdle();
    EXPECT_TRUE(missing->IsDone());
    EXPECT_FALSE(missing->GetResult());
}

// A load of a cached flat on the main thread must not wait for a parse on
// the worker: the cache lock is not held while a flat is parsed.
TEST_F(FlatFileManager, ACachedFlatIsServedWhileTheWorkerParses) {
    WriteArchive({{"cached", FlatFrom(kArchive)}, {"slow", FlatFrom(kArchive)}});
    ASSERT_TRUE(Open(false));
    const auto cached = manager->Load("cached");
    ASSERT_TRUE(cached);
    CGate parsing, release;
    manager->SetBeforeParseHookForTest([&](const std::string& key) {
        if (key != "slow") return;
        parsing.Open();
        release.WaitOpen(std::chrono::seconds(30));
    });
    const auto request = std::make_shared<CFlatLoadRequest>("slow");
    ASSERT_TRUE(manager->LoadAsync(request));
    ASSERT_TRUE(parsing.WaitOpen(std::chrono::seconds(30)));
    auto served = std::async(std::launch::async, [&] { return manager->Load("cached"); });
    const bool returned = served.wait_for(testsupport::kAwaitPatience) == std::future_status::ready;
    release.Open();
    EXPECT_TRUE(returned) << "the load of a cached flat waited for the worker's parse";
    EXPECT_EQ(served.get(), cached);
    WaitUntilIdle();
    EXPECT_TRUE(request->GetResult());
}

TEST_F(FlatFileManager, CloseDropsQueuedLoadsAndFinishesTheirRequests) {
    WriteArchive({{"a", FlatFrom(kArchive)}, {"b", FlatFrom(kArchive)}});
    ASSERT_TRUE(Open(false));
    CGate parsing, release;
    manager->SetBeforeParseHookForTest([&](const std::string& key) {
        if (key != "a") return;
        parsing.Open();
        release.WaitOpen(std::chrono::seconds(30));
    });
    const auto running = std::make_shared<CFlatLoadRequest>("a");
    const auto queued = std::make_shared<CFlatLoadRequest>("b");
    ASSERT_TRUE(manager->LoadAsync(running));
    ASSERT_TRUE(manager->LoadAsync(queued));
    ASSERT_TRUE(parsing.WaitOpen(std::chrono::seconds(30)));
    auto closing = std::async(std::launch::async, [&] { manager->Close(); });
    release.Open();
    closing.get();
    // The running load finished. The queued one was dropped unrun (or, had
    // the close come late, loaded): either way it is finished.
    EXPECT_TRUE(running->IsDone());
    EXPECT_TRUE(running->GetResult());
    EXPECT_TRUE(queued->IsDone());
    EXPECT_FALSE(manager->IsBusy());
}

// A sprite given one flat after another, or released while its flat
// waited, lets go of its request: the worker reads only the flats whose
// requests someone still holds when their turn comes.
TEST_F(FlatFileManager, AQueuedLoadWhoseRequestWasLetGoIsNotRead) {
    const struct {
        const char* name;
        bool kept;
    } cases[] = {{"b", false}, {"c", true}, {"d", false}, {"e", false}, {"f", true}};
    std::vector<std::pair<std::string, std::string>> archive{{"a", FlatFrom(kArchive)}};
    for (const auto& c : cases) archive.emplace_back(c.name, FlatFrom(kArchive));
    WriteArchive(archive);
    ASSERT_TRUE(Open(false));
    CGate parsing, release;
    std::mutex parsedLock;
    std::vector<std::string> parsed;
    manager->SetBeforeParseHookForTest([&](const std::string& key) {
        {
            std::lock_guard lock(parsedLock);
            parsed.push_back(key);
        }
        if (key != "a") return;
        parsing.Open();
        release.WaitOpen(std::chrono::seconds(30));
    });
    const auto running = std::make_shared<CFlatLoadRequest>("a");
    ASSERT_TRUE(manager->LoadAsync(running));
    ASSERT_TRUE(parsing.WaitOpen(std::chrono::seconds(30)));
    std::vector<std::shared_ptr<CFlatLoadRequest>> kept;
    for (const auto& c : cases) {
        auto request = std::make_shared<CFlatLoadRequest>(c.name);
        ASSERT_TRUE(manager->LoadAsync(request));
        if (c.kept) kept.push_back(std::move(request));
    }
    release.Open();
    WaitUntilIdle();
    EXPECT_EQ(parsed, (std::vector<std::string>{"a", "c", "f"}));
    for (const auto& request : kept) {
        ASSERT_TRUE(request->IsDone()) << request->GetName();
        EXPECT_TRUE(request->GetResult()) << request->GetName();
    }
}

// Loads on the worker and on this thread at once, of the same flats and of
// others, from the archive and the loose folders; the ThreadSanitizer run
// checks that they share the cache and the archive safely.
TEST_F(FlatFileManager, LoadsOnTheWorkerAndTheMainThreadAtOnce) {
    std::vector<std::pair<std::string, std::string>> archive;
    for (int i = 0; i < 8; ++i) {
        archive.emplace_back("packed" + std::to_string(i), FlatFrom(kArchive));
        archive.emplace_back("packed" + std::to_string(i) + Companion(), flattest::WAV(uint8_t(i)));
        WriteLoose(kLast, "loose" + std::to_string(i) + ".flat", FlatFrom(kLast));
    }
    WriteArchive(archive);
    ASSERT_TRUE(Open(true));
    std::vector<std::shared_ptr<CFlatLoadRequest>> requests;
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 8; ++i) {
            const std::string name = (i % 2 ? "packed" : "loose") + std::to_string(i);
            requests.push_back(std::make_shared<CFlatLoadRequest>(name));
            ASSERT_TRUE(manager->LoadAsync(requests.back()));
        }
        for (int i = 7; i >= 0; --i) {
            const std::string name = (i % 2 ? "loose" : "packed") + std::to_string(i);
            EXPECT_TRUE(manager->Load(name)) << name;
            EXPECT_TRUE(manager->Exists(name)) << name;
        }
    }
    WaitUntilIdle();
    for (const auto& request : requests) {
        ASSERT_TRUE(request->IsDone());
        const auto flat = request->GetResult();
        ASSERT_TRUE(flat) << request->GetName();
        EXPECT_EQ(flat->PartWidth, request->GetName().rfind("packed", 0) == 0 ? kArchive : kLast);
    }
}

}  // namespace

// ---- pictures of one archive file

// The densest picture the decoders take: 16 KB stored for 64 MiB held.
constexpr int32_t kDenseWidth = 16384;
constexpr int32_t kDenseHeight = 1024;
constexpr uint64_t kDenseKB = uint64_t{kDenseWidth} * kDenseHeight * 4 / 1024;

// Written once: it takes a while.
const std::string& DensePNG() {
    static const std::string png = [] {
        cgtools::SPNGOptions grey;
        grey.colourType = 0;
        return flattest::ToString(cgtools::WritePNG(std::vector<uint8_t>(size_t(kDenseWidth) * kDenseHeight, 0x80),
                                                    kDenseWidth, kDenseHeight, grey));
    }();
    return png;
}

std::string DenseFlat(int pictures) {
    const std::string& png = DensePNG();
    flattools::CFlatWriter w(15, true);
    w.AddHeader();
    w.AddTimeLine({});
    std::vector<flattools::SLibraryEntrySpec> entries;
    for (int i = 0; i < pictures; ++i)
        entries.push_back({"dense" + std::to_string(i), flattools::kEntryCG, w.CGPayload(png)});
    w.AddLibrary(entries);
    return w.Build();
}

// An archive of 115 KB allows its pictures the 256 MiB floor: four dense
// pictures. A flat of five is refused at its fifth, with one line naming
// it, the flat and the archive, and the four it decoded give their bytes
// back with it; names over one flat of two each charge their reading while
// held, the third is refused before any decode, and letting one go lets it in.
TEST_F(FlatFileManager, PicturesOfOneArchiveLoadUpToItsBudgetAndAFlatLetGoMakesRoom) {
    const std::string two = DenseFlat(2);
    qpktools::CQPKWriter writer;
    writer.Add("twoA", two);
    for (const char* name : {"twoB", "twoC"}) {
        qpktools::SQPKEntrySpec& entry = writer.Add(name, "");
        entry.offsetOverride = 0;
        entry.sizeOverride = uint32_t(two.size());
    }
    writer.Add("five", DenseFlat(5));
    ASSERT_TRUE(writer.WriteFile(dir.Native("codeFlat.qpk")));
    ASSERT_TRUE(Open(false));
    const auto refusal = [](const std::string& flat, const std::string& picture, uint64_t totalKB) {
        return testsupport::Cp("FLAT文件【 codeFlat.qpk\\" + flat + " 】の画像【" + picture +
                               "】は読み込むと文件【codeFlat.qpk】の画像が合わせて" + std::to_string(totalKB) +
                               "KBになり上限262144KBを超えるため、読み込みません\n");
    };

    EXPECT_FALSE(manager->Load("five"));
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0], refusal("five", "dense4", 5 * kDenseKB));

    auto a = manager->Load("twoA");
    auto b = manager->Load("twoB");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(log.texts.size(), 1u);
    EXPECT_FALSE(manager->Load("twoC"));
    ASSERT_EQ(log.texts.size(), 2u);
    EXPECT_EQ(log.texts[1], refusal("twoC", "dense0", 5 * kDenseKB));

    b.reset();
    auto c = manager->Load("twoC");
    ASSERT_TRUE(c);
    ICGSurface* picture = c->GetCG("dense1");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), kDenseWidth);
    // What the flat shows is the picture as decoded.
    std::string png = DensePNG();
    const common::CInterfacePtr<IDecodeCG2> decoder = decodecg::GetDecodeCG();
    const common::CInterfacePtr<ICGSurface> direct(
        decoder->Decode(reinterpret_cast<uint8_t*>(png.data()), int32_t(png.size())));
    ASSERT_TRUE(direct.IsValid());
    EXPECT_EQ(std::memcmp(picture->GetPixelAddress(0, kDenseHeight - 1), direct->GetPixelAddress(0, kDenseHeight - 1),
                          size_t(kDenseWidth) * 4),
              0);

    // Let go, every flat gives all it took back: two of them fit again,
    // which a picture still counted would not let happen.
    a.reset();
    c.reset();
    EXPECT_TRUE(manager->Load("twoB") && manager->Load("twoC"));
    EXPECT_EQ(log.texts.size(), 2u);
}

namespace {

class FlatFileManagerTold : public FlatFileManager {
protected:
    size_t Lines(const std::string& text) {
        size_t n = 0;
        for (const std::string& line : log.texts) n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    // Asks as a part set at every frame does, with and without the extension.
    void AskFrames(const std::string& name) {
        for (int frame = 0; frame < 8; ++frame) {
            const std::string spelled = frame % 2 ? name : name + ".flat";
            if (!manager->Load(spelled)) manager->TellOnce(spelled, "not shown: " + name + "\n");
        }
    }
};

// A part or a script asks for its flat at every frame: what the manager
// refuses it for and what the asker tells are written once for the name
// until it loads without a refusal, or the manager is opened again.
TEST_F(FlatFileManagerTold, WhatAFlatIsRefusedForIsToldOnceANameUntilItLoads) {
    WriteLoose(kFirst, "torn.flat", "not a flat");
    ASSERT_TRUE(Open(true));
    AskFrames("torn");
    AskFrames("TORN");
    AskFrames("gone");
    EXPECT_EQ(Lines("torn.flat"), 1u);
    EXPECT_EQ(Lines("not shown: torn"), 1u);
    EXPECT_EQ(Lines("not shown: gone"), 1u);
    // Mended, it loads; torn again once nothing holds it, it is news.
    WriteLoose(kFirst, "torn.flat", FlatFrom(kFirst));
    EXPECT_EQ(LoadedFrom("torn"), kFirst);
    WriteLoose(kFirst, "torn.flat", "torn again");
    AskFrames("torn");
    EXPECT_EQ(Lines("torn.flat"), 2u);
    EXPECT_EQ(Lines("not shown: torn"), 2u);
    // A manager opened again tells what it refuses anew.
    ASSERT_TRUE(manager->Open());
    AskFrames("gone");
    EXPECT_EQ(Lines("not shown: gone"), 2u);
}

}  // namespace
