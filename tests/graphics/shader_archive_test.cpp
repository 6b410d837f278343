// The shader archive read from memory and from a file, with the broken
// archives our writer makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/format.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/size_limits.h"
#include "graphics/shader_archive.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "tools/slk/slk_writer.h"

namespace {

using graphengine::CShaderArchive;
using slktools::SSLKEntrySpec;
using slktools::SSLKWriterOptions;
using Bytes = std::vector<uint8_t>;

// The characters alone, without a closing 0, so a blob compares equal only at the same length.
Bytes Blob(const std::string& text) { return {text.begin(), text.end()}; }

// With pack set, the writer stores the blob packed; otherwise the bytes go in as they are. Tests
// that need a broken entry change the override fields of the result.
SSLKEntrySpec Entry(uint32_t id, const std::string& text, bool pack = false) {
    SSLKEntrySpec entry;
    entry.id = id;
    entry.blob = Blob(text);
    entry.pack = pack;
    return entry;
}

// Points the game folder at a temporary directory, so that the bare name shaders.slk leads to the
// file a test has just written there.
class ShaderArchive : public ::testing::Test {
protected:
    void SetUp() override {
        // The game folder is a setting of the whole process. It is kept here and put back in
        // TearDown, so that later tests do not look in this directory.
        m_oldGameFolder = mainsystem::GetGameFolder();
        mainsystem::SetGameFolder(dir.InternalPath());
    }
    void TearDown() override { mainsystem::SetGameFolder(m_oldGameFolder); }

    // Loads the archive both ways; the two must agree on the load.
    bool LoadBoth(const Bytes& bytes, CShaderArchive& memory, CShaderArchive& file) {
        // The file gets the same bytes as the memory load, so any difference between the two
        // results comes from the reading and not from the data.
        dir.WriteFile("shaders.slk", std::string(bytes.begin(), bytes.end()));
        const bool fromMemory = memory.LoadFromMemory(bytes);
        const bool fromFile = file.LoadFromFile("shaders.slk");
        EXPECT_EQ(fromMemory, fromFile);
        // True only when both loaded. The EXPECT above has already reported a disagreement by
        // then.
        return fromMemory && fromFile;
    }

