// Archives packed from a folder, as qpkpack makes them.
#include "tools/qpk/qpk_pack_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/qpk/qpk_file.h"
#include "qpk_fixture.h"
#include "support/temp_dir.h"

namespace {

using Names = std::vector<std::string>;

// Packed files go into the fixture's game folder, which lets the tests open them by bare file
// name.
class QPKPackFolderTest : public qpktest::CArchiveTest {};

TEST_F(QPKPackFolderTest, EveryFileBelowTheFolderBecomesAnEntry) {
    // A folder apart from the game folder, so the archives written below never become input for
    // the next version's packing.
    testsupport::CTempDir source;
    source.WriteFile("CG/Title.png", "title");
    source.WriteFile("bg.old/a.png", "a");
    source.WriteFile("bg.old/b.png", "b");
    source.WriteFile("se.ogg", "");
    source.WriteFile("音/声.ogg", "voice");
    const std::string voice = testsupport::Cp("音\\声");

    // Both versions must give the same names and data from the same folder.
    for (const int version : {2, 3}) {
        SCOPED_TRACE(version);
        qpktools::CQPKWriter writer;
        writer.Options().version = version;
        std::string error;
        ASSERT_TRUE(qpktools::AddFolder(writer, source.NativePath(), error)) << error;
        const std::string fileName = "packed" + std::to_string(version) + ".qpk";
        ASSERT_TRUE(writer.WriteFile(m_dir.Native(fileName)));

        common::CInterfacePtr<qpkfactory::CQPKFile> archive(new qpkfactory::CQPKFile());
        ASSERT_TRUE(archive->Open(fileName));
        Names names = qpktest::EntryNames(*archive.Get());
        // Sorting leaves the packing order out of the comparison. The voice entry comes last
        // because its first byte is above ASCII and std::string compares bytes as unsigned.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (Names{"bg.old\\a", "bg.old\\b", "cg\\title", "se", voice}));
        EXPECT_EQ(qpktest::LoadText(*archive.Get(), "CG/Title.png"), "title");
        // The file was packed as .ogg; asking for .wav still finds it, since lookups ignore the
        // extension.
        EXPECT_EQ(qpktest::LoadText(*archive.Get(), (voice + ".wav").c_str()), "voice");
        // An empty file is still an entry: it loads as "", where a failed load would give
        // "<null>".
        EXPECT_EQ(qpktest::LoadText(*archive.Get(), "se"), "");
    }

    qpktools::CQPKWriter writer;
    std::string error;
    // A path to a file instead of a folder must fail and leave a message in error.
    EXPECT_FALSE(qpktools::AddFolder(writer, source.Native("se.ogg"), error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
