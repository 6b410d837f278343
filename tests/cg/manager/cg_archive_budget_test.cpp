// What the pictures decoded from one CG archive file hold together: a budget
// that follows the file's stored size, charged before each picture is
// decoded and given back when its last holder lets it go. The bombs are the
// densest picture the readers take: a flat grey PNG of 4096 x 4096, about
// 16 KB stored and 64 MiB decoded, named many times by one table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cg_manager_fixture.h"
#include "support/fake_main_system.h"

namespace {

using cgmtest::PatternPNG;
using cgmtest::PictureBytes;
using common::CInterfacePtr;

constexpr int32_t kBombSide = 4096;
constexpr int kBombNames = 8;
constexpr uint64_t kBombKB = uint64_t{kBombSide} * kBombSide * 4 / 1024;

std::string BombName(int i) { return "ev\\bomb" + std::to_string(i); }

PictureBytes GreyBomb() {
    cgtools::SPNGOptions grey;
    grey.colourType = 0;
    return cgtools::WritePNG(PictureBytes(size_t(kBombSide) * kBombSide, 0x80), kBombSide, kBombSide, grey);
}

class CGArchiveBudgetTest : public cgmtest::CGManagerFixture {
protected:
    // One stored bomb under every name, and `padding` incompressible bytes
    // beside it, which make the file larger and its budget with it.
    uintmax_t WriteBombArchive(size_t padding) {
        const PictureBytes bomb = GreyBomb();
        qpktools::CQPKWriter writer;
        writer.Add(BombName(0), std::string(bomb.begin(), bomb.end()));
        for (int i = 1; i < kBombNames; ++i) {
            qpktools::SQPKEntrySpec& entry = writer.Add(BombName(i), "");
            entry.offsetOverride = 0;
            entry.sizeOverride = uint32_t(bomb.size());
        }
        std::string noise(padding, '\0');
        uint32_t state = 12345;
        for (char& c : noise) {
            state = state * 1103515245u + 12345u;
            c = char(state >> 24);
        }
        if (padding) writer.Add("pad.bin", noise);
        EXPECT_TRUE(writer.WriteFile(dir.Native("codeCG.qpk")));
        return std::filesystem::file_size(dir.Native("codeCG.qpk"));
    }

    // The bombs' archive without padding, the manager started on it and the
    // first `count` names loaded and held; the log cleared.
    std::vector<CInterfacePtr<ISurface>> ShowBombs(int count) {
        WriteBombArchive(0);
        EXPECT_TRUE(Start(false));
        log.texts.clear();
        std::vector<CInterfacePtr<ISurface>> shown;
        for (int i = 0; i < count; ++i) shown.push_back(manager->LoadCG(BombName(i)));
        return shown;
    }

