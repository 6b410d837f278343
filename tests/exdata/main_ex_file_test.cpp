/*
 * Drives the main EX file module from three sides: its C++ functions, its dispatch function called
 * with hand-made arguments, and an assembled script run to its end. Files are written into a
 * temporary folder, added to the main reader list or bound to an id, and then asked for values
 * through that list or id. The module's state is global, so the fixtures create it before a test
 * and destroy it afterwards. Saved states are compared word for word with images built here, then
 * loaded back to see that files, order and ids return.
 */
#include "exdata/main_ex_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_reader_list.h"
#include "exdata/main_ex_file_library.h"
#include "foundation/fast_buffers.h"
#include "foundation/fileimage.h"
#include "foundation/filesystem.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "support/fake_main_system.h"
#include "support/fake_int_array.h"
#include "support/fake_string_array.h"
#include "support/temp_dir.h"
#include "support/vm_fixture.h"
#include "tools/ex/ex_binary_writer.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/heap/vm_views.h"
#include "vm/hll_values.h"
#include "vm/obj_type.h"

namespace {

using extools::CEXBinaryWriter;
using extools::SEXColumn;
using extools::SEXNode;
using extools::SEXValue;
using Ints = std::vector<std::pair<std::string, int32_t>>;

// A file already there under the name is replaced, which tests use to change a file between two
// loads of it.
void WriteInts(const testsupport::CTempDir& dir, const std::string& relative, const Ints& values) {
    CEXBinaryWriter w;
    for (const auto& [name, value] : values) w.Add(name, SEXValue::Int(value));
    dir.WriteFile(relative, w.Build());
}

using testsupport::CFakeIntArray;

// The words of a state image, as SaveState packs it.
std::vector<int32_t> Pack(const fileimage::CFileImageMaker& image) {
    // Bytes go into words lowest first, and there is one word more than the whole ones even when
    // the bytes fill them: 8 bytes give 3 words, the last of them 0. The five bytes 01 02 00 00 05
    // give 0x201 and 5.
    std::vector<uint8_t> bytes = image.GetVector();
    std::vector<int32_t> words(bytes.size() / 4 + 1, 0);
    // The byte is shifted as unsigned, since a byte of 0x80 or more moved to the top of a signed
    // int would not fit in it.
    for (size_t i = 0; i < bytes.size(); ++i) words[i / 4] |= int32_t(uint32_t(bytes[i]) << (8 * (i % 4)));
    return words;
}

// What a state names, in the order it is written: added binary files, added text files, then the
// ids with the path bound to each. Both lists of files run from the oldest to the newest.
struct SImage {
    std::vector<std::string> binary;
    std::vector<std::string> text;
    std::vector<std::pair<int32_t, std::string>> bindings;
};

// Builds the image that SaveState is expected to give: for each of the three lists a count and
// then its entries, each path ended by a 0 byte. One binary file named a makes 4 + 2 + 4 + 4 = 14
// bytes, which Pack turns into 4 words.
std::vector<int32_t> StateWords(const SImage& state) {
    fileimage::CFileImageMaker image;
    for (const auto* paths : {&state.binary, &state.text}) {
        image.WriteInt32(static_cast<int32_t>(paths->size()));
        for (const std::string& path : *paths) image.WriteString(path);
    }
    image.WriteInt32(static_cast<int32_t>(state.bindings.size()));
    for (const auto& [id, path] : state.bindings) {
        image.WriteInt32(id);
        image.WriteString(path);
    }
    return Pack(image);
}

// A fresh module state on a temporary game folder with a save folder; error
// notices land in the fake window, log lines in the fake log.
class MainEXFile : public ::testing::Test {
protected:
    // The game and save folders are global settings, so the old ones are kept here for TearDown.
    // The services are registered before CreateMainEXFile. No main file is loaded: a test writes
    // its files first and calls LoadMainEXFile itself where it needs one.
    void SetUp() override {
        m_oldGame = mainsystem::GetGameFolder();
        m_oldSave = mainsystem::GetSaveFolder();
        dir.MakeFolder("SaveData");
        mainsystem::SetGameFolder(dir.InternalPath());
        mainsystem::SetSaveFolder(dir.Internal("SaveData") + "\\");
        // The cast picks the address of the interface within the fake, which is the pointer that
        // code asking for this interface has to get.
        system.Register(kIID_IMainWindow, static_cast<IMainWindow*>(&window));
        system.Register(kIID_IOutputLog, static_cast<IOutputLog*>(&log));
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        system.Register(kIID_IDebugMode, static_cast<IDebugMode*>(&debugMode));
        mainsystem::SetMainSystem(&system);
        usernotice::SetInWindowMode(true);
        // Makes gameEX.ex the main file of the tests that set no other name.
        ini.codeName = "game.ain";
        ASSERT_TRUE(mainexfile::CreateMainEXFile());
    }
    // The module goes first, while the main system is still in place. After that the global
    // pointer to the system is cleared, as the fakes are members and die with the fixture.
    void TearDown() override {
        mainexfile::DestroyMainEXFile();
        usernotice::SetInWindowMode(false);
        mainsystem::SetMainSystem(nullptr);
        ResetOutputLog();
        mainsystem::SetGameFolder(m_oldGame);
        mainsystem::SetSaveFolder(m_oldSave);
    }

    // Answers -1 when no source in the main list has the name, so the test files hold other
    // values.
    static int32_t MainInt(const char* name) { return mainexfile::GetMainEXFile()->GetInt(name, -1); }
    // Tells two misses apart: -99 for an id without a reader, -1 for a reader without the name.
    static int32_t IdInt(int32_t id, const char* name) {
        IEXReader* reader = mainexfile::FindEXReader(id);
        return reader ? reader->GetInt(name, -1) : -99;
    }
    // Whether a refused path was reported, and the count reset.
    bool TakeOutsideNotice() {
        // Compares just the first 20 bytes of the message, so whatever follows them in the notice
        // does not matter. The list is cleared afterwards, so the next call reports new notices
        // alone.
        const std::string prefix = messages::Text(messages::Id::EXPathOutsideFolders).substr(0, 20);
        bool found = false;
        for (const std::string& text : window.shownErrors) found = found || text.find(prefix) != std::string::npos;
        window.shownErrors.clear();
        return found;
    }

