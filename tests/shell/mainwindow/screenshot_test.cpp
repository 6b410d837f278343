// Screenshots: the BMP and JPEG files, the names proposed, the remembered
// folder and type, and a picture of the window written and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "foundation/interface.h"
#include "foundation/savedata.h"
#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"
#include "platform/services/file_dialog.h"
#include "platform/text/codepage.h"
#include "platform/window/window.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "shell/mainwindow/menu_resources.h"
#include "shell/mainwindow/screenshot.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;
using testsupport::CMainWindowTest;
using testsupport::CTempDir;

// Each byte goes through uint8_t first: where char is signed, 0xC0 would otherwise widen to
// 0xFFFFFFC0 and spoil the higher bytes. The caller makes sure that at + 3 lies inside the string.
uint32_t Le32(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// Our reader of the files the writer makes: 24-bit, bottom-up rows. The
// pixels come back top row first as RGB.
struct SBmp {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};
// Accepts only a 54-byte header followed directly by the rows, in a file of exactly the matching
// size. Pixels are appended to out.rgb, so out must come in empty; after a false return it may be
// partly filled.
bool ReadBmp(const std::string& bytes, SBmp& out) {
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || Le32(bytes, 10) != 54) return false;
    out.width = static_cast<int32_t>(Le32(bytes, 18));
    out.height = static_cast<int32_t>(Le32(bytes, 22));
    const size_t stride = static_cast<size_t>(mainwindow::BmpStride(out.width));
    if (bytes.size() != 54 + stride * static_cast<size_t>(out.height)) return false;
    for (int32_t y = 0; y < out.height; ++y) {
        // The top row is stored last: in a 3 x 3 picture with a stride of 12, row 0 starts at 54 +
        // 12 * 2 = 78.
        const size_t row = 54 + stride * static_cast<size_t>(out.height - 1 - y);
        for (int32_t x = 0; x < out.width; ++x) {
            const size_t at = row + static_cast<size_t>(x) * 3;
            out.rgb.push_back(static_cast<uint8_t>(bytes[at + 2]));
            out.rgb.push_back(static_cast<uint8_t>(bytes[at + 1]));
            out.rgb.push_back(static_cast<uint8_t>(bytes[at]));
        }
        // The bytes after the last pixel must be zero: width 3 uses 9 of its 12 bytes, so bytes 9,
        // 10 and 11 are checked.
        for (size_t pad = static_cast<size_t>(out.width) * 3; pad < stride; ++pad)
            if (bytes[row + pad] != 0) return false;
    }
    return true;
}

// A picture whose channels differ everywhere, red first as surfaces hold it.
common::CInterfacePtr<ISurface> Pattern(int32_t width, int32_t height) {
    common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    common::CInterfacePtr<ISurface> surface(factory->CreateSurface(width, height, 32));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = surface->GetPixelAddress(x, y);
            // Red runs from 0 to 255 across a row, and green likewise down a column. The max keeps
            // a picture one pixel wide or high from dividing by zero: its ramp stays at 0.
            p[0] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
            // The cast wraps in wide pictures: where x + y is 512 the sum is 256, stored as 0. The
            // tests compare with the surface itself, so they expect the wrapped value too.
            p[2] = static_cast<uint8_t>(128 + (x + y) / 4);
            p[3] = 255;
        }
    return surface;
}

// Pattern takes its surfaces from the factory, so one is made before each test and destroyed after
// it. The surfaces are locals of the test bodies and are released by then.
class ScreenshotFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(surfacefactory::CreateSurfaceFactory()); }
    void TearDown() override { surfacefactory::DestroySurfaceFactory(); }
    CTempDir m_dir;
};

