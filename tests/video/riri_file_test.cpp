// The movie file reader: header, seek index, optional thumbnail, sound
// image, picture chunks and the recovery after a seek, on files from the
// test encoder's container writer (broken ones included).
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/logline.h"
#include "support/fake_main_system.h"
#include "support/notice_capture.h"
#include "support/temp_dir.h"
#include "tools/riri/riri_encoder.h"
#include "video/riri_decoder.h"
#include "video/riri_player.h"

namespace {

using riritools::SRiriMovie;

// Flat 16 x 16 I picture data at a time.
std::vector<uint8_t> RiriFileFlatPicture(uint32_t time, char type = 'I') {
    riritools::CRiriBitWriter w;
    w.PutTimeStamp(time);
    if (type == 'I') w.PutBits("0 100 00 100 00 100 00 100 00 00 00 00 00");
    if (type == 'P') w.PutBits("0000 0000 110 0 0 0");
    if (type == 'B') w.PutBits("0000 0000 01 0 0 0 0 0");
    return w.Bytes();
}

class RiriFileTest : public ::testing::Test {
protected:
    RiriFileTest() { m_capture.System().Register(kIID_IOutputLog, &m_log); }
    ~RiriFileTest() override { ResetOutputLog(); }

    std::string Write(const std::vector<uint8_t>& bytes, const char* name = "movie.riri") {
        m_dir.WriteFile(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return m_dir.Internal(name);
    }
    std::string Log() const {
        std::string all;
        for (const auto& t : m_log.texts) all += t;
        return all;
    }

    testsupport::CTempDir m_dir;
    testsupport::CNoticeCapture m_capture;
    testsupport::CFakeOutputLog m_log;
};

SRiriMovie RiriFileMovie(const std::string& types) {
    SRiriMovie movie;
    movie.width = 16;
    movie.height = 16;
    movie.duration = uint32_t(types.size()) * 10;
    for (size_t i = 0; i < types.size(); ++i)
        movie.chunks.push_back({types[i], RiriFileFlatPicture(uint32_t(i) * 10, types[i])});
    return movie;
}

TEST_F(RiriFileTest, OpensWithAndWithoutThumbnailAndReadsThePicturesInOrder) {
    for (bool thumbnail : {false, true}) {
        SRiriMovie movie = RiriFileMovie("IPB");
        movie.version = thumbnail ? 3 : 5;
        movie.hasThumbnail = thumbnail;
        movie.thumbnail = {1, 2, 3, 4, 5};
        movie.sound = {'R', 'I', 'F', 'F', 9, 9};
        movie.duration = 1234;
        riri::CRiriDecoder decoder;
        ASSERT_TRUE(decoder.Open(Write(riritools::WriteRiriMovie(movie)))) << thumbnail;
        EXPECT_EQ(decoder.Width(), 16);
        EXPECT_EQ(decoder.Height(), 16);
        EXPECT_EQ(decoder.Duration(), 1234u);
        EXPECT_EQ(decoder.SoundImage(), movie.sound);
        EXPECT_EQ(decoder.Header().intraMatrix[1], movie.intraMatrix[1]);
        riri::SFrameSlot slot[3];
        std::vector<uint32_t> times;
        for (auto& s : slot) {
            uint32_t time = 99;
            ASSERT_TRUE(decoder.ReadPicture(s, time));
            times.push_back(time);
        }
        EXPECT_EQ(times, (std::vector<uint32_t>{0, 10, 20}));
        riri::SFrameSlot extra;
        uint32_t time = 0;
        EXPECT_FALSE(decoder.ReadPicture(extra, time));  // end of the file
    }
}

TEST_F(RiriFileTest, EmptySoundChunkIsASilentMovie) {
    riri::CRiriDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write(riritools::WriteRiriMovie(RiriFileMovie("I")))));
    EXPECT_TRUE(decoder.SoundImage().empty());
}