    testsupport::CTempDir dir;
    testsupport::CFakeMainSystem system;
    testsupport::CFakeMainWindow window;
    testsupport::CFakeOutputLog log;
    testsupport::CFakeIni ini;
    testsupport::CFakeDebugMode debugMode;

private:
    std::string m_oldGame;
    std::string m_oldSave;
};

// ---- the main file

TEST_F(MainEXFile, TheMainFileIsNamedAfterTheCodeFile) {
    // The code name loses its last extension, if it has one, and EX.ex is added: my.game.ain drops
    // .ain alone and gives my.gameEX.ex, and code has nothing to drop.
    const struct {
        const char* codeName;
        const char* file;
    } cases[] = {
        {"game.ain", "gameEX.ex"},
        {"code.ain", "codeEX.ex"},
        {"code", "codeEX.ex"},
        {"my.game.ain", "my.gameEX.ex"},
    };
    // Grows with each case, so a value kept from the round before would not match.
    int32_t value = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codeName);
        testsupport::CTempDir game;
        mainsystem::SetGameFolder(game.InternalPath());
        // Names another rule would give.
        WriteInts(game, std::string(c.codeName) + "EX.ex", {{"A", -2}});
        WriteInts(game, "EX.ex", {{"A", -3}});
        // Has to be written last: for the code name code the first decoy is codeEX.ex itself, and
        // this call replaces its -2.
        WriteInts(game, c.file, {{"A", ++value}});
        ini.codeName = c.codeName;
        ASSERT_TRUE(mainexfile::CreateMainEXFile());
        ASSERT_TRUE(mainexfile::LoadMainEXFile(&system));
        EXPECT_EQ(MainInt("A"), value);
        // Id 0 is the main list itself.
        EXPECT_EQ(mainexfile::FindEXReader(0), static_cast<IEXReader*>(mainexfile::GetMainEXFile().Get()));
    }
    // Each round's folder was local to the loop, so the game folder is set back to the one that
    // lasts as long as the test.
    mainsystem::SetGameFolder(dir.InternalPath());
}

// A game without a main file is no error: the load succeeds and lookups give their fallback. A
// file that is there but cannot be read fails the load and leaves a line in the log.
TEST_F(MainEXFile, AMissingMainFileStartsEmptyAndABrokenOneFails) {
    ASSERT_TRUE(mainexfile::LoadMainEXFile(&system));
    EXPECT_EQ(MainInt("A"), -1);
    EXPECT_EQ(IdInt(0, "A"), -1);
    EXPECT_EQ(mainexfile::GetMainEXFile()->GetValueCount(), 0);

    dir.WriteFile("gameEX.ex", "HEAD\x04\0\0\0EXTF broken");
    // Starts over with a new state, so the load below does not meet what the first one left.
    ASSERT_TRUE(mainexfile::CreateMainEXFile());
    EXPECT_FALSE(mainexfile::LoadMainEXFile(&system));
    EXPECT_NE(log.texts.size(), 0u);

    // A main system without registered services cannot tell the name of the code file, from which
    // the main file's name is made.
    testsupport::CFakeMainSystem noIni;
    EXPECT_FALSE(mainexfile::LoadMainEXFile(&noIni));
    EXPECT_FALSE(mainexfile::LoadMainEXFile(nullptr));
}

TEST_F(MainEXFile, DebugFoldersAreReadInDebugModeOnly) {
    WriteInts(dir, "gameEX.ex", {{"A", 2}});
    // The broken source acts as a probe: with debug mode off the load succeeds, so the folder was
    // not read, and with it on the same file makes the load fail.
    dir.WriteFile("DebugData/01_First/EX/bad.txt", "= = broken");
    ASSERT_TRUE(mainexfile::LoadMainEXFile(&system));
    EXPECT_EQ(MainInt("A"), 2);

    debugMode.on = true;
    ASSERT_TRUE(mainexfile::CreateMainEXFile());
    EXPECT_FALSE(mainexfile::LoadMainEXFile(&system));

    // Without the folders, debug mode reads the main file alone.
    testsupport::CTempDir game;
    mainsystem::SetGameFolder(game.InternalPath());
    WriteInts(game, "gameEX.ex", {{"A", 3}});
    ASSERT_TRUE(mainexfile::CreateMainEXFile());
    ASSERT_TRUE(mainexfile::LoadMainEXFile(&system));
    EXPECT_EQ(MainInt("A"), 3);
    mainsystem::SetGameFolder(dir.InternalPath());
}

// A lookup takes the first source that has the name, so the results show the order: A is 1 from
// 01_First over the main file's 2, B is 2 from the main file over the 3 of 02_Last, and D comes
// from 02_Last because nothing before it has one.
TEST_F(MainEXFile, TheFirstDebugFolderComesBeforeTheMainFileAndTheLastAfter) {
    const std::string probe = "A = 1\n";
    // Reads one line of EX text to see whether the language is supported and skips the test if
    // not, since both debug sources are text.
    const common::CInterfacePtr<IEXReader> text = exfile::CreateTextEXReader(probe.data(), probe.size());
    if (!text.IsValid() || text->GetInt("A", 0) != 1) GTEST_SKIP() << "the EX text language is not read yet";

    debugMode.on = true;
    WriteInts(dir, "gameEX.ex", {{"A", 2}, {"B", 2}, {"C", 2}});
    dir.WriteFile("DebugData/01_First/EX/a.txt", "A = 1\n");
    dir.WriteFile("DebugData/02_Last/EX/a.txt", "B = 3\nD = 3\n");
    ASSERT_TRUE(mainexfile::LoadMainEXFile(&system));
    EXPECT_EQ(MainInt("A"), 1);
    EXPECT_EQ(MainInt("B"), 2);
    EXPECT_EQ(MainInt("C"), 2);
    EXPECT_EQ(MainInt("D"), 3);
}

// ---- files loaded by id

TEST_F(MainEXFile, LoadedFilesGetIdsThatAreNeverHandedOutTwice) {
    WriteInts(dir, "a.ex", {{"A", 1}});
    const std::string a = dir.Internal("a.ex");
    // Ids for loaded files start at 2. The same file loaded again gets an id of its own, and an id
    // given up through RemoveEXReader is not used again: after 2 and 3 the next good load gives 4.
    EXPECT_EQ(mainexfile::LoadEXFile(a), 2);
    EXPECT_EQ(mainexfile::LoadEXFile(a), 3);
    mainexfile::RemoveEXReader(2);
    EXPECT_EQ(IdInt(2, "A"), -99);
    // A failed load takes no id.
    EXPECT_EQ(mainexfile::LoadEXFile(dir.Internal("missing.ex")), -1);
    dir.WriteFile("short.ex", "HEAD");
    EXPECT_EQ(mainexfile::LoadEXFile(dir.Internal("short.ex")), -1);
    EXPECT_EQ(mainexfile::LoadEXFile(a), 4);
    EXPECT_EQ(IdInt(4, "A"), 1);

    // An id another module bound is passed over, not taken away from it.
    WriteInts(dir, "b.ex", {{"A", 5}});
    // Takes the id that the next load would have been given, so that load moves on to 6.
    mainexfile::SetEXReader(5, exfile::CreateBinaryEXReaderFromFile(dir.Internal("b.ex")));
    EXPECT_EQ(mainexfile::LoadEXFile(a), 6);
    EXPECT_EQ(IdInt(5, "A"), 5);
    // An empty holder only unbinds.
    mainexfile::SetEXReader(5, {});
    EXPECT_EQ(mainexfile::FindEXReader(5), nullptr);
    EXPECT_TRUE(window.shownErrors.empty());
}