TEST_F(ScreenshotFiles, BmpRowsArePaddedBottomUpAndBlueFirst) {
    // A row takes 3 bytes a pixel, rounded up to a multiple of 4: width 1 gives 3 and so 4, width
    // 1001 gives 3003 and so 3004. Width 4 fills its 12 bytes and needs no padding.
    const struct {
        int32_t width, height, stride;
    } cases[] = {{1, 2, 4}, {2, 1, 8}, {3, 3, 12}, {4, 2, 12}, {1001, 3, 3004}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(mainwindow::BmpStride(c.width), c.stride);
        common::CInterfacePtr<ISurface> surface = Pattern(c.width, c.height);
        ASSERT_TRUE(mainwindow::WriteBmpFile(m_dir.Internal("shot.bmp"), *surface.Get()));
        const std::string bytes = m_dir.ReadFile("shot.bmp");
        ASSERT_EQ(bytes.size(), 54u + static_cast<size_t>(c.stride) * c.height);
        EXPECT_EQ(Le32(bytes, 2), bytes.size());
        EXPECT_EQ(Le32(bytes, 14), 40u);
        // Two 16-bit fields are read as one number: 1 plane in the low half, 24 bits a pixel in
        // the high half.
        EXPECT_EQ(Le32(bytes, 26), 1u | (24u << 16));  // planes, bits
        EXPECT_EQ(Le32(bytes, 34), static_cast<uint32_t>(c.stride * c.height));
        SBmp read;
        ASSERT_TRUE(ReadBmp(bytes, read));
        ASSERT_EQ(read.width, c.width);
        ASSERT_EQ(read.height, c.height);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                const uint8_t* p = surface->GetPixelAddress(x, y);
                const uint8_t* q = &read.rgb[(static_cast<size_t>(y) * c.width + x) * 3];
                ASSERT_TRUE(p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) << x << "," << y;
            }
    }
}

// Peak signal-to-noise ratio in decibels over the three colour channels; alpha is left out. The
// size of a sets the loops, so b must be at least as large.
double Psnr(ISurface& a, ISurface& b) {
    double sum = 0;
    int64_t n = 0;
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = a.GetPixelAddress(x, y)[c] - b.GetPixelAddress(x, y)[c];
                sum += d * d;
                ++n;
            }
    // Equal pictures would divide by zero, so 100 stands for no difference. An error of one level
    // in every channel gives about 48.1.
    if (sum == 0) return 100;
    return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(n)));
}

TEST_F(ScreenshotFiles, JpegDecodesBackWithinItsLoss) {
    ASSERT_TRUE(decodecg::CreateDecodeCG());
    common::CInterfacePtr<ISurface> surface = Pattern(96, 64);
    ASSERT_TRUE(mainwindow::WriteJpegFile(m_dir.Internal("shot.jpg"), *surface.Get()));
    std::string bytes = m_dir.ReadFile("shot.jpg");
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0xD8);
    common::CInterfacePtr<ICGSurface> decoded(decodecg::GetDecodeCG()->Decode(
        reinterpret_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())));
    ASSERT_TRUE(decoded.IsValid());
    ASSERT_EQ(decoded->GetWidth(), 96);
    ASSERT_EQ(decoded->GetHeight(), 64);
    // 35 dB allows a mean squared error of about 20.6, or some 4.5 levels a channel.
    EXPECT_GE(Psnr(*surface.Get(), *decoded.Get()), 35.0);
    decodecg::DestroyDecodeCG();
}

// The folder named in both paths is not made beforehand, and the writers are expected to return
// false instead of creating it.
TEST_F(ScreenshotFiles, AnUnwritablePlaceFailsTheWrite) {
    common::CInterfacePtr<ISurface> surface = Pattern(4, 4);
    EXPECT_FALSE(mainwindow::WriteBmpFile(m_dir.Internal("missing\\shot.bmp"), *surface.Get()));
    EXPECT_FALSE(mainwindow::WriteJpegFile(m_dir.Internal("missing\\shot.jpg"), *surface.Get()));
}

