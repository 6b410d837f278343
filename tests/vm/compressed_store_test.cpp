#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/compression.h"
#include "foundation/format.h"
#include "foundation/imemory.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/size_limits.h"
#include "support/fake_main_system.h"
#include "support/temp_dir.h"
#include "vm/compressed_store.h"

namespace {

using namespace vant3vm;

// A store of named byte vectors in memory, so that images can be looked at
// and damaged byte by byte.
class CMapStore final : public common::SuicideRefCounter<ISaveData> {
public:
    std::map<std::string, std::vector<uint8_t>> files;

    bool Write(const std::string& name, const std::vector<uint8_t>& bytes) override {
        files[name] = bytes;
        return true;
    }
    bool Read(const std::string& name, std::vector<uint8_t>& bytes) override {
        const auto found = files.find(name);
        if (found == files.end()) return false;
        bytes = found->second;
        return true;
    }
    bool Exists(const std::string& name) override { return files.count(name) != 0; }
    bool Delete(const std::string& name) override {
        files.erase(name);
        return true;
    }
};

struct SStoreFixture {
    CMapStore* map = new CMapStore();
    CCompressedStore store{common::CInterfacePtr<ISaveData>(map)};

    SStoreFixture() { EXPECT_TRUE(store.Init()); }
};

std::vector<uint8_t> Header(uint8_t v1, uint8_t v2, uint32_t size) {
    return {0x47, 0x44, v1, v2, uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
}

TEST(CompressedStore, ImagesRoundTripBehindTheirHeader) {
    SStoreFixture f;
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(f.store.Write("a", data));
    const std::vector<uint8_t>& image = f.map->files["a"];
    ASSERT_GT(image.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 8), Header(1, 1, 5000));
    std::vector<uint8_t> back;
    ASSERT_TRUE(f.store.Read("a", back));
    EXPECT_EQ(back, data);

    ASSERT_TRUE(f.store.Write("empty", nullptr, 0));
    ASSERT_TRUE(f.store.Read("empty", back));
    EXPECT_TRUE(back.empty());
    EXPECT_FALSE(f.store.Read("missing", back));
}

TEST(CompressedStore, DamagedImagesAreRefused) {
    SStoreFixture f;
    const std::vector<uint8_t> data(100, 'x');
    ASSERT_TRUE(f.store.Write("good", data));
    const std::vector<uint8_t> good = f.map->files["good"];
    const std::vector<uint8_t> stream(good.begin() + 8, good.end());
    auto image = [&](std::vector<uint8_t> header, const std::vector<uint8_t>& body) {
        header.insert(header.end(), body.begin(), body.end());
        return header;
    };
    struct SCase {
        const char* name;
        std::vector<uint8_t> file;
    };
    const SCase cases[] = {
        {"version bytes 1 and 2", image(Header(1, 2, 100), stream)},
        {"version bytes 2 and 1", image(Header(2, 1, 100), stream)},
        {"another tag", image({0x47, 0x45, 1, 1, 100, 0, 0, 0}, stream)},
        {"seven bytes", std::vector<uint8_t>(good.begin(), good.begin() + 7)},
        {"a size beyond the stream", image(Header(1, 1, 101), stream)},
        {"a size short of the stream", image(Header(1, 1, 99), stream)},
        {"a size no stream can reach", image(Header(1, 1, 0x7FFFFFFF), stream)},
        {"a size above the cap", image(Header(1, 1, CCompressedStore::kMaxUnpackedSize + 1),
                                       std::vector<uint8_t>(1 << 20, 0))},
        {"a cut stream", image(Header(1, 1, 100), std::vector<uint8_t>(stream.begin(), stream.end() - 3))},
        {"no stream, size 0", Header(1, 1, 0)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        f.map->files["bad"] = c.file;
        std::vector<uint8_t> back = {1};
        EXPECT_FALSE(f.store.Read("bad", back));
        EXPECT_TRUE(back.empty());
    }
}

// Log lines land in a fake output log for the test's life.
struct SStoreLog {
    testsupport::CFakeMainSystem system;
    testsupport::CFakeOutputLog log;
    SStoreLog() {
        system.Register(kIID_IOutputLog, static_cast<IOutputLog*>(&log));
        mainsystem::SetMainSystem(&system);
    }
    ~SStoreLog() {
        ResetOutputLog();
        mainsystem::SetMainSystem(nullptr);
    }
    std::vector<std::string> Take() {
        std::vector<std::string> lines;
        for (const std::string& text : log.texts) lines.push_back(text.substr(0, text.find_last_not_of('\n') + 1));
        log.texts.clear();
        return lines;
    }
};

std::vector<uint8_t> PackZeros(size_t size, unsigned kind) {
    const std::vector<uint8_t> zeros(size, 0);
    const common::CInterfacePtr<ICompressor> compressor = quibb::CreateZlibCompressor(kind);
    const common::CInterfacePtr<IMemory> packed(compressor->Compress(zeros.data(), static_cast<int>(size)));
    const uint8_t* bytes = packed->GetBuffer();
    return std::vector<uint8_t>(bytes, bytes + packed->GetSize());
}

// An image unpacks to at most 256 times its stream as stored, and to 1 MiB
// whatever its size: a stream of zeros, padded after its end to the stored
// size, at the bound and one byte short of it; past it a line names the file.
TEST(CompressedStore, AnImageUnpacksToAtMostItsStreamsShare) {
    constexpr size_t kMiB = size_t(1) << 20;
    struct SCase {
        const char* name;
        size_t unpacked;
        unsigned kind;  // of the compressor
        size_t stored;  // 0: the stream as it is
        bool loads;
    };
    const SCase cases[] = {
        {"4 MiB from a sixteen-KiB stream", 4 * kMiB, 2, 16384, true},
        {"4 MiB from a byte less", 4 * kMiB, 2, 16383, false},
        {"16 MiB at the bound", 16 * kMiB, 2, 65536, true},
        {"16 MiB a byte short", 16 * kMiB, 2, 65535, false},
        {"1 MiB from a tight stream", kMiB, 2, 0, true},
        {"1 MiB and a byte from a tight stream", kMiB + 1, 2, 0, false},
    };
    SStoreLog log;
    SStoreFixture f;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image = Header(1, 1, static_cast<uint32_t>(c.unpacked));
        std::vector<uint8_t> stream = PackZeros(c.unpacked, c.kind);
        ASSERT_LE(stream.size(), c.stored == 0 ? stream.size() : c.stored);
        if (c.stored != 0) stream.resize(c.stored, 0);
        image.insert(image.end(), stream.begin(), stream.end());
        f.map->files["save.asd"] = image;
        std::vector<uint8_t> back;
        EXPECT_EQ(f.store.Read("save.asd", back), c.loads);
        if (c.loads) {
            EXPECT_EQ(back, std::vector<uint8_t>(c.unpacked, 0));
            EXPECT_TRUE(log.Take().empty());
            continue;
        }
        EXPECT_TRUE(back.empty());
        const uint64_t limit = CCompressedStore::UnpackedLimit(stream.size());
        EXPECT_LT(limit, c.unpacked);
        EXPECT_EQ(log.Take(), std::vector<std::string>{common::Format(
                                  messages::Text(messages::Id::StoreImageTooLarge), std::string("save.asd"),
                                  int32_t(c.unpacked >> 10), int32_t(limit >> 10))});
    }
}

// Zeros pack the tightest a save can: what the store writes of them, up to
// 64 MiB, reads back within the bound. More than the largest image a reader
// takes is refused before anything is packed, and the old save stays.
TEST(CompressedStore, TheTightestImagesTheWriterMakesReadBack) {
    SStoreLog log;
    SStoreFixture f;
    for (const size_t size : {(size_t(1) << 20) + 1, size_t(16) << 20, size_t(64) << 20}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> zeros(size, 0);
        ASSERT_TRUE(f.store.Write("save.asd", zeros));
        std::vector<uint8_t> back;
        ASSERT_TRUE(f.store.Read("save.asd", back));
        EXPECT_EQ(back, zeros);
    }
    EXPECT_TRUE(log.Take().empty());

    const std::vector<uint8_t> kept = f.map->files["save.asd"];
    const uint8_t small[4] = {1, 2, 3, 4};
    // The size alone refuses it: the bytes behind the first four are never read.
    EXPECT_FALSE(f.store.Write("save.asd", small, size_t(CCompressedStore::kMaxUnpackedSize) + 1));
    EXPECT_EQ(f.map->files["save.asd"], kept);
}

// A reader that builds more than the bytes it unpacks says what loading
// makes: the stream is padded just so far that its limit covers it (below
// the floor of any save, not at all), and a figure past what any reader
// takes is refused before anything is written.
TEST(CompressedStore, AStreamIsPaddedForWhatLoadingItMakes) {
    SStoreFixture f;
    const std::vector<uint8_t> bytes(4096, 7);
    const uint64_t floor = common::kLoadCostFloor;
    for (const uint64_t cost : {uint64_t(0), floor, floor + 1, uint64_t(600) << 20}) {
        SCOPED_TRACE(cost);
        ASSERT_TRUE(f.store.Write("save.asd", bytes, cost));
        std::vector<uint8_t> back;
        uint64_t packed = 0;
        ASSERT_TRUE(f.store.Read("save.asd", back, &packed));
        EXPECT_EQ(back, bytes);
        EXPECT_GE(CCompressedStore::LoadCostLimit(packed), cost);
        if (cost > floor) {
            EXPECT_LT(CCompressedStore::LoadCostLimit(packed - 1), cost);
        } else {
            EXPECT_LT(packed, 4096u);
        }
    }
    const std::vector<uint8_t> kept = f.map->files["save.asd"];
    EXPECT_FALSE(f.store.Write("save.asd", bytes, CCompressedStore::kMaxLoadCost + 1));
    EXPECT_EQ(f.map->files["save.asd"], kept);
}

TEST(CompressedStore, OtherVersionBytesAreTheRecordsOwn) {
    CMapStore* map = new CMapStore();
    CCompressedStore store(common::CInterfacePtr<ISaveData>(map), 3, 4);
    ASSERT_TRUE(store.Init());
    ASSERT_TRUE(store.Write("v", std::vector<uint8_t>{9}));
    EXPECT_EQ(map->files["v"][2], 3);
    EXPECT_EQ(map->files["v"][3], 4);
    std::vector<uint8_t> back;
    EXPECT_TRUE(store.Read("v", back));
    map->files["v"][3] = 1;
    EXPECT_FALSE(store.Read("v", back));
}

TEST(CompressedStore, WithoutInitNothingIsWrittenOrRead) {
    CMapStore* map = new CMapStore();
    CCompressedStore store{common::CInterfacePtr<ISaveData>(map)};
    EXPECT_FALSE(store.Write("a", std::vector<uint8_t>{1}));
    EXPECT_TRUE(map->files.empty());
    std::vector<uint8_t> back;
    EXPECT_FALSE(store.Read("a", back));
}

// What a store over the player's saves does with a file whose load failed:
// here it is moved aside in the map, and the test says whether it can be.
struct SKeepAside {
    static inline CMapStore* map = nullptr;
    static inline bool works = true;
    static inline std::vector<std::string> asked;
    static bool Move(const std::string& name) {
        asked.push_back(name);
        if (!works) return false;
        map->files[name + ".broken"] = map->files[name];
        map->files.erase(name);
        return true;
    }
};

// A file whose load failed is never replaced by what the game went on with:
// its next write keeps it aside first, and is refused while it cannot be.
// Nothing changes for a file that loaded or was never there, or in a store
// that keeps nothing aside (the debug folder's).
TEST(CompressedStore, AFileWhoseLoadFailedIsKeptAsideAtItsNextWrite) {
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    const std::vector<uint8_t> fresh = {'n', 'e', 'w'};
    const struct {
        const char* what;
        bool there;                // "a" holds old before
        const char* failed;        // the name whose load failed, if any
        bool keeps;                // the store keeps files aside
        bool works;                // keeping aside works
        bool written;
        std::vector<std::string> asked;
        std::vector<std::string> files;
    } cases[] = {
        {"its load failed", true, "a", true, true, true, {"a"}, {"a", "a.broken"}},
        {"it cannot be kept aside", true, "a", true, false, false, {"a"}, {"a"}},
        {"no file was there", false, "a", true, true, true, {}, {"a"}},
        {"it never failed", true, nullptr, true, true, true, {}, {"a"}},
        {"another file's load failed", true, "b", true, true, true, {}, {"a", "b"}},
        {"a store that keeps nothing aside", true, "a", false, true, true, {}, {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SStoreLog logged;
        SStoreFixture f;
        SKeepAside::map = f.map;
        SKeepAside::works = c.works;
        SKeepAside::asked.clear();
        if (c.keeps) f.store.SetKeepAside(&SKeepAside::Move);
        if (c.there) f.map->files["a"] = old;
        f.map->files["b"] = old;
        if (c.failed) f.store.NoteFailedLoad(c.failed);
        if (std::string(c.failed ? c.failed : "") != "b") f.map->files.erase("b");
        EXPECT_EQ(f.store.Write("a", fresh), c.written);
        EXPECT_EQ(SKeepAside::asked, c.asked);
        std::vector<std::string> names;
        for (const auto& [name, bytes] : f.map->files) names.push_back(name);
        EXPECT_EQ(names, c.files);
        if (c.written) {
            std::vector<uint8_t> back;
            EXPECT_TRUE(f.store.Read("a", back));
            EXPECT_EQ(back, fresh);
            if (!c.asked.empty()) EXPECT_EQ(f.map->files["a.broken"], old);
            // What it keeps aside is the file that failed, once.
            EXPECT_TRUE(f.store.Write("a", old));
            EXPECT_EQ(SKeepAside::asked, c.asked);
            EXPECT_EQ(logged.Take(), std::vector<std::string>{});
        } else {
            EXPECT_EQ(f.map->files["a"], old);
            EXPECT_EQ(logged.Take(), std::vector<std::string>{
                                         "a: its load failed and it could not be kept aside; it is not written over"});
        }
    }
}

TEST(Serializer, FilesLiveInTheDebugSerializeFolder) {
    testsupport::CTempDir dir;
    const std::string old = mainsystem::GetGameFolder();
    mainsystem::SetGameFolder(dir.InternalPath());
    {
        common::CInterfacePtr<ISaveData> serializer(new CSerializer());
        EXPECT_TRUE(serializer->Delete("never"));
        EXPECT_FALSE(serializer->Exists("sub"));
        ASSERT_TRUE(serializer->Write("sub\\file.dat", {1, 2, 3}));
        EXPECT_EQ(dir.ReadFile("DebugData/01_First/Serialize/sub/file.dat"), std::string("\1\2\3"));
        EXPECT_TRUE(serializer->Exists("sub\\file.dat"));
        // A folder is not a file.
        EXPECT_FALSE(serializer->Exists("sub"));
        std::vector<uint8_t> back;
        ASSERT_TRUE(serializer->Read("sub\\file.dat", back));
        EXPECT_EQ(back, (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_TRUE(serializer->Delete("sub\\file.dat"));
        EXPECT_FALSE(dir.Exists("DebugData/01_First/Serialize/sub/file.dat"));

        // Through a compressed store, as the machine's debug store is.
        CCompressedStore store(serializer);
        ASSERT_TRUE(store.Init());
        ASSERT_TRUE(store.Write("s.dat", std::vector<uint8_t>{4, 5}));
        ASSERT_TRUE(store.Read("s.dat", back));
        EXPECT_EQ(back, (std::vector<uint8_t>{4, 5}));
        EXPECT_EQ(dir.ReadFile("DebugData/01_First/Serialize/s.dat").substr(0, 2), "GD");
    }
    mainsystem::SetGameFolder(old);
}

// A write that cannot finish (here the disk is "full" past 16 bytes) leaves
// the old save whole and no stray file beside it.
TEST(Serializer, AFailedWriteLeavesTheOldFileWhole) {
    testsupport::CTempDir dir;
    const std::string old = mainsystem::GetGameFolder();
    mainsystem::SetGameFolder(dir.InternalPath());
    {
        common::CInterfacePtr<ISaveData> serializer(new CSerializer());
        ASSERT_TRUE(serializer->Write("s.dat", {1, 2, 3}));
        {
            testsupport::CFileSizeLimit limit(16);
            EXPECT_FALSE(serializer->Write("s.dat", std::vector<uint8_t>(1000, 7)));
        }
        EXPECT_EQ(dir.ReadFile("DebugData/01_First/Serialize/s.dat"), std::string("\1\2\3"));
        EXPECT_EQ(dir.Names("DebugData/01_First/Serialize"), std::vector<std::string>{"s.dat"});
    }
    mainsystem::SetGameFolder(old);
}

}  // namespace