TEST_F(MainEXFile, AddedBinaryFilesReplaceTheirPathAndComeFirst) {
    WriteInts(dir, "gameEX.ex", {{"A", 0}, {"M", 7}});
    ASSERT_TRUE(mainexfile::LoadMainEXFile(&system));
    // Two paths that both lead to x.ex. Added files are told apart by the path as given, so these
    // two count as separate entries.
    const std::string asText = dir.Internal("x.txt");
    const std::string asBinary = dir.Internal("x.ex");

    // The .ex file of the path is read, whatever the path's extension.
    WriteInts(dir, "x.ex", {{"A", 1}});
    ASSERT_TRUE(mainexfile::AddMainBinaryFile(asText));
    EXPECT_EQ(MainInt("A"), 1);
    EXPECT_EQ(MainInt("M"), 7);

    // The same path again drops the first reader of it.
    WriteInts(dir, "x.ex", {{"B", 2}});
    ASSERT_TRUE(mainexfile::AddMainBinaryFile(asText));
    // The reader that held A has left the list, so the lookup falls through to the 0 of the main
    // file.
    EXPECT_EQ(MainInt("A"), 0);
    EXPECT_EQ(MainInt("B"), 2);

    // Another path of the same file is a second reader, in front.
    WriteInts(dir, "x.ex", {{"B", 3}});
    ASSERT_TRUE(mainexfile::AddMainBinaryFile(asBinary));
    EXPECT_EQ(MainInt("B"), 3);
    EXPECT_EQ(mainexfile::GetMainEXFile()->GetValueCount(), 4);  // A, M; B; B

    dir.MakeFolder("folder.ex");
    EXPECT_FALSE(mainexfile::AddMainBinaryFile(dir.Internal("missing.txt")));
    EXPECT_FALSE(mainexfile::AddMainBinaryFile(dir.Internal("folder.txt")));
    dir.WriteFile("broken.ex", "HEAD\x04\0\0\0EXTF broken");
    EXPECT_FALSE(mainexfile::AddMainBinaryFile(dir.Internal("broken.ex")));
    // The three failed adds, of a missing file, a folder and a broken file, did not disturb the
    // reader in front.
    EXPECT_EQ(MainInt("B"), 3);

    // A text add of a file that is no text source is an empty source.
    EXPECT_TRUE(mainexfile::AddMainTextFile(asBinary));
    EXPECT_EQ(MainInt("B"), 3);
    EXPECT_TRUE(window.shownErrors.empty());
}

// ---- the state image

TEST_F(MainEXFile, SavedStateListsFilesOldestFirstAndLoadsBackInTheSameOrder) {
    // V is in both a.ex and b.ex and tells which of them is in front; A shows that the file behind
    // is still in the list.
    WriteInts(dir, "a.ex", {{"V", 1}, {"A", 1}});
    WriteInts(dir, "b.ex", {{"V", 2}, {"B", 2}});
    WriteInts(dir, "SaveData/c.ex", {{"C", 3}});
    const std::string a = dir.Internal("a.ex");
    const std::string b = dir.Internal("b.ex");
    const std::string c = dir.Internal("SaveData\\c.ex");
    const std::string t = dir.Internal("t.dat");
    ASSERT_TRUE(mainexfile::AddMainBinaryFile(a));
    ASSERT_TRUE(mainexfile::AddMainBinaryFile(b));
    dir.WriteFile("t.dat", "not a text source");
    // The content is no text source, yet the add succeeds without giving any values, and the path
    // still has to appear in the saved state.
    ASSERT_TRUE(mainexfile::AddMainTextFile(t));
    ASSERT_EQ(mainexfile::LoadEXFile(c), 2);

    CFakeIntArray saved;
    saved.items.assign(64, 9);  // re-created, not written over
    ASSERT_TRUE(mainexfile::SaveState(&saved));
    EXPECT_EQ(saved.items, StateWords({{a, b}, {t}, {{2, c}}}));

    // A restart, then the saved state: b again in front of a, c under id 2.
    ASSERT_TRUE(mainexfile::CreateMainEXFile());
    ASSERT_TRUE(mainexfile::LoadState(&saved));
    EXPECT_EQ(MainInt("V"), 2);
    EXPECT_EQ(MainInt("A"), 1);
    EXPECT_EQ(IdInt(2, "C"), 3);
    CFakeIntArray again;
    ASSERT_TRUE(mainexfile::SaveState(&again));
    EXPECT_EQ(again.items, saved.items);

    // Loading over a state replaces same paths and ids and keeps the rest.
    WriteInts(dir, "d.ex", {{"D", 4}});
    ASSERT_TRUE(mainexfile::AddMainBinaryFile(dir.Internal("d.ex")));
    // The count stands still over the reload because the restored files take the place of their
    // earlier readers. Added beside them, they would raise it by the four values of a.ex and b.ex.
    const int32_t values = mainexfile::GetMainEXFile()->GetValueCount();
    ASSERT_TRUE(mainexfile::LoadState(&saved));
    EXPECT_EQ(mainexfile::GetMainEXFile()->GetValueCount(), values);
    EXPECT_EQ(MainInt("D"), 4);
    EXPECT_EQ(MainInt("V"), 2);

    // The restored id is not handed out again.
    EXPECT_EQ(mainexfile::LoadEXFile(c), 3);
    EXPECT_EQ(IdInt(2, "C"), 3);
    EXPECT_TRUE(window.shownErrors.empty());
}

// A state may name one file many times, as an added file and under many
// ids, and in any case of its letters, as games name their files: a restore
// reads it once, its bindings sharing the reader, and what it gives is what
// reading it for each name gave.
TEST_F(MainEXFile, AStateNamingOneFileManyTimesReadsItOnce) {
    WriteInts(dir, "a.ex", {{"A", 1}});
    WriteInts(dir, "b.ex", {{"B", 2}});
    const std::string a = dir.Internal("a.ex");
    const std::string b = dir.Internal("b.ex");
    const std::string upper = dir.Internal("A.EX");
    CFakeIntArray state;
    // The path a is named three times as an added file and once each by ids 2, 4 and 5, with id 6
    // naming it in capitals. The path b stands between them, so the order left in the list can be
    // seen.
    state.items = StateWords({{a, b, a, a}, {}, {{2, a}, {3, b}, {4, a}, {5, a}, {6, upper}}});
    ASSERT_TRUE(mainexfile::LoadState(&state));
    EXPECT_EQ(IdInt(2, "A"), 1);
    EXPECT_EQ(IdInt(3, "B"), 2);
    EXPECT_EQ(IdInt(6, "A"), 1);
    // Equal pointers prove a single reading: a second one would have made another reader while the
    // first is still bound, and the addresses would differ.
    EXPECT_EQ(mainexfile::FindEXReader(2), mainexfile::FindEXReader(4));
    EXPECT_EQ(mainexfile::FindEXReader(2), mainexfile::FindEXReader(5));
    EXPECT_EQ(mainexfile::FindEXReader(2), mainexfile::FindEXReader(6));
    EXPECT_NE(mainexfile::FindEXReader(2), mainexfile::FindEXReader(3));
    EXPECT_EQ(MainInt("A"), 1);
    EXPECT_EQ(MainInt("B"), 2);
    // Each path once in the main list, the last named first.
    CFakeIntArray again;
    ASSERT_TRUE(mainexfile::SaveState(&again));
    // Naming a again moves it behind b in the saved order, which runs from oldest to newest. The
    // ids keep the spelling they were given, so 6 still has its capitals.
    EXPECT_EQ(again.items, StateWords({{b, a}, {}, {{2, a}, {3, b}, {4, a}, {5, a}, {6, upper}}}));
    EXPECT_TRUE(window.shownErrors.empty());
}