    // A member, so it outlives TearDown: the old game folder is set again before the directory
    // object is destroyed.
    testsupport::CTempDir dir;

private:
    std::string m_oldGameFolder;
};

TEST_F(ShaderArchive, PlainAndPackedBlobsComeBackFromMemoryAndFile) {
    // A long run of one letter packs to far fewer bytes, so the stored and unpacked sizes differ
    // clearly and cannot be mixed up unseen.
    const std::string big(5000, 'x');
    // The ids are neither in order nor close together, and 0xFFFFFFFF shows that the largest id is
    // an ordinary one and not an end mark.
    const Bytes bytes = slktools::BuildSLK({Entry(0x200, "vertex"), Entry(7, big, true), Entry(0xFFFFFFFF, "last")});
    CShaderArchive memory, file;
    ASSERT_TRUE(LoadBoth(bytes, memory, file));
    for (CShaderArchive* archive : {&memory, &file}) {
        Bytes out;
        ASSERT_TRUE(archive->Find(0x200, out));
        EXPECT_EQ(out, Blob("vertex"));
        ASSERT_TRUE(archive->Find(7, out));
        EXPECT_EQ(out, Blob(big));
        ASSERT_TRUE(archive->Find(0xFFFFFFFF, out));
        EXPECT_EQ(out, Blob("last"));
        EXPECT_FALSE(archive->Find(8, out));
    }
}

TEST_F(ShaderArchive, HeadersDecideTheLoad) {
    struct SCase {
        const char* name;
        SSLKWriterOptions options;
        std::vector<SSLKEntrySpec> entries;
        // The load's return value. It is kept apart from loaded because a table size of 0 or less
        // is accepted and still leaves the archive without entries.
        bool loads;
        bool loaded;  // holds entries afterwards
    };
    // Starts from the writer's defaults and lets each case change one field, so a case differs
    // from a good archive in that field only.
    auto options = [](auto change) {
        SSLKWriterOptions o;
        change(o);
        return o;
    };
    // A count of 0 loads and counts as loaded. A count larger than the table, 3 for two entries,
    // fails the whole load, while 0x80000001 for one entry loads. The tag strings that hold a 0
    // are given their length, since a plain literal would end at it.
    const std::vector<SCase> cases = {
        {"count 0", {}, {}, true, true},
        {"version 1", options([](auto& o) { o.version = 1; }), {Entry(1, "a")}, false, false},
        {"tag SLJ", options([](auto& o) { o.tag = std::string("SLJ\0", 4); }), {Entry(1, "a")}, false, false},
        {"tag without its 0", options([](auto& o) { o.tag = "SLKX"; }), {Entry(1, "a")}, false, false},
        {"table size 0", options([](auto& o) { o.tableSizeOverride = 0; }), {Entry(1, "a")}, true, false},
        {"negative table size", options([](auto& o) { o.tableSizeOverride = -4; }), {Entry(1, "a")}, true, false},
        {"count 3 with two entries", options([](auto& o) { o.countOverride = 3; }), {Entry(1, "a"), Entry(2, "b")},
         false, false},
        {"count with bit 31", options([](auto& o) { o.countOverride = 0x80000001u; }), {Entry(1, "a")}, true, true},
        {"cut inside the header", options([](auto& o) { o.truncateTo = 10; }), {Entry(1, "a")}, false, false},
        {"cut inside the table", options([](auto& o) { o.truncateTo = 30; }), {Entry(1, "a")}, false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CShaderArchive memory, file;
        dir.WriteFile("shaders.slk", "");
        const Bytes bytes = slktools::BuildSLK(c.entries, c.options);
        dir.WriteFile("shaders.slk", std::string(bytes.begin(), bytes.end()));
        EXPECT_EQ(memory.LoadFromMemory(bytes), c.loads);
        EXPECT_EQ(memory.IsLoaded(), c.loaded);
        EXPECT_EQ(file.LoadFromFile("shaders.slk"), c.loads);
        EXPECT_EQ(file.IsLoaded(), c.loaded);
        Bytes out;
        // Id 1 is found in none of the cases, not even where the load succeeds.
        EXPECT_FALSE(memory.Find(1, out));
        EXPECT_FALSE(file.Find(1, out));
    }
}

TEST_F(ShaderArchive, BrokenEntriesFailOnlyThemselves) {
    std::vector<SSLKEntrySpec> entries;
    // Ids from 10 up are packed and lower ones are plain. The change runs last, so it has the
    // final word over every field, the pack flag included.
    auto add = [&entries](uint32_t id, auto change) {
        SSLKEntrySpec entry = Entry(id, "blob of " + std::to_string(id), id >= 10);
        change(entry);
        entries.push_back(entry);
    };
    add(1, [](auto&) {});                                               // good, plain
    add(2, [](auto& e) { e.packingOverride = 2; });                     // unknown packing
    add(3, [](auto& e) { e.storedSizeOverride = 0; });                  // nothing stored
    add(4, [](auto& e) { e.offsetOverride = 0x7FFFFFF0; });             // offset + size beyond 32 bits' reach
    add(5, [](auto& e) { e.storedSizeOverride = 0x7FFFFFFF; });         // size beyond the end
    add(6, [](auto& e) { e.offsetOverride = -8; });                     // negative offset
    add(7, [](auto& e) { e.storedSizeOverride = -1; });                 // negative size
    add(10, [](auto&) {});                                              // good, packed
    add(11, [](auto& e) { e.unpackedSizeOverride = 0; });               // packed to nothing
    add(12, [](auto& e) { e.unpackedSizeOverride = 0x7FFFFFFF; });      // beyond the cap
    // With pack off the plain text is stored, while the entry still claims to be packed, so the
    // unpacking itself has to fail.
    add(13, [](auto& e) { e.packingOverride = 1; e.pack = false; });    // not a zlib stream
    CShaderArchive memory, file;
    // The load accepts the archive with all its broken entries. They are judged one at a time in
    // Find, which is why the good ones among them can still be read.
    ASSERT_TRUE(LoadBoth(slktools::BuildSLK(entries), memory, file));
    for (CShaderArchive* archive : {&memory, &file}) {
        for (uint32_t id : {1u, 10u}) {
            Bytes out;
            EXPECT_TRUE(archive->Find(id, out)) << id;
            EXPECT_EQ(out, Blob("blob of " + std::to_string(id)));
        }
        for (uint32_t id : {2u, 3u, 4u, 5u, 6u, 7u, 11u, 12u, 13u}) {
            Bytes out;
            EXPECT_FALSE(archive->Find(id, out)) << id;
        }
    }
}

// A blob is kept by every shader made from it, and all the entries of an
// archive may name one packed blob: a blob larger than any compiled shader
// is refused before it is read, stored or unpacked, told once an id.
TEST_F(ShaderArchive, ABlobPastItsBoundIsRefusedBeforeItIsReadAndToldOnce) {
    const int64_t most = CShaderArchive::kMaxUnpackedSize;
    // Exactly at the bound and one byte past it, so that a comparison off by one fails one side or
    // the other.
    const std::string atTheBound(static_cast<size_t>(most), 'x');
    const std::string past(static_cast<size_t>(most) + 1, 'x');
    // The packed entry 4 is small in the archive, since it repeats a single letter, so its
    // unpacked size is what has to be held against the bound.
    const Bytes bytes = slktools::BuildSLK(
        {Entry(1, atTheBound), Entry(2, past), Entry(3, atTheBound, true), Entry(4, past, true)});
    CShaderArchive memory, file;
    ASSERT_TRUE(LoadBoth(bytes, memory, file));
    for (CShaderArchive* archive : {&memory, &file}) {
        // A new capture for each archive, so the messages of the memory archive do not run into
        // those of the file archive.
        testsupport::CLogCapture log;
        std::string expected;
        // The second round asks for the same ids again: the refusals stay, but no message may be
        // added.
        for (int round = 0; round < 2; ++round) {
            for (uint32_t id : {1u, 3u}) {
                Bytes out;
                EXPECT_TRUE(archive->Find(id, out)) << id;
                EXPECT_EQ(out.size(), atTheBound.size());
            }
            for (uint32_t id : {2u, 4u}) {
                Bytes out;
                EXPECT_FALSE(archive->Find(id, out)) << id;
                EXPECT_TRUE(out.empty());
                // Grows only in the first round and in the order of the Find calls, id 2 before id
                // 4. An archive from memory has no file name and is told as built in.
                if (round == 0)
                    expected += common::Format(messages::Text(messages::Id::GraphShaderBlobTooLarge),
                                               archive == &file ? "shaders.slk" : "(built in)", id,
                                               common::KiBForLog(uint64_t(most) + 1), common::KiBForLog(uint64_t(most))) +
                                "\n";
            }
        }
        // Compares the whole log, so an extra message, such as one for the blobs at the bound,
        // fails as well.
        EXPECT_EQ(log.All(), expected);
    }
}

TEST_F(ShaderArchive, TheLaterOfTwoEqualIdsWinsAndReloadingStartsAfresh) {
    CShaderArchive memory, file;
    // The two entries differ in packing too, so the later one has to replace the whole record:
    // with the first one's packing its bytes could not be read back as text.
    ASSERT_TRUE(LoadBoth(slktools::BuildSLK({Entry(7, "first"), Entry(7, "second", true)}), memory, file));
    for (CShaderArchive* archive : {&memory, &file}) {
        Bytes out;
        ASSERT_TRUE(archive->Find(7, out));
        EXPECT_EQ(out, Blob("second"));
        // Counts the distinct ids, not the rows in the table.
        EXPECT_EQ(archive->EntryCount(), 1u);
    }
    // A second load replaces what was there and does not add to it, so id 7 is gone.
    ASSERT_TRUE(memory.LoadFromMemory(slktools::BuildSLK({Entry(8, "other")})));
    Bytes out;
    EXPECT_FALSE(memory.Find(7, out));
    EXPECT_TRUE(memory.Find(8, out));
    // No bytes at all count as a successful load of nothing, unlike an archive cut inside its
    // header. The entries from the load before are dropped.
    EXPECT_TRUE(memory.LoadFromMemory({}));
    EXPECT_FALSE(memory.IsLoaded());
    EXPECT_FALSE(memory.Find(8, out));
}

TEST_F(ShaderArchive, AFileArchiveReadsTheFileAtEachFind) {
    CShaderArchive file;
    dir.WriteFile("shaders.slk", "");
    const Bytes bytes = slktools::BuildSLK({Entry(1, "one")});
    dir.WriteFile("shaders.slk", std::string(bytes.begin(), bytes.end()));
    // Loading and finding are apart for a file archive: this load succeeds on the full file, and
    // Find goes back to whatever the file holds by then.
    ASSERT_TRUE(file.LoadFromFile("shaders.slk"));
    // Cut short after loading: the blob is gone, and nothing is read past the end.
    dir.WriteFile("shaders.slk", std::string(bytes.begin(), bytes.end() - 2));
    Bytes out;
    EXPECT_FALSE(file.Find(1, out));
    // A file that does not exist is a failed load, whereas empty bytes in memory are not.
    EXPECT_FALSE(file.LoadFromFile("missing.slk"));
}

}  // namespace