TEST_F(RiriFileTest, VersionFourIsRefusedWithItsNumberInTheLog) {
    SRiriMovie movie = RiriFileMovie("I");
    movie.version = 4;
    riri::CRiriDecoder decoder;
    EXPECT_FALSE(decoder.Open(Write(riritools::WriteRiriMovie(movie))));
    EXPECT_NE(Log().find("version=4"), std::string::npos) << Log();
    EXPECT_NE(Log().find(testsupport::Cp("以外の文件はサポートしていません")), std::string::npos);
}

// A movie's picture is bounded by its pixels as well as its sides, and the
// player keeps as many frame slots as its budget holds: at every size that
// opens, the slots and the movie sprite's two frame surfaces stay within
// what a hostile file may cost.
TEST_F(RiriFileTest, PicturesPastThePixelLimitAreRefusedNamingTheFileAndTheSlotsFitTheBudget) {
    const struct {
        int32_t width, height;
        bool opens;
        int32_t slots;
    } cases[] = {
        {16, 16, true, riri::kRiriFrameSlots},    {1280, 720, true, riri::kRiriFrameSlots},
        {1920, 1080, true, 18},                   {2048, 2048, true, 9},
        {4096, 1024, true, 9},                    {2048, 2049, false, 0},
        {4096, 1025, false, 0},                   {4097, 1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        m_log.texts.clear();
        SRiriMovie movie = RiriFileMovie("I");
        movie.width = c.width;
        movie.height = c.height;
        const std::string path = Write(riritools::WriteRiriMovie(movie));
        riri::CRiriDecoder decoder;
        EXPECT_EQ(decoder.Open(path), c.opens);
        if (!c.opens) {
            EXPECT_EQ(Log(), testsupport::Cp("動画【" + path + "】の画像が大きすぎるため（" + std::to_string(c.width) +
                                             " x " + std::to_string(c.height) + "、上限 4194304 画素）、再生しません\n"));
            continue;
        }
        const int32_t slots = riri::RiriFrameSlotCount(c.width, c.height);
        EXPECT_EQ(slots, c.slots);
        riri::SFrameSlot slot;
        slot.Resize(c.width, c.height);
        const size_t planes = (slot.luma.size() + slot.cb.size() + slot.cr.size()) * sizeof(slot.luma[0]);
        const size_t surfaces = 2 * size_t(c.width) * size_t(c.height) * 4;
        // With the surfaces' textures as much again: about 190 MB at most.
        EXPECT_LE(size_t(slots) * planes + 2 * surfaces, size_t(190'000'000));
    }
}

// The offset of the first tag in a movie image.
size_t RiriFileTagAt(const std::vector<uint8_t>& bytes, const char* tag) {
    return size_t(std::search(bytes.begin(), bytes.end(), tag, tag + 4) - bytes.begin());
}

void RiriFilePut32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

TEST_F(RiriFileTest, BrokenFilesAreRefused) {
    using MovieKnob = void (*)(SRiriMovie&);
    using ByteKnob = void (*)(std::vector<uint8_t>&);
    struct {
        const char* what;
        MovieKnob movieKnob;
        ByteKnob byteKnob;
    } cases[] = {
        {"header shorter than its index", [](SRiriMovie& m) { m.headerLength = riri::kRiriHeaderFixedSize + 8 - 1; },
         nullptr},
        {"index count far past the header", [](SRiriMovie& m) { m.indexCount = 0x20000000; }, nullptr},
        {"header length past the file", [](SRiriMovie& m) { m.headerLength = 0x7FFFFFF0; }, nullptr},
        {"sound length past the file", nullptr,
         [](std::vector<uint8_t>& b) { RiriFilePut32(b, RiriFileTagAt(b, "SOND") + 4, 0x7FFFFFF0); }},
        {"no sound chunk", nullptr, [](std::vector<uint8_t>& b) { b[RiriFileTagAt(b, "SOND")] = 'X'; }},
        {"thumbnail running to the end", nullptr,
         [](std::vector<uint8_t>& b) {
             const size_t at = RiriFileTagAt(b, "TMNL");
             RiriFilePut32(b, at + 4, uint32_t(b.size() - at - 8));
         }},
        {"wrong magic", nullptr, [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"zero width", [](SRiriMovie& m) { m.width = 0; }, nullptr},
        {"width beyond the cap", [](SRiriMovie& m) { m.width = 65535; }, nullptr},
        {"cut inside the header", nullptr, [](std::vector<uint8_t>& b) { b.resize(100); }},
    };
    for (const auto& c : cases) {
        SRiriMovie movie = RiriFileMovie("I");
        movie.hasThumbnail = true;
        movie.thumbnail = {7, 7};
        if (c.movieKnob != nullptr) c.movieKnob(movie);
        std::vector<uint8_t> bytes = riritools::WriteRiriMovie(movie);
        if (c.byteKnob != nullptr) c.byteKnob(bytes);
        riri::CRiriDecoder decoder;
        EXPECT_FALSE(decoder.Open(Write(bytes))) << c.what;
    }
}

// A script sets its part's movie again at every frame while it is not
// playing: a file its bytes refused is read and told once, and asked again
// only once it changed.
TEST_F(RiriFileTest, APlayerReadsAndTellsARefusedFileOnceUntilItChanges) {
    using MovieKnob = void (*)(SRiriMovie&);
    const struct {
        const char* name;
        MovieKnob knob;
        bool told;
    } cases[] = {
        {"large.riri", [](SRiriMovie& m) { m.width = 4097; }, true},
        {"version.riri", [](SRiriMovie& m) { m.version = 4; }, true},
        {"header.riri", [](SRiriMovie& m) { m.headerLength = 0x7FFFFFF0; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SRiriMovie refused = RiriFileMovie("I");
        c.knob(refused);
        const std::string path = Write(riritools::WriteRiriMovie(refused), c.name);
        m_log.texts.clear();
        riri::CRiriPlayer player(nullptr);
        EXPECT_FALSE(player.Open(path, 0, 0));
        const std::string line = Log();
        EXPECT_EQ(line.empty(), !c.told);
        for (int ask = 0; ask < 3; ++ask) EXPECT_FALSE(player.Open(path, 0, 0));
        // Another player over the same file, as a part made afresh.
        EXPECT_FALSE(riri::CRiriPlayer(nullptr).Open(path, 0, 0));
        EXPECT_EQ(Log(), line);
        // Written again: read again, a good movie plays, a refused one is
        // told again.
        (void)Write(riritools::WriteRiriMovie(RiriFileMovie("II")), c.name);
        EXPECT_TRUE(player.Open(path, 0, 0));
        (void)Write(riritools::WriteRiriMovie(refused), c.name);
        EXPECT_FALSE(player.Open(path, 0, 0));
        EXPECT_EQ(Log(), line + line);
    }
}

TEST_F(RiriFileTest, PictureChunksPastTheFileOrWithOtherTagsEndReading) {
    SRiriMovie movie = RiriFileMovie("II");
    movie.chunkLengths = {-1, 0x7FFFFF00};
    riri::CRiriDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write(riritools::WriteRiriMovie(movie))));
    riri::SFrameSlot a, b;
    uint32_t time = 0;
    EXPECT_TRUE(decoder.ReadPicture(a, time));
    EXPECT_FALSE(decoder.ReadPicture(b, time));

    SRiriMovie other = RiriFileMovie("IX");
    ASSERT_TRUE(decoder.Open(Write(riritools::WriteRiriMovie(other), "other.riri")));
    EXPECT_TRUE(decoder.ReadPicture(a, time));
    EXPECT_FALSE(decoder.ReadPicture(b, time));
}

TEST_F(RiriFileTest, IndexLookupsAndDuplicates) {
    riri::SRiriHeader header;
    EXPECT_EQ(header.FindSeekOffset(5), 0u);
    EXPECT_EQ(header.FindStillOffset(5), 0u);
    SRiriMovie movie = RiriFileMovie("IIII");
    // Times 100, 200 (twice: the first counts), 300.
    movie.indexChunks = {{100, 0}, {200, 1}, {200, 2}, {300, 3}};
    riri::CRiriDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write(riritools::WriteRiriMovie(movie))));
    const auto& h = decoder.Header();
    ASSERT_EQ(h.seekIndex.size(), 3u);
    const uint32_t o0 = h.seekIndex.at(100), o1 = h.seekIndex.at(200), o3 = h.seekIndex.at(300);
    EXPECT_LT(o0, o1);
    EXPECT_EQ(o1 + 8 + uint32_t(movie.chunks[1].data.size()) + 8 + uint32_t(movie.chunks[2].data.size()), o3);
    struct {
        uint32_t time, seek, still;
    } cases[] = {{0, o0, o0},     {100, o0, o0},  {101, o1, o0},  {200, o1, o1},
                 {250, o3, o1},   {300, o3, o3},  {301, o3, o3},  {0xFFFFFFFFu, o3, o3}};
    for (const auto& c : cases) {
        EXPECT_EQ(h.FindSeekOffset(c.time), c.seek) << c.time;
        EXPECT_EQ(h.FindStillOffset(c.time), c.still) << c.time;
    }
}