// A state's added files, restored together, leave the files and the main
// list as adding each in turn left them: a path added again takes every
// entry of its earlier source out of the list (a restore's names of one
// file share their source, listed once where the last of them put it),
// whichever way the file is named, before the load or in it. The main list
// is told by its names front to back, each file holding one.
TEST_F(MainEXFile, AStatesAddedFilesLeaveWhatAddingEachInTurnLeft) {
    WriteInts(dir, "a.ex", {{"A", 1}});
    WriteInts(dir, "b.ex", {{"B", 2}});
    WriteInts(dir, "c.ex", {{"C", 3}});
    dir.WriteFile("t.txt", "T = 4\n");
    dir.WriteFile("broken.ex", "HEAD\x04\0\0\0EXTF broken");
    const std::string a = "a.ex";
    // A step into folder 1 and back out again makes a different string for the same file, so the
    // path differs while the source does not.
    const std::string a1 = "1\\..\\a.ex";
    const std::string a2 = "2\\..\\a.ex";
    const std::string upper = "A.EX";
    const std::string b = "b.ex";
    const std::string c = "c.ex";
    const std::string t = "t.txt";
    const std::string t1 = "1\\..\\t.txt";
    const std::string broken = "broken.ex";
    // Take the state a, a1, b, a. The first two share one source, b goes in front of it, and the
    // second a takes that source out and puts it in front again: AB, while the saved state keeps
    // a1, b, a. A file added before the load has a source of its own, so a followed by a state of
    // a1 and b gives BAA. The broken file ends its restore, yet its path stays in the saved state,
    // while a1 and t are not reached.
    const struct {
        const char* name;
        std::vector<std::string> before;  // added one at a time first
        SImage state;
        bool loads;
        const char* names;
        SImage saved;
    } cases[] = {
        {"one file named four ways, listed once", {}, {{a, a1, upper, a2}, {}, {}}, true, "A",
         {{a, a1, upper, a2}, {}, {}}},
        {"a file between names of another", {}, {{a, b, a1}, {}, {}}, true, "AB", {{a, b, a1}, {}, {}}},
        {"a path again takes out every name of its file", {}, {{a, a1, b, a}, {}, {}}, true, "AB", {{a1, b, a}, {}, {}}},
        {"paths again in another order", {}, {{a, b, a1, c, b, a1, a}, {}, {}}, true, "ABC",
         {{c, b, a1, a}, {}, {}}},
        {"over files added before", {b, a}, {{a, c, b}, {}, {}}, true, "BCA", {{a, c, b}, {}, {}}},
        {"over a file added before by another name", {a}, {{a1, b}, {}, {}}, true, "BAA", {{a, a1, b}, {}, {}}},
        {"binary then text", {}, {{a, a1}, {t, t1, t}, {}}, true, "TA", {{a, a1}, {t1, t}, {}}},
        {"a file that does not read ends the restore", {c}, {{a, b, broken, a1}, {t}, {}}, false, "BAC",
         {{c, a, b, broken}, {}, {}}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        ASSERT_TRUE(mainexfile::CreateMainEXFile());
        for (const std::string& path : each.before) ASSERT_TRUE(mainexfile::AddMainBinaryFile(path));
        CFakeIntArray array;
        array.items = StateWords(each.state);
        EXPECT_EQ(mainexfile::LoadState(&array), each.loads);
        const common::CInterfacePtr<IEXReaderList> list = mainexfile::GetMainEXFile();
        std::string names;
        common::CStringWrapper name;
        for (int i = 0; i < list->GetValueCount(); ++i) {
            ASSERT_TRUE(list->GetValueName(&name, i));
            names += name.GetString();
        }
        EXPECT_EQ(names, each.names);
        CFakeIntArray saved;
        ASSERT_TRUE(mainexfile::SaveState(&saved));
        // Compared after a failed load as well, since what was restored up to the failure is kept.
        EXPECT_EQ(saved.items, StateWords(each.saved));
    }
    window.shownErrors.clear();
}

// A restore naming three files 300 ways lists each source once: a lookup
// asks each once, the last named first, and answers as asking an entry for
// every name did.
TEST_F(MainEXFile, ALookupAsksEachSourceOnceHoweverManyEntriesHoldIt) {
    WriteInts(dir, "a.ex", {{"V", 1}, {"A", 1}});
    WriteInts(dir, "b.ex", {{"V", 2}, {"B", 2}});
    WriteInts(dir, "c.ex", {{"V", 3}, {"C", 3}});
    SImage state;
    for (int i = 0; i < 300; ++i) {
        const std::string prefix = std::to_string(i) + "\\..\\";
        // The number in front makes 300 different paths out of three files. The remainder picks
        // the file, and as 299 leaves 2, b.ex is the last one named, with a.ex before it and c.ex
        // before that.
        state.binary.push_back(prefix + (i % 3 == 0 ? "c.ex" : i % 3 == 1 ? "a.ex" : "b.ex"));
    }
    CFakeIntArray array;
    array.items = StateWords(state);
    ASSERT_TRUE(mainexfile::LoadState(&array));
    const common::CInterfacePtr<IEXReaderList> list = mainexfile::GetMainEXFile();
    // Three sources with two values each. Counting each of the 300 names separately would give
    // 600.
    EXPECT_EQ(list->GetValueCount(), 6);
    // The counter runs on from lookup to lookup, so its earlier value is taken off. A name that no
    // file has sends the lookup through the whole list, the longest way it can take.
    const uint64_t before = exfile::ReaderListSourcesAsked();
    EXPECT_EQ(MainInt("Absent"), -1);
    EXPECT_EQ(exfile::ReaderListSourcesAsked() - before, 3u);
    // The last added (b) first, then a, then c.
    EXPECT_EQ(MainInt("V"), 2);
    EXPECT_EQ(MainInt("A"), 1);
    EXPECT_EQ(MainInt("C"), 3);
    EXPECT_EQ(list->Find("Absent"), nullptr);
    EXPECT_EQ(list->GetTable("V"), nullptr);
    // A path added again takes its source's entries out; the others stay.
    ASSERT_TRUE(mainexfile::AddMainBinaryFile("1\\..\\a.ex"));
    EXPECT_EQ(MainInt("V"), 1);
    EXPECT_EQ(MainInt("B"), 2);
    // Takes off the front entry, the a.ex just added. A is then not found at all, which shows that
    // the older entries of a.ex had left the list and were not merely hidden behind the new one.
    mainexfile::GetMainEXFile()->Remove(mainexfile::GetMainEXFile()->GetEntries().front().Get());
    EXPECT_EQ(MainInt("V"), 2);
    EXPECT_EQ(MainInt("A"), -1);
    EXPECT_TRUE(window.shownErrors.empty());
}

// Each name of a state costs path checks and file look-ups to restore, and
// a save packs a name repeated many times to little: a state names at most
// its bound, and the writer refuses, the array kept, what the reader would.
TEST_F(MainEXFile, AStateNamesAtMostItsBoundAndTheWriterRefusesMore) {
    dir.WriteFile("t.txt", "T = 4\nU = 5\n");
    const std::string t = "t.txt";
    // Looks for both parts within one line of the log, wherever they stand in it. Lines are kept
    // between the calls, so the two checks below look for different words.
    auto logged = [&](const std::string& what) {
        for (const std::string& text : log.texts)
            if (text.find("main EX file state") != std::string::npos && text.find(what) != std::string::npos)
                return true;
        return false;
    };
    SImage atBound;
    // The ids run from 2 to kMaxStateNames + 1, which makes exactly kMaxStateNames names, although
    // they lead to one and the same file.
    for (int32_t id = 2; id < 2 + int32_t(mainexfile::kMaxStateNames); ++id) atBound.bindings.emplace_back(id, t);
    SImage past = atBound;
    // One text name more passes the bound, so the names of added files and those of ids are
    // counted together.
    past.text = {t};

    CFakeIntArray array;
    array.items = StateWords(past);
    EXPECT_FALSE(mainexfile::LoadState(&array));
    EXPECT_TRUE(logged("not restored"));
    // Nothing of the refused state was restored, although its text file comes before the ids in
    // the image.
    EXPECT_EQ(MainInt("T"), -1);
    EXPECT_EQ(IdInt(2, "T"), -99);

    array.items = StateWords(atBound);
    ASSERT_TRUE(mainexfile::LoadState(&array));
    EXPECT_EQ(IdInt(2 + int32_t(mainexfile::kMaxStateNames) - 1, "U"), 5);

    // Brings the module's own state to one name over the bound by an ordinary add, not through a
    // load.
    ASSERT_TRUE(mainexfile::AddMainTextFile(t));
    CFakeIntArray saved;
    saved.items = {9};
    EXPECT_FALSE(mainexfile::SaveState(&saved));
    EXPECT_TRUE(logged("not saved"));
    // The 9 put in above is still there, so the refused save has not touched the array.
    EXPECT_EQ(saved.items, std::vector<int32_t>{9});

    // Giving up one id brings the count back to the bound, and the same save goes through.
    mainexfile::RemoveEXReader(2);
    ASSERT_TRUE(mainexfile::SaveState(&saved));
    ASSERT_TRUE(mainexfile::CreateMainEXFile());
    ASSERT_TRUE(mainexfile::LoadState(&saved));
    EXPECT_EQ(MainInt("T"), 4);
    EXPECT_EQ(IdInt(2, "T"), -99);
    EXPECT_EQ(IdInt(3, "T"), 4);
    EXPECT_TRUE(window.shownErrors.empty());
}

TEST_F(MainEXFile, DamagedStateImagesFailAndMissingAddedFilesAreSkipped) {
    WriteInts(dir, "a.ex", {{"A", 1}});
    const std::string a = dir.Internal("a.ex");
    const std::string missing = dir.Internal("missing.ex");
    std::vector<int32_t> cut = StateWords({{a}, {}, {{2, a}}});
    // Two words are 8 bytes: the count and the first four bytes of the path.
    cut.resize(2);
    std::vector<int32_t> unterminated = StateWords({{"abcdefgh"}, {}, {}});
    unterminated.resize(3);  // the count and eight bytes of path, no 0 byte
    // The counts of the three lists are negative here. Such a list is taken as empty, and the load
    // succeeds.
    const std::vector<int32_t> negativeCounts = {-1, -5, INT32_MIN, 0};

    // valueA tells how far a restore got. An added file that is missing is passed over, while an
    // id whose file is missing fails the load. By then a.ex has gone in, so A is 1 in both cases.
    const struct {
        const char* name;
        std::vector<int32_t> words;
        bool result;
        int32_t valueA;
    } cases[] = {
        {"empty", {}, false, -1},
        {"cut inside a path", cut, false, -1},
        {"path without its end", unterminated, false, -1},
        {"negative counts", negativeCounts, true, -1},
        {"missing added files are skipped", StateWords({{missing, a}, {missing}, {}}), true, 1},
        {"a binding to a missing file", StateWords({{a}, {}, {{2, missing}}}), false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mainexfile::CreateMainEXFile());
        CFakeIntArray array;
        array.items = c.words;
        EXPECT_EQ(mainexfile::LoadState(&array), c.result);
        // What was restored before a failure stays.
        EXPECT_EQ(MainInt("A"), c.valueA);
    }
    EXPECT_FALSE(mainexfile::LoadState(nullptr));
    EXPECT_FALSE(mainexfile::SaveState(nullptr));
    testsupport::CFakeStringArray strings;
    // An array of strings cannot hold a state, so it is refused in both directions, as null is.
    EXPECT_FALSE(mainexfile::SaveState(&strings));
    EXPECT_FALSE(mainexfile::LoadState(&strings));
    EXPECT_TRUE(window.shownErrors.empty());
}

// ---- paths from scripts and save data

TEST_F(MainEXFile, PathsOutsideTheGameAndSaveFoldersAreRefused) {
    testsupport::CTempDir outside;
    WriteInts(outside, "o.ex", {{"A", 6}});
    WriteInts(dir, "SaveData/s.ex", {{"A", 7}});
    std::error_code ec;
    // A link inside the game folder with its target outside: the path text alone looks right, so
    // the check has to follow the link.
    std::filesystem::create_symlink(outside.Native("o.ex"), dir.Native("link.ex"), ec);
    ASSERT_FALSE(ec) << ec.message();
    const std::string game = dir.InternalPath();

    // The paths leave the allowed folders in different ways: a full path elsewhere, a climb out
    // through SaveData, the link, a parent step, a drive and a network share. The last two are a
    // name with a 0 byte inside and an empty one. The length 5 is stated because the constructor
    // would otherwise stop at the 0 byte.
    const std::string refused[] = {
        outside.Internal("o.ex"),
        game + "\\SaveData\\..\\..\\" + std::filesystem::path(outside.NativePath()).filename().string() + "\\o.ex",
        dir.Internal("link.ex"),
        "..\\o.ex",
        "C:\\o.ex",
        "\\\\server\\share\\o.ex",
        std::string("a\0.ex", 5),
        "",
    };
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        EXPECT_EQ(mainexfile::LoadEXFile(path), -1);
        EXPECT_TRUE(TakeOutsideNotice());
        EXPECT_FALSE(mainexfile::AddMainBinaryFile(path));
        EXPECT_TRUE(TakeOutsideNotice());
        EXPECT_FALSE(mainexfile::AddMainTextFile(path));
        EXPECT_TRUE(TakeOutsideNotice());
        // The same path is tried as a binary file, as a text file and as the file of an id, so the
        // refusal is seen in each of the three lists.
        for (const SImage& image : {SImage{{path}, {}, {}}, SImage{{}, {path}, {}}, SImage{{}, {}, {{2, path}}}}) {
            CFakeIntArray array;
            array.items = StateWords(image);
            EXPECT_FALSE(mainexfile::LoadState(&array));
            // A state image's name ends at its 0 byte: "a" is a game-folder
            // name, and the rest of the image is misread, refused or not.
            const bool noticed = TakeOutsideNotice();
            // A path with a 0 byte reaches the state shortened, so no notice is asked for there.
            // That the load fails is still required above.
            if (path.find('\0') == std::string::npos) {
                EXPECT_TRUE(noticed);
            }
        }
    }
    EXPECT_EQ(MainInt("A"), -1);
    EXPECT_EQ(mainexfile::FindEXReader(2), nullptr);

    // Save data and game data, by full path and relative to the game folder.
    EXPECT_EQ(IdInt(mainexfile::LoadEXFile(dir.Internal("SaveData\\s.ex")), "A"), 7);
    // The current folder belongs to the whole process, so it is kept here and set back once the
    // relative paths have been tried.
    const std::string oldCurrent = filesystem::GetCurrentFolder();
    ASSERT_TRUE(filesystem::SetCurrentFolder(game));
    EXPECT_EQ(IdInt(mainexfile::LoadEXFile("SaveData\\s.ex"), "A"), 7);
    // A forward slash separates folders as well as a backslash does.
    EXPECT_EQ(IdInt(mainexfile::LoadEXFile("SaveData/s.ex"), "A"), 7);
    ASSERT_TRUE(filesystem::SetCurrentFolder(oldCurrent));
    EXPECT_TRUE(window.shownErrors.empty());
}

