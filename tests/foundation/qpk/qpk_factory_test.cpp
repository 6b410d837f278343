// The archive factory's slots and the modules' archive opening.
#include "foundation/qpk/qpk_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qpk_fixture.h"

namespace {

using qpkfactory::GetQPKFactory;
using qpktest::EntryNames;
using qpktest::LoadText;
using qpktools::CQPKWriter;
using Names = std::vector<std::string>;

// Tests the factory, which hands out archives by slot number, and OpenArchive, through which a
// module opens its file into its slot. The fixture creates the factory for each test after the
// base set-up and releases it before the base tear-down, so no slot carries over. The tests write
// small archives, mostly made here with a single entry, open them by slot and look at the slot's
// archive, the log and the pointers returned. The last ones take away the settings or the factory
// and check that pointers already held keep working.
CQPKWriter OneEntry(const std::string& name, const std::string& data, int version = 3) {
    CQPKWriter writer;
    writer.Options().version = version;
    writer.Add(name, data);
    return writer;
}

class QPKFactoryTest : public qpktest::CArchiveTest {
protected:
    // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests can use the
    // factory without each checking that it was created.
    void SetUp() override {
        CArchiveTest::SetUp();
        ASSERT_TRUE(qpkfactory::CreateQPKFactory());
    }
    // Also runs after tests that released the factory themselves, so releasing when there is none
    // has to be harmless.
    void TearDown() override {
        qpkfactory::ReleaseQPKFactory();
        CArchiveTest::TearDown();
    }
};

TEST_F(QPKFactoryTest, ASlotNothingWasOpenedIntoHoldsAnEmptyArchive) {
    IQPKFactory* factory = GetQPKFactory();
    ASSERT_NE(factory, nullptr);
    // Negative and very large numbers are slots like the others: each gets an archive of its own
    // instead of a null pointer.
    for (const int slot : {0, 6, -1, 1000000}) {
        IQPKFile* archive = factory->GetArchive(slot);
        ASSERT_NE(archive, nullptr) << slot;
        EXPECT_EQ(archive->GetEntryCount(), 0);
        EXPECT_EQ(factory->GetArchive(slot), archive) << "the archive stays in its slot";
    }
    EXPECT_NE(factory->GetArchive(0), factory->GetArchive(1));
}

TEST_F(QPKFactoryTest, FindingASlotMakesNoArchive) {
    WriteArchive("Sound.qpk", OneEntry("bgm\\01.ogg", "music"));
    IQPKFactory* factory = GetQPKFactory();
    // FindArchive gives null until GetArchive has made the slot's archive, and from then on that
    // same object.
    for (const int slot : {3, -1, 1000000}) {
        EXPECT_EQ(factory->FindArchive(slot), nullptr) << slot;
        EXPECT_EQ(factory->FindArchive(slot), nullptr) << "asking again makes none either: " << slot;
        IQPKFile* taken = factory->GetArchive(slot);
        EXPECT_EQ(factory->FindArchive(slot), taken) << slot;
    }
    ASSERT_TRUE(factory->Open(5, "Sound"));
    ASSERT_NE(factory->FindArchive(5), nullptr);
    EXPECT_EQ(factory->FindArchive(5)->GetEntryCount(), 1);
}

// An open that fails makes no archive for a slot that had none: a script
// naming missing or broken files into ever new slots leaves nothing behind.
// A broken file opened again into new slots is still read once and told
// once; into a slot that has an archive a failed open leaves it as it was.
TEST_F(QPKFactoryTest, AnOpenThatFailsMakesNoSlot) {
    WriteArchive("Sound.qpk", OneEntry("bgm\\01.ogg", "music"));
    WriteRaw("Broken.qpk", "not an archive at all");
    IQPKFactory* factory = GetQPKFactory();
    // Three new slots times two names are six failing opens, and none may leave an archive in its
    // slot.
    for (const int slot : {7, 8, 1000000}) {
        for (const char* name : {"Missing.qpk", "Broken"}) {
            EXPECT_FALSE(factory->Open(slot, name)) << name;
            EXPECT_EQ(factory->FindArchive(slot), nullptr) << slot << " " << name;
        }
    }
    const Names logged = TakeLog();
    // Counts just the lines naming the broken file. Three opens into three slots give one line, so
    // the memory of the failure belongs to the factory and not to a slot.
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const std::string& line) { return line.find("Broken") != std::string::npos; }),
              1);
    // Slot 8 refused two files above and is still usable. Once it holds an archive, the failed
    // open after this must leave its one entry.
    ASSERT_TRUE(factory->Open(8, "Sound"));
    EXPECT_FALSE(factory->Open(8, "Missing.qpk"));
    ASSERT_NE(factory->FindArchive(8), nullptr);
    EXPECT_EQ(factory->FindArchive(8)->GetEntryCount(), 1);
}

TEST_F(QPKFactoryTest, OpenReadsTheArchiveFileIntoTheSlot) {
    WriteArchive("Sound.qpk", OneEntry("bgm\\01.ogg", "music"));
    WriteArchive("Voice.qpk", OneEntry("v\\0001.ogg", "voice", 2));
    IQPKFactory* factory = GetQPKFactory();
    EXPECT_TRUE(factory->Open(5, "Sound.dat"));
    EXPECT_TRUE(factory->Open(5, "Voice"));
    // Both files were opened into slot 5, so its archive lists the entries of both, in the order
    // of opening.
    EXPECT_EQ(EntryNames(*factory->GetArchive(5)), (Names{"bgm\\01", "v\\0001"}));
    EXPECT_EQ(LoadText(*factory->GetArchive(5), "V/0001"), "voice");
    EXPECT_EQ(factory->GetArchive(4)->GetEntryCount(), 0);

    // A missing file is logged and leaves the slot's archive as it was.
    EXPECT_FALSE(factory->Open(5, "Missing.qpk"));
    EXPECT_EQ(TakeLog(), (Names{qpktest::OpenFailedLine("Missing.qpk")}));
    EXPECT_EQ(factory->GetArchive(5)->GetEntryCount(), 2);
    EXPECT_FALSE(factory->Open(5, nullptr));
}