TEST_F(RiriFileTest, SeekRecoverySkipsToAnIPictureThenPastBPictures) {
    // Decoding order I0 P1 B2 B3 I4 B5 P6 B7 B8: a seek onto P1 skips P1, B2
    // and B3, decodes I4, skips B5 (it needs the reference before I4),
    // decodes P6, and then every B picture again.
    SRiriMovie movie = RiriFileMovie("IPBBIBPBB");
    movie.indexChunks = {{0, 0}, {10, 1}};
    riri::CRiriDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write(riritools::WriteRiriMovie(movie))));
    riri::SFrameSlot slots[4];
    uint32_t time = 0;
    ASSERT_TRUE(decoder.ReadPicture(slots[0], time));
    decoder.RequestSeek(decoder.Header().FindSeekOffset(5));
    std::vector<uint32_t> times;
    std::vector<bool> settled;
    for (;;) {
        riri::SFrameSlot* slot = nullptr;
        for (auto& s : slots)
            if (!s.reference) {
                slot = &s;
                break;
            }
        slot->settled = false;
        if (!decoder.ReadPicture(*slot, time)) break;
        times.push_back(time);
        settled.push_back(slot->settled);
    }
    EXPECT_EQ(times, (std::vector<uint32_t>{40, 60, 70, 80}));
    EXPECT_EQ(settled, (std::vector<bool>{true, true, true, true}));  // the B pictures are settled anyway
}