// Uses no fixture, so there is neither a module state nor a main system set up for it. Destroying
// the state first makes the outcome independent of the tests run before.
TEST(MainEXFileLifetime, WithoutAStateEverythingFailsQuietly) {
    mainexfile::DestroyMainEXFile();
    EXPECT_FALSE(mainexfile::GetMainEXFile().IsValid());
    testsupport::CFakeMainSystem system;
    EXPECT_FALSE(mainexfile::LoadMainEXFile(&system));
    EXPECT_EQ(mainexfile::LoadEXFile("a.ex"), -1);
    EXPECT_FALSE(mainexfile::AddMainBinaryFile("a.ex"));
    EXPECT_FALSE(mainexfile::AddMainTextFile("a.txt"));
    CFakeIntArray array;
    EXPECT_FALSE(mainexfile::SaveState(&array));
    EXPECT_FALSE(mainexfile::LoadState(&array));
    // These two calls return nothing; coming through them without a state is the whole check.
    mainexfile::SetEXReader(3, {});
    mainexfile::RemoveEXReader(3);
    EXPECT_EQ(mainexfile::FindEXReader(0), nullptr);
    vant3vm::SVMValue result;
    // The reload function takes no arguments, hence the null. Even when it fails it has to leave a
    // bool in the result, because the script's declaration promises one.
    mainexfile::MainEXFileDispatch(&result, mainexfile::kReloadMainEXFile, nullptr);
    EXPECT_EQ(result.type, vant3vm::kTypeBool);
    EXPECT_EQ(result.payload, 0);
}