// A picture written over another was written in place: one cut short (a full
// disk) left the old picture truncated, and a refusal said nothing. It is
// now written whole or not at all, the refusal told in a line naming it.
TEST_F(ScreenshotFiles, APictureCutShortLeavesTheOldOneAndIsTold) {
    // At 96 x 64 the BMP takes 54 + 288 * 64 = 18486 bytes, far over the limit set below.
    common::CInterfacePtr<ISurface> surface = Pattern(96, 64);
    testsupport::CLogCapture log;
    const struct {
        const char* name;
        bool (*write)(const std::string&, ISurface&);
    } cases[] = {{"shot.bmp", &mainwindow::WriteBmpFile}, {"shot.jpg", &mainwindow::WriteJpegFile}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is compared as a whole below, so the lines of the previous case have to go.
        log.log.texts.clear();
        const std::string old(1000, 'o');
        m_dir.WriteFile(c.name, old);
        {
            // The inner scope lifts the limit again before the second write, which must succeed.
            testsupport::CFileSizeLimit limit(1024);
            EXPECT_FALSE(c.write(m_dir.Internal(c.name), *surface.Get()));
        }
        EXPECT_EQ(m_dir.ReadFile(c.name), old);
        EXPECT_EQ(log.All(), m_dir.Native(c.name) + ": cannot be written: File too large\n");
        ASSERT_TRUE(c.write(m_dir.Internal(c.name), *surface.Get()));
        // A size over 1024 bytes shows that the limit really stood in the way of the first write.
        EXPECT_GT(m_dir.ReadFile(c.name).size(), 1024u);
    }
}

TEST(ScreenshotNames, TheClockMakesTheNames) {
    // Month, day, hour, minute and second all have one digit here, so the expected name shows the
    // padding to two.
    const mainwindow::SLocalTime time{2024, 1, 7, 9, 5, 3};
    EXPECT_EQ(mainwindow::ScreenshotFileName("WindowTest", time, "bmp"), "WindowTest_20240107_090503.bmp");
    EXPECT_EQ(mainwindow::ScreenshotFileName("G", {2031, 12, 31, 23, 59, 58}, "jpg"), "G_20311231_235958.jpg");
    mainwindow::SetLocalTimeForTest(&time);
    EXPECT_EQ(mainwindow::CurrentLocalTime().second, 3);
    mainwindow::SetLocalTimeForTest(nullptr);
    EXPECT_GE(mainwindow::CurrentLocalTime().year, 2024);
}

// ---- the window's screenshot

class WindowScreenshotTest : public CMainWindowTest {
protected:
    void SetUp() override {
        CMainWindowTest::SetUp();
        ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
        m_system.userDataFolder = m_root.InternalPath() + "\\";
        m_root.MakeFolder("Screenshot");
        // The path check asks the process's main system for the user-data root.
        mainsystem::SetMainSystem(&m_system);
        m_store = CreateSaveData();
        services::SetFileDialogBackend(&m_files);
        const mainwindow::SLocalTime time{2024, 1, 7, 9, 5, 3};
        mainwindow::SetLocalTimeForTest(&time);
    }
    // The dialog back end and the main system are members of the fixture that globals point at, so
    // they are unset before those members are destroyed.
    void TearDown() override {
        mainwindow::SetLocalTimeForTest(nullptr);
        services::SetFileDialogBackend(nullptr);
        mainsystem::SetMainSystem(nullptr);
        CMainWindowTest::TearDown();
        surfacefactory::DestroySurfaceFactory();
    }
    // Takes the path of the accelerator key: the command in the low word, 1 in the high word.
    // SendMessage returns after the command has run, so the tests can check requests and message
    // boxes at once.
    void Screenshot() {
        SendMessage(Handle(), WM_COMMAND, MakeWParam(mainwindow::kAccelSaveImage, 1), 0);
    }
    std::string LastBox() const {
        return m_dialogs.ShownMessageBoxes().empty() ? std::string()
                                                     : m_dialogs.ShownMessageBoxes().back().request.text;
    }