    std::string RefusalLine(int bomb, uint64_t heldKB, uint64_t limitKB) const {
        return testsupport::Cp("CG【" + BombName(bomb) + "】は読み込むとQPK文件【codeCG.qpk】の画像が合わせて" +
                               std::to_string(heldKB) + "KBになり上限" + std::to_string(limitKB) +
                               "KBを超えるため、読み込みません\n");
    }
};

// A 17 KB archive allows its 256 MiB floor, four bombs; one of 1.3 MB 256
// bytes a stored byte, five. Past them the next is refused with one line
// naming it and the archive, before it is decoded; a picture let go gives
// its bytes back, and the refused name then loads.
TEST_F(CGArchiveBudgetTest, SharedBombsLoadUpToTheArchivesBudgetAndLettingOneGoLetsTheNextIn) {
    struct SCase {
        size_t padding;
        int held;  // how many the budget holds
    };
    for (const SCase c : {SCase{0, 4}, SCase{1350000, 5}}) {
        // A slot reads its archive file once: a new factory reads the new one.
        ASSERT_TRUE(qpkfactory::CreateQPKFactory());
        const uintmax_t fileBytes = WriteBombArchive(c.padding);
        const uint64_t limitKB = c.padding ? fileBytes * 256 / 1024 : 256 * 1024;
        ASSERT_TRUE(Start(false));
        log.texts.clear();
        std::vector<CInterfacePtr<ISurface>> shown;
        for (int i = 0; i < c.held; ++i) {
            shown.push_back(manager->LoadCG(BombName(i)));
            ASSERT_TRUE(shown.back().IsValid()) << BombName(i);
        }
        EXPECT_TRUE(log.texts.empty());
        EXPECT_FALSE(manager->LoadCG(BombName(c.held)).IsValid());
        ASSERT_EQ(log.texts.size(), 1u);
        EXPECT_EQ(log.texts[0], RefusalLine(c.held, (c.held + 1) * kBombKB, limitKB));
        // The first was pushed out of the cache long since: only the test held it.
        shown.front().Reset();
        const CInterfacePtr<ISurface> next = manager->LoadCG(BombName(c.held));
        ASSERT_TRUE(next.IsValid());
        EXPECT_EQ(next->GetWidth(), kBombSide);
        EXPECT_EQ(log.texts.size(), 1u);
        shown.clear();
        manager.reset();
    }
}

// Pictures the cache keeps while nobody shows them count, and go first to
// make room: with three bombs shown, a game walking through the rest one at
// a time is never refused, though the one it left cached would fill the
// budget at each load.
TEST_F(CGArchiveBudgetTest, PicturesOnlyTheCacheKeepsGiveWayToTheNext) {
    const std::vector<CInterfacePtr<ISurface>> shown = ShowBombs(3);
    for (int i = 3; i < 6; ++i) EXPECT_TRUE(manager->LoadCG(BombName(i)).IsValid()) << BombName(i);
    for (const CInterfacePtr<ISurface>& s : shown) EXPECT_TRUE(s.IsValid());
    EXPECT_TRUE(log.texts.empty());
}

// The copy parts show of a picture with margins is charged to the picture's
// archive before it is made, and refused past the budget with the picture's
// line; within it, one copy of each kind is made and handed to every caller.
TEST_F(CGArchiveBudgetTest, ACopyOfAPictureIsChargedToItsArchiveAndMadeOnceForAllItsCallers) {
    std::vector<CInterfacePtr<ISurface>> shown = ShowBombs(4);
    ASSERT_TRUE(shown.back().IsValid());
    int made = 0;
    const cgmanager::CGCopyMaker make = [&made] {
        ++made;
        return CInterfacePtr<ISurface>(surfacefactory::GetSurfaceFactory()->CreateSurface(16, 16, 32));
    };
    using cgmanager::ECGCopy;
    // Asked again, as by each part, it is told once.
    for (int part = 0; part < 3; ++part)
        EXPECT_FALSE(manager->LoadCGCopy(BombName(0), ECGCopy::Aligned, shown[0].Get(), 16, 16, make).IsValid());
    EXPECT_EQ(made, 0);
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0], RefusalLine(0, 4 * kBombKB + 1, 256 * 1024));

    shown.pop_back();
    const CInterfacePtr<ISurface> copy =
        manager->LoadCGCopy(BombName(0), ECGCopy::Aligned, shown[0].Get(), 16, 16, make);
    ASSERT_TRUE(copy.IsValid());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(manager->LoadCGCopy(BombName(0), ECGCopy::Aligned, shown[0].Get(), 16, 16, make).Get(), copy.Get());
    EXPECT_EQ(made, 1);
    EXPECT_NE(manager->LoadCGCopy(BombName(0), ECGCopy::Canvas, shown[0].Get(), 16, 16, make).Get(), copy.Get());
    EXPECT_EQ(made, 2);
    EXPECT_EQ(log.texts.size(), 1u);
}

// A real archive's pictures are distinct and stored at a few bytes a pixel:
// hundreds of them, all shown at once, load as before.
TEST_F(CGArchiveBudgetTest, AnArchiveOfManyDistinctPicturesLoadsThemAll) {
    constexpr int kPictures = 300;
    std::vector<std::pair<std::string, PictureBytes>> members;
    for (int i = 0; i < kPictures; ++i)
        members.emplace_back("cg\\p" + std::to_string(i) + ".png", PatternPNG(64 + i % 32, 48, uint32_t(i)));
    WriteArchive(members);
    ASSERT_TRUE(Start(false));
    log.texts.clear();
    std::vector<CInterfacePtr<ISurface>> shown;
    for (int i = 0; i < kPictures; ++i) {
        shown.push_back(manager->LoadCG("cg\\p" + std::to_string(i)));
        ASSERT_TRUE(shown.back().IsValid()) << i;
        EXPECT_EQ(shown.back()->GetWidth(), 64 + i % 32);
    }
    EXPECT_TRUE(log.texts.empty());
}

}  // namespace