// ---- the script library

// Every kind of value the queries reach.
void WriteQueryData(const testsupport::CTempDir& dir, const std::string& relative) {
    CEXBinaryWriter w;
    w.Add("Answer", SEXValue::Int(42));
    w.Add("Ratio", SEXValue::Float(1.5f));
    w.Add("Title", SEXValue::String("hello"));
    // The numbers are the column types: 1 for the int cells, 3 for the strings and 2 for the
    // floats. The key is id, and the row lookups go by it.
    const std::vector<SEXColumn> columns = {SEXColumn::Key(1, "id"), SEXColumn::Plain(3, "name"),
                                            SEXColumn::Plain(2, "weight")};
    w.Add("Items", SEXValue::Table(columns, {{SEXValue::Int(1), SEXValue::String("sword"), SEXValue::Float(2.5f)},
                                             {SEXValue::Int(2), SEXValue::String("shield"), SEXValue::Float(4.0f)}}));
    w.Add("Levels", SEXValue::Array({SEXValue::Int(10), SEXValue::Float(0.5f), SEXValue::String("x")}));
    SEXNode town;
    // Inn, added next, has no value and is passed over when values are numbered, so Shop is value
    // 0 of Town and Gate is value 1.
    town.AddValue("Shop", SEXValue::Int(1));
    town.Add("Inn", SEXNode());
    town.AddValue("Gate", SEXValue::Int(2));
    // Size has both a value and a child, and below Map it counts as a value. That leaves Town and
    // Field as the trees of Map, numbered 0 and 1.
    SEXNode size = SEXNode::WithValue(SEXValue::Int(3));
    size.Add("Unit", SEXNode());
    SEXNode root;
    root.Add("Town", town);
    root.Add("Size", size);
    root.Add("Field", SEXNode());
    w.Add("Map", SEXValue::Tree(root));
    dir.WriteFile(relative, w.Build());
}

using Arg = std::variant<int32_t, float, std::string>;
// What a call answers: no value (std::monostate), a bool, an int, a float or
// a string.
using Answer = std::variant<std::monostate, bool, int32_t, float, std::string>;

class MainEXFileLibrary : public ::testing::Test {
protected:
    // The machine is started but its main is not run: the tests need its page table for strings
    // and call the dispatch function themselves. data.ex gets id 2, the first one a new state
    // hands out, and the tests count on that number.
    void SetUp() override {
        f.Start("function int main()\n    Push 0\n    Return\nend\n");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(mainexfile::CreateMainEXFile());
        WriteQueryData(f.dir, "data.ex");
        ASSERT_EQ(mainexfile::LoadEXFile(f.dir.Internal("data.ex")), 2);
    }
    void TearDown() override { mainexfile::DestroyMainEXFile(); }

    vant3vm::CPageTable& Table() { return f.Vm().GetPageTable(); }

    // Makes an argument by popping one word off a stack of its own. The code says how the word is
    // to be read: an int as it is, a float by its bits, a string by its page number.
    vant3vm::SHLLArg Pop(int32_t code, int32_t word) {
        memory::CFastIntVector stack;
        EXPECT_TRUE(stack.PushBack(word));
        vant3vm::SHLLArg arg;
        EXPECT_TRUE(arg.PopFromStack(vant3vm::CObjType(code), stack)) << code;
        return arg;
    }
    // Turns a C++ value into the word that Pop expects. The last return takes the string without
    // asking, since Arg has no fourth kind.
    vant3vm::SHLLArg Make(const Arg& arg) {
        if (const auto* i = std::get_if<int32_t>(&arg)) return Pop(vant3vm::kTypeInt, *i);
        if (const auto* x = std::get_if<float>(&arg)) return Pop(vant3vm::kTypeFloat, std::bit_cast<int32_t>(*x));
        return Pop(vant3vm::kTypeString, Table().CreateStringPage(std::get<std::string>(arg)));
    }
    // Gives a marker text for a page that is not a string page or holds no text, so a wrong page
    // number shows up as a failed comparison and not as a crash.
    std::string PageText(int32_t page) {
        const vant3vm::CStringPage* text = Table().GetStringPage(page);
        return text && text->Get() ? text->Get() : "<no string page>";
    }