    // Declared ahead of m_appData, whose initialiser reads its path; members are built in order of
    // declaration.
    CTempDir m_root;
    // The user-data root lies below the application-data folder, as the
    // runtime places it.
    testsupport::CScopedEnv m_appData{"XDG_DATA_HOME",
                                      std::filesystem::path(m_root.NativePath()).parent_path().c_str()};
    common::CInterfacePtr<ISaveData> m_store;
    services::CScriptedFileDialogBackend m_files;
};

TEST_F(WindowScreenshotTest, TheDialogProposesTheRememberedFolderAndType) {
    ASSERT_TRUE(MakeWindow());
    m_root.MakeFolder("elsewhere");
    // Stored types count from 0 and the dialog's filters from 1, so type 0 is expected as filter 1
    // (BMP) and type 1 as filter 2 (JPEG).
    const struct {
        const char* what;
        std::string folder;  // empty: no folder file
        int32_t type;        // -1: no type file
        std::string expectedFolder;
        uint32_t expectedFilter;
        const char* extension;
    } cases[] = {
        {"first screenshot", "", -1, m_root.Native("Screenshot"), 1, ".bmp"},
        {"remembered folder and JPEG", m_root.Internal("elsewhere"), 1, m_root.Native("elsewhere"), 2, ".jpg"},
        {"a remembered folder that is gone", m_root.Internal("gone"), 0, m_root.Native("Screenshot"), 1, ".bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_store->Delete(mainwindow::kScreenshotFolderFileName);
        m_store->Delete(mainwindow::kScreenshotTypeFileName);
        if (!c.folder.empty()) {
            ASSERT_TRUE(mainwindow::SaveScreenshotFolder(*m_store.Get(), c.folder));
        }
        if (c.type >= 0) {
            ASSERT_TRUE(mainwindow::SaveScreenshotType(*m_store.Get(), c.type));
        }
        // The answer is queued before the dialog opens. Cancelling lets the request be examined
        // without a picture being written.
        m_files.QueueCancel();
        Screenshot();
        ASSERT_FALSE(m_files.Requests().empty());
        const services::SFileDialogRequest& request = m_files.Requests().back();
        std::string initial = request.initialFolder;
        while (initial.size() > 1 && initial.back() == '/') initial.pop_back();
        EXPECT_EQ(initial, c.expectedFolder);
        EXPECT_EQ(request.filterIndex, c.expectedFilter);
        EXPECT_EQ(request.fileName, c.expectedFolder + "/WindowTest_20240107_090503" + c.extension);
        ASSERT_EQ(request.filters.size(), 2u);
        EXPECT_EQ(request.filters[1].pattern, "*.jpg");
    }
    EXPECT_TRUE(m_dialogs.ShownMessageBoxes().empty()) << "cancelled: nothing said";
}

TEST_F(WindowScreenshotTest, WithoutAPictureTheShotFailsAndNothingIsRemembered) {
    ASSERT_TRUE(MakeWindow());
    // The dialog is answered with a folder that exists, so the failure comes from the missing
    // picture: this test gives the system no graphics engine.
    m_files.QueueChoice(m_root.Internal("Screenshot\\a.bmp"), 1);
    Screenshot();
    EXPECT_EQ(LastBox(), "スクリーンショットの保存失败");
    // The type and the folder may be stored only once a picture has been written; a failed shot
    // leaves both files absent.
    EXPECT_FALSE(m_store->Exists(mainwindow::kScreenshotTypeFileName));
    EXPECT_FALSE(m_store->Exists(mainwindow::kScreenshotFolderFileName));
    EXPECT_FALSE(m_window->SaveScreenImage(m_root.Internal("b.bmp").c_str(), 0, 0, 0, 10));
}

// Clears the frame to one colour: what the engine draws is that picture.
class CClearPlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    explicit CClearPlugin(IGraphEngine* engine) : m_engine(engine) {}
    bool Prepare() override { return true; }
    // The colour is ARGB: red 0x20, green 0x60 and blue 0xC0 are the values looked for in the
    // files read back.
    bool Draw() override { return m_engine->ClearColor(0xFF2060C0); }
    bool Detach() override { return true; }
    bool RequiresDrawing() override { return true; }

private:
    IGraphEngine* m_engine;
};