TEST_F(RiriFileTest, OffsetZeroNeverSeeks) {
    riri::CRiriDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write(riritools::WriteRiriMovie(RiriFileMovie("IPP")))));
    riri::SFrameSlot slots[3];
    uint32_t time = 0;
    ASSERT_TRUE(decoder.ReadPicture(slots[0], time));
    decoder.RequestSeek(0);
    ASSERT_TRUE(decoder.ReadPicture(slots[1], time));
    EXPECT_EQ(time, 10u);  // the P picture next in line, not skipped
}

TEST_F(RiriFileTest, SkippedChunkEndingAtTheEndOfTheFileEndsTheStream) {
    // The last chunk is a P picture whose bytes look like a whole I chunk:
    // skipping it must not leave the reader inside it.
    SRiriMovie movie = RiriFileMovie("I");
    riritools::SRiriChunk trap{'P', {}};
    const auto inner = RiriFileFlatPicture(777);
    const uint8_t tag[] = {'I', 'P', 'I', 'C'};
    trap.data.insert(trap.data.end(), tag, tag + 4);
    const uint32_t n = uint32_t(inner.size());
    for (int i = 0; i < 4; ++i) trap.data.push_back(uint8_t(n >> (8 * i)));
    trap.data.insert(trap.data.end(), inner.begin(), inner.end());
    movie.chunks.push_back(trap);
    movie.indexChunks = {{0, 0}, {10, 1}};
    riri::CRiriDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write(riritools::WriteRiriMovie(movie))));
    decoder.RequestSeek(decoder.Header().FindSeekOffset(10));
    riri::SFrameSlot slot;
    uint32_t time = 0;
    EXPECT_FALSE(decoder.ReadPicture(slot, time));
    EXPECT_NE(time, 777u);
}

}  // namespace