TEST_F(QPKFactoryTest, ExistsTestsTheArchiveFileOfTheName) {
    IQPKFactory* factory = GetQPKFactory();
    EXPECT_FALSE(factory->Exists("CG.dat"));
    // Not a valid archive, yet Exists answers true and logs nothing: it asks for the file and does
    // not read it.
    WriteRaw("CG.qpk", "anything");
    // The folder carries the full archive name, so a mere test that the path exists would wrongly
    // say yes.
    m_dir.MakeFolder("Folder.qpk");
    EXPECT_TRUE(factory->Exists("CG.dat"));
    EXPECT_TRUE(factory->Exists("CG"));
    EXPECT_FALSE(factory->Exists("Folder"));
    EXPECT_FALSE(factory->Exists(nullptr));
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(QPKFactoryTest, OpenArchiveOpensTheCodeBaseFileIntoTheSlot) {
    WriteArchive("GameCG.qpk", OneEntry("cg\\title.png", "png"));
    const common::CInterfacePtr<IQPKFile> cg = qpkfactory::OpenArchive(qpkfactory::kSlotCG, qpkfactory::kSuffixCG);
    ASSERT_TRUE(cg.IsValid());
    EXPECT_EQ(cg.Get(), GetQPKFactory()->GetArchive(qpkfactory::kSlotCG));
    EXPECT_EQ(LoadText(*cg.Get(), "CG\\Title"), "png");
}

TEST_F(QPKFactoryTest, OpenArchiveNeverGivesAnEmptyPointer) {
    // A missing file gives the slot's archive, unopened.
    common::CInterfacePtr<IQPKFile> cg = qpkfactory::OpenArchive(qpkfactory::kSlotCG, qpkfactory::kSuffixCG);
    ASSERT_TRUE(cg.IsValid());
    EXPECT_EQ(cg.Get(), GetQPKFactory()->GetArchive(qpkfactory::kSlotCG));
    EXPECT_EQ(cg->GetEntryCount(), 0);
    // Unlike the factory's own Open, which logs a missing file, a module without its archive file
    // stays silent.
    EXPECT_TRUE(TakeLog().empty());

    // A broken file is logged and still gives the slot's archive.
    WriteRaw("Game3D.qpk", "not an archive at all");
    common::CInterfacePtr<IQPKFile> model = qpkfactory::OpenArchive(qpkfactory::kSlot3D, qpkfactory::kSuffix3D);
    ASSERT_TRUE(model.IsValid());
    EXPECT_EQ(model.Get(), GetQPKFactory()->GetArchive(qpkfactory::kSlot3D));
    EXPECT_EQ(TakeLog(), (Names{qpktest::VersionFailedLine("Game3D.qpk")}));

    // Without start-up settings, or without a factory: an empty archive of the caller's own.
    m_system.Register(kIID_IVant0Ini, nullptr);
    common::CInterfacePtr<IQPKFile> alone = qpkfactory::OpenArchive(qpkfactory::kSlotCG, qpkfactory::kSuffixCG);
    ASSERT_TRUE(alone.IsValid());
    EXPECT_NE(alone.Get(), GetQPKFactory()->GetArchive(qpkfactory::kSlotCG));
    // Put back so that the next call lacks the factory alone and not the settings as well.
    m_system.Register(kIID_IVant0Ini, static_cast<IVant0Ini*>(&m_ini));
    qpkfactory::ReleaseQPKFactory();
    EXPECT_EQ(GetQPKFactory(), nullptr);
    alone = qpkfactory::OpenArchive(qpkfactory::kSlotCG, qpkfactory::kSuffixCG);
    ASSERT_TRUE(alone.IsValid());
    EXPECT_EQ(alone->GetEntryCount(), 0);
}

// A module's references outlive the factory being replaced or torn down.
TEST_F(QPKFactoryTest, ReplacingTheFactoryLeavesHeldReferencesValid) {
    WriteArchive("GameCG.qpk", OneEntry("a", "1"));
    // Takes a reference of its own, which keeps the first factory alive when the next one replaces
    // it.
    common::CInterfacePtr<IQPKFactory> held(GetQPKFactory(), common::kAddRef);
    common::CInterfacePtr<IQPKFile> cg = qpkfactory::OpenArchive(qpkfactory::kSlotCG, qpkfactory::kSuffixCG);

    ASSERT_TRUE(qpkfactory::CreateQPKFactory());
    EXPECT_NE(GetQPKFactory(), held.Get());
    EXPECT_EQ(GetQPKFactory()->GetArchive(qpkfactory::kSlotCG)->GetEntryCount(), 0);
    // The old factory still has its slots and can open files, while the new one starts with empty
    // archives.
    EXPECT_EQ(held->GetArchive(qpkfactory::kSlotCG), cg.Get());
    EXPECT_TRUE(held->Open(1, "GameCG"));

    qpkfactory::ReleaseQPKFactory();
    held.Reset();
    // The factory that made the archive is gone by now; the entry must load through cg's own
    // reference.
    EXPECT_EQ(LoadText(*cg.Get(), "a"), "1");
}

}  // namespace