TEST_F(WindowScreenshotTest, TheWindowsPictureIsWrittenAndReadBack) {
    ASSERT_TRUE(decodecg::CreateDecodeCG());
    ASSERT_TRUE(MakeWindow());
    m_window->SetScale(0.1f);  // a 128 x 72 picture
    common::CInterfacePtr<graphengined3d11::CGraphEngine> engine(
        new graphengined3d11::CGraphEngine(Handle(), 128, 72));
    if (!engine->Create()) GTEST_SKIP() << "no headless graphics device";
    common::CInterfacePtr<CClearPlugin> plugin(new CClearPlugin(engine.Get()));
    ASSERT_TRUE(engine->AddPlugin(plugin.Get()));
    // The window reaches the engine through its system, so from here on there is a picture to
    // save.
    m_system.graphEngine = static_cast<IGraphEngine*>(engine.Get());

    // The answers are used in order: the first shot writes the JPEG, the second the BMP. The
    // second is therefore the choice expected to be remembered.
    m_files.QueueChoice(m_root.Internal("elsewhere.jpg"), 2);
    m_root.MakeFolder("shots");
    m_files.QueueChoice(m_root.Internal("shots\\a.bmp"), 1);
    Screenshot();
    EXPECT_NE(LastBox().find("スクリーンショットを已成功保存"), std::string::npos)
        << LastBox() << m_files.Requests().size() << m_dialogs.ShownMessageBoxes().size();
    Screenshot();
    EXPECT_NE(LastBox().find("a.bmp"), std::string::npos) << LastBox();

    SBmp bmp;
    ASSERT_TRUE(ReadBmp(m_root.ReadFile("shots/a.bmp"), bmp));
    ASSERT_EQ(bmp.width, 128);
    ASSERT_EQ(bmp.height, 72);
    for (size_t i = 0; i < bmp.rgb.size(); i += 3) {
        ASSERT_NEAR(bmp.rgb[i], 0x20, 1) << i;
        ASSERT_NEAR(bmp.rgb[i + 1], 0x60, 1) << i;
        ASSERT_NEAR(bmp.rgb[i + 2], 0xC0, 1) << i;
    }
    std::string jpeg = m_root.ReadFile("elsewhere.jpg");
    common::CInterfacePtr<ICGSurface> decoded(decodecg::GetDecodeCG()->Decode(
        reinterpret_cast<uint8_t*>(jpeg.data()), static_cast<int32_t>(jpeg.size())));
    ASSERT_TRUE(decoded.IsValid());
    // One pixel at the centre is enough for a plain colour; the tolerance is wider than for the
    // BMP because JPEG is lossy.
    EXPECT_NEAR(decoded->GetPixelAddress(64, 36)[0], 0x20, 4);
    EXPECT_NEAR(decoded->GetPixelAddress(64, 36)[2], 0xC0, 4);

    // The last choice is remembered: the BMP type and its folder.
    int32_t type = -1;
    std::string folder;
    ASSERT_TRUE(mainwindow::LoadScreenshotType(*m_store.Get(), type));
    EXPECT_EQ(type, mainwindow::kScreenshotTypeBmp);
    ASSERT_TRUE(mainwindow::LoadScreenshotFolder(*m_store.Get(), folder));
    EXPECT_EQ(folder, m_root.Internal("shots"));

    // A rectangle partly outside the picture writes the part inside.
    ASSERT_TRUE(m_window->SaveScreenImage(m_root.Internal("part.bmp").c_str(), 100, 60, 50, 50));
    SBmp part;
    ASSERT_TRUE(ReadBmp(m_root.ReadFile("part.bmp"), part));
    // From x = 100 only 28 of the 128 columns remain, and from y = 60 only 12 of the 72 rows.
    EXPECT_EQ(part.width, 28);
    EXPECT_EQ(part.height, 12);
    // A script names only places of the game's folders; the player may
    // choose any place in the dialog.
    CTempDir pictures;
    // SaveScreenImage is the script's way in. Both calls must be refused, the second although its
    // folder exists; the dialog is then allowed to write to that same folder.
    EXPECT_FALSE(m_window->SaveScreenImage("\\etc\\tovar-shot.bmp", 0, 0, 10, 10));
    EXPECT_FALSE(m_window->SaveScreenImage(pictures.Internal("script.bmp").c_str(), 0, 0, 10, 10));
    m_files.QueueChoice(pictures.Internal("mine.bmp"), 1);
    Screenshot();
    EXPECT_NE(LastBox().find("mine.bmp"), std::string::npos) << LastBox();
    SBmp mine;
    ASSERT_TRUE(ReadBmp(pictures.ReadFile("mine.bmp"), mine));
    EXPECT_EQ(mine.width, 128);
    // The refused script.bmp must leave no trace, not even an empty file.
    EXPECT_EQ(pictures.Names(), std::vector<std::string>{"mine.bmp"});

    // The system must not keep a pointer to an engine that goes with this test, and the plug-in is
    // taken off while both objects still exist.
    m_system.graphEngine = nullptr;
    engine->RemovePlugin(plugin.Get());
    decodecg::DestroyDecodeCG();
}