    // The vector args is not resized after the pointers are taken, so they stay valid for the
    // call. A call without arguments passes null, not an empty array. The result's type picks the
    // kind of Answer, so an int 1 where a bool is due does not compare equal to true.
    Answer Call(unsigned index, std::vector<vant3vm::SHLLArg> args) {
        std::vector<vant3vm::SHLLArg*> pointers;
        for (vant3vm::SHLLArg& arg : args) pointers.push_back(&arg);
        vant3vm::SVMValue result;
        mainexfile::MainEXFileDispatch(&result, index, pointers.empty() ? nullptr : pointers.data());
        switch (result.type) {
        case vant3vm::kTypeVoid: return std::monostate();
        case vant3vm::kTypeBool: return result.payload != 0;
        case vant3vm::kTypeInt: return result.payload;
        case vant3vm::kTypeFloat: return std::bit_cast<float>(result.payload);
        case vant3vm::kTypeString: return PageText(result.page);
        // An unexpected type becomes a text with its number, which is readable in a failure
        // message and can itself be expected.
        default: return "<type " + std::to_string(result.type) + ">";
        }
    }
    Answer Call(unsigned index, const std::vector<Arg>& args) {
        std::vector<vant3vm::SHLLArg> made;
        for (const Arg& arg : args) made.push_back(Make(arg));
        return Call(index, std::move(made));
    }

    vmtest::CVMFixture f;
};

TEST_F(MainEXFileLibrary, QueriesAnswerFromTheBoundReaderOrTheirDefault) {
    using namespace mainexfile;
    using S = std::string;
    // Some defaults are given although the reader is bound: Title is no int, and Map.Town.Gate is
    // no string. Looking for the row of sword gives -1 because rows are found by the key, and the
    // key column id holds ints. Answer is neither array nor table, so its size is 0.
    const struct {
        unsigned index;
        std::vector<Arg> args;  // without the id, which comes last
        Answer bound;
        Answer unbound;
    } cases[] = {
        {kGetTableRowCount, {S("Items")}, 2, 0},
        {kGetArraySize, {S("Levels")}, 3, 0},
        {kGetArraySize, {S("Items")}, 3, 0},  // a table counts its columns
        {kGetArraySize, {S("Answer")}, 0, 0},
        {kGetType, {S("Ratio")}, 2, 0},
        {kGetType, {S("Map")}, 6, 0},
        {kGetType, {S("Map.Town")}, 7, 0},
        {kGetArrayType, {S("Levels"), 2}, 3, 0},
        {kGetTableType, {S("Items"), 0, 2}, 2, 0},
        {kExists, {S("Title")}, true, false},
        {kArrayExists, {S("Levels"), 3}, false, false},
        {kArrayExists, {S("Levels"), 2}, true, false},
        {kTableExists, {S("Items"), 1, 2}, true, false},
        {kGetInt, {S("Answer"), -1}, 42, -1},
        {kGetInt, {S("Title"), -1}, -1, -1},
        {kGetFloat, {S("Ratio"), 9.0f}, 1.5f, 9.0f},
        {kGetString, {S("Title"), S("none")}, S("hello"), S("none")},
        {kGetString, {S("Map.Town.Gate"), S("none")}, S("none"), S("none")},
        {kGetArrayInt, {S("Levels"), 0, -1}, 10, -1},
        {kGetArrayFloat, {S("Levels"), 1, 9.0f}, 0.5f, 9.0f},
        {kGetArrayString, {S("Levels"), 2, S("d")}, S("x"), S("d")},
        {kGetTableInt, {S("Items"), 1, 0, -1}, 2, -1},
        {kGetTableFloat, {S("Items"), 0, 2, 9.0f}, 2.5f, 9.0f},
        {kGetTableString, {S("Items"), 1, 1, S("d")}, S("shield"), S("d")},
        {kFindTableRowByInt, {S("Items"), 2}, 1, -1},
        {kFindTableRowByString, {S("Items"), S("sword")}, -1, -1},
        {kFindTableColumn, {S("Items"), S("weight")}, 2, -1},
        {kGetTreeCount, {S("Map")}, 2, 0},
        {kGetTreeCount, {S("Map.Size")}, 1, 0},  // a value node's children without values
        {kGetValueCount, {S("Map.Town")}, 2, 0},
        {kGetValueCount, {S("Answer")}, 0, 0},
    };
    for (const auto& c : cases) {
        // 2 is bound, 3 has not been handed out and -1 is no id at all; the last two have to give
        // the same answer.
        for (const int32_t id : {2, 3, -1}) {
            SCOPED_TRACE(::testing::Message() << "function " << c.index << " id " << id);
            std::vector<Arg> args = c.args;
            args.emplace_back(id);
            EXPECT_EQ(Call(c.index, args), id == 2 ? c.bound : c.unbound);
        }
    }
    // An index one past the functions of the library leaves the result with type -1, which Call
    // turns into this text.
    EXPECT_EQ(Call(kMainEXFileFunctionCount, std::vector<Arg>{}), Answer(S("<type -1>")));
}

TEST_F(MainEXFileLibrary, TreeAndValueNamesGoIntoTheScriptsString) {
    using namespace mainexfile;
    // Calls a function that writes a name into a string passed by reference. The page starts out
    // as old and is read after the call but before its release, so both the answer and what became
    // of the string are returned.
    auto nth = [&](unsigned index, const char* tree, int32_t n, int32_t id) {
        const int32_t page = Table().CreateStringPage("old");
        std::vector<vant3vm::SHLLArg> args;
        args.push_back(Make(std::string(tree)));
        args.push_back(Make(n));
        args.push_back(Pop(vant3vm::kTypeRefString, page));
        args.push_back(Make(id));
        const Answer answer = Call(index, std::move(args));
        const std::string text = PageText(page);
        Table().Release(page);
        return std::make_pair(answer, text);
    };
    EXPECT_EQ(nth(kGetTreeName, "Map", 1, 2), std::make_pair(Answer(true), std::string("Field")));
    EXPECT_EQ(nth(kGetValueName, "Map.Town", 1, 2), std::make_pair(Answer(true), std::string("Gate")));
    // Map has two trees, so number 2 is one past the end. The call answers false and leaves the
    // string alone, as does the one for an unbound id.
    EXPECT_EQ(nth(kGetTreeName, "Map", 2, 2), std::make_pair(Answer(false), std::string("old")));
    EXPECT_EQ(nth(kGetTreeName, "Map", 0, 7), std::make_pair(Answer(false), std::string("old")));
}

// The library as a script reaches it, array arguments included.

// Library 0 is always the system library, whose first two functions the
// machine runs itself.
const char* const kLibrary = R"(
library system
    function void Exit(int code)