TEST(ScreenshotSettingsFiles, RoundTripAndRefusals) {
    CTempDir dir;
    mainsystem::SetSaveFolder(dir.InternalPath() + "\\");
    common::CInterfacePtr<ISaveData> store = CreateSaveData();
    ASSERT_TRUE(mainwindow::SaveScreenshotFolder(*store.Get(), "\\home\\x\\pics"));
    std::string folder;
    ASSERT_TRUE(mainwindow::LoadScreenshotFolder(*store.Get(), folder));
    EXPECT_EQ(folder, "\\home\\x\\pics");
    // Four bytes of tag, four of version, then the path with its closing zero: 8 + 12 + 1 = 21.
    // The length is given because the literal holds zeros and would otherwise end at the first
    // one.
    EXPECT_EQ(dir.ReadFile(mainwindow::kScreenshotFolderFileName), std::string("SSF\0\0\0\0\0\\home\\x\\pics\0", 21));
    ASSERT_TRUE(mainwindow::SaveScreenshotType(*store.Get(), 1));
    // The same kind of head, then the type as a 32-bit little-endian number: 4 + 4 + 4 = 12.
    EXPECT_EQ(dir.ReadFile(mainwindow::kScreenshotTypeFileName), std::string("SST\0\0\0\0\0\x01\0\0\0", 12));
    // Each entry departs from a valid type file in one point: the value, the version, the tag or
    // the length.
    const struct {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"type 2", std::string("SST\0\0\0\0\0\x02\0\0\0", 12)},
        {"version 1", std::string("SST\0\x01\0\0\0\x01\0\0\0", 12)},
        {"folder tag", std::string("SSF\0\0\0\0\0\x01\0\0\0", 12)},
        {"cut short", std::string("SST\0\0\0\0\0\x01", 9)},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        dir.WriteFile(mainwindow::kScreenshotTypeFileName, r.bytes);
        // 7 is not a value any of these files holds, so finding it unchanged shows that a refused
        // file leaves the output alone.
        int32_t type = 7;
        EXPECT_FALSE(mainwindow::LoadScreenshotType(*store.Get(), type));
        EXPECT_EQ(type, 7);
    }
    mainsystem::SetSaveFolder("");
}

}  // namespace