end
library MainEXFile
    function bool ReloadMainEXFile()
    function int LoadEXFile(string path)
    function void ReleaseEXFile(int id)
    function bool AddMainBinaryFile(string path)
    function bool AddMainTextFile(string path)
    function bool SaveState(ref array<int> state)
    function bool LoadState(ref array<int> state)
    function int GetTableRowCount(string name, int id)
    function int GetArraySize(string name, int id)
    function int GetType(string name, int id)
    function int GetArrayType(string name, int index, int id)
    function int GetTableType(string name, int row, int column, int id)
    function bool Exists(string name, int id)
    function bool ArrayExists(string name, int index, int id)
    function bool TableExists(string name, int row, int column, int id)
    function int GetInt(string name, int fallback, int id)
    function float GetFloat(string name, float fallback, int id)
    function string GetString(string name, string fallback, int id)
    function int GetArrayInt(string name, int index, int fallback, int id)
    function float GetArrayFloat(string name, int index, float fallback, int id)
    function string GetArrayString(string name, int index, string fallback, int id)
    function int GetTableInt(string name, int row, int column, int fallback, int id)
    function float GetTableFloat(string name, int row, int column, float fallback, int id)
    function string GetTableString(string name, int row, int column, string fallback, int id)
    function int FindTableRowByInt(string name, int wanted, int id)
    function int FindTableRowByString(string name, string wanted, int id)
    function int FindTableColumn(string name, string column, int id)
    function int GetTreeCount(string name, int id)
    function int GetValueCount(string name, int id)
    function bool GetTreeName(string name, int n, ref string out, int id)
    function bool GetValueName(string name, int n, ref string out, int id)
    function bool GetTreeNames(string path, ref array<string> names, int id)
    function bool GetValueNames(string path, ref array<string> names, int id)
    function bool GetTableColumnNames(string name, ref array<string> names, int id)
end
)";

TEST(MainEXFileScript, AScriptLoadsQueriesListsAndSavesItsFiles) {
    vmtest::CVMFixture f;
    WriteQueryData(f.dir, "data.ex");
    // Answer is 42 in data.ex, 5 here and 43 in x.ex, so the number a script gets back tells which
    // file it came from.
    WriteInts(f.dir, "codeEX.ex", {{"Answer", 5}});
    WriteInts(f.dir, "x.ex", {{"Answer", 43}});
    const std::string data = f.dir.Internal("data.ex");
    std::string body;
    // These helpers append assembler lines to body, so the statements below read like a script:
    // arguments first, then the call, whose result stays on the stack.
    auto text = [&](const std::string& value) { body += "    NewString " + vmtest::Literal(value) + "\n"; };
    auto number = [&](int32_t value) { body += "    Push " + std::to_string(value) + "\n"; };
    // The names array is global 0, the state array global 1.
    auto array = [&](int32_t slot) {
        body += "    PushGlobalPage\n    Push " + std::to_string(slot) + "\n    Ref 1\n";
    };
    auto call = [&](const char* function) { body += "    CallHll MainEXFile." + std::string(function) + ", 0\n"; };

    // Both global arrays are allocated with no elements before a call takes a reference to them.
    for (const int32_t slot : {0, 1})
        body += "    PushGlobalPage\n    Push " + std::to_string(slot) + "\n    Push 0\n    ArrayAlloc 1\n    Pop\n";
    text(data), call("LoadEXFile");
    text(data), call("LoadEXFile");
    // Gives up id 2 between two loads, so the next load gives 4 and the saved state lists 3 and 4.
    // The call leaves nothing on the stack.
    number(2), call("ReleaseEXFile");
    text(data), call("LoadEXFile");
    text("Answer"), number(-1), number(4), call("GetInt");
    text("Answer"), number(-1), number(2), call("GetInt");
    // Four calls work on the one names array. Town and Field are appended, the column names
    // replace them with id, name and weight, and then Size is appended. Answer is no table, so the
    // last call answers 0 and leaves the array as it is.
    text("Map"), array(0), number(4), call("GetTreeNames");
    text("Items"), array(0), number(4), call("GetTableColumnNames");
    text("Map"), array(0), number(4), call("GetValueNames");
    text("Answer"), array(0), number(4), call("GetTableColumnNames");
    // Saved before x.txt is added, so the state holds the two ids and no added files.
    array(1), call("SaveState");
    text("Answer"), number(-1), number(0), call("GetInt");
    text(f.dir.Internal("x.txt")), call("AddMainBinaryFile");
    text("Answer"), number(-1), number(0), call("GetInt");
    call("ReloadMainEXFile");
    array(1), call("LoadState");
    // Both arrays outlive main's end on the stack.
    for (const int32_t slot : {0, 1}) array(slot), body += "    Duplicate 1\n    PageInc\n";
    const std::string source = "global array<string> names\nglobal array<int> state\n" + std::string(kLibrary) +
                               "function int main()\n" + body + "    Push 0\n    Return\nend\n";
    // The library is served before the code file binds it.
    ASSERT_TRUE(mainexfile::CreateMainEXFile());
    f.Start(source);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // Set before the load, because the main file's name is made from it: code.ain leads to
    // codeEX.ex.
    f.services.ini.codeName = "code.ain";
    ASSERT_TRUE(mainexfile::LoadMainEXFile(&f.system));
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{"main函数の処理が終わりました"});
    std::vector<int32_t> stack = f.Stack();
    // There are 15 results and the two arrays. The state array was pushed last, so it is on top
    // and comes off first.
    ASSERT_EQ(stack.size(), 17u);
    const int32_t statePage = stack.back();
    stack.pop_back();
    const int32_t namesPage = stack.back();
    stack.pop_back();
    // Ids 2, 3, 4; 42 by id 4, the default by the released id 2; three name
    // lists and no column names of a value; saved; 5 from the main file,
    // then 43 from the file added in front of it; reloaded and restored.
    EXPECT_EQ(stack, (std::vector<int32_t>{2, 3, 4, 42, -1, 1, 1, 1, 0, 1, 5, 1, 43, 1, 1}));

    vant3vm::CPageTable& table = f.Vm().GetPageTable();
    // Column names replace the array's elements; name lists append.
    std::vector<std::string> texts;
    vant3vm::CArrayPage* list = table.GetArrayPage(namesPage);
    ASSERT_NE(list, nullptr);
    for (int32_t i = 0; i < list->GetCount(); ++i) texts.push_back(list->GetString(i)->GetString());
    EXPECT_EQ(texts, (std::vector<std::string>{"id", "name", "weight", "Size"}));

    vant3vm::CArrayPage* saved = table.GetArrayPage(statePage);
    ASSERT_NE(saved, nullptr);
    std::vector<int32_t> words;
    for (int32_t i = 0; i < saved->GetCount(); ++i) words.push_back(*saved->GetIntPointer(i));
    EXPECT_EQ(words, StateWords({{}, {}, {{3, data}, {4, data}}}));
    // Gives back the references that the script took with PageInc at the end of main.
    table.Release(namesPage);
    table.Release(statePage);
    // This test has no fixture to take down the module's global state, so it does that itself.
    mainexfile::DestroyMainEXFile();
}

}  // namespace
