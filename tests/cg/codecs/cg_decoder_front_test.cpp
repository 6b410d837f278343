/*
 * Checks the decoder front from outside: how it names a format from the bytes, what it answers for
 * data it cannot decode, and how it behaves without a surface factory or under several threads.
 * The small helpers build signatures for the format table. The tests use the fixture's front,
 * except where one makes its own after destroying the factory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg_test_fixture.h"

namespace {

using cgtest::Bytes;
using cgtest::CGTest;

// The length is given because the signature holds zero bytes, at which a plain C string would end:
// 6 bytes before JFIF, 4 for the name and 3 after it make 13.
std::string Jfif() { return std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01", 13); }
std::string PngSignature() { return std::string("\x89PNG\r\n\x1A\n", 8); }
// Pads the text with zeros to 18 bytes: the long text has 17 characters and gains one zero, the
// short one has 16 and gains two.
std::string TgaFooter(const char* text) {
    std::string footer(text);
    footer.resize(18, '\0');
    return footer;
}

TEST_F(CGTest, FormatIsTakenFromTheFirstBytesInAFixedOrder) {
    struct Case {
        const char* what;
        std::string bytes;
        int32_t format;
    };
    // The rows with two signatures fix which check wins: a signature at the start beats a TGA
    // footer at the end.
    const Case cases[] = {
        {"nothing", "", NotRecognised},
        {"BM and nothing more", "BM", NotRecognised},
        {"BM and a third byte", "BMx", BMP},
        {"PM", "PMx", PM},
        {"QNT", "QNT", QNT},
        {"AJP", "AJP", AJP},
        {"JFIF", Jfif(), JPEG},
        {"JFIF cut before its zero byte", Jfif().substr(0, 10), NotRecognised},
        {"Exif JPEG", std::string("\xFF\xD8\xFF\xE1\x00\x10" "Exif\x00\x00\x00", 13), NotRecognised},
        {"PNG signature", PngSignature(), PNG},
        {"PNG signature cut short", PngSignature().substr(0, 7), NotRecognised},
        {"TGA with the long footer", std::string(30, 'x') + TgaFooter("TRUEVISION-XFILE."), TGA},
        {"TGA with the short footer", std::string(30, 'x') + TgaFooter("TRUEVISION-TARGA"), TGA},
        {"TGA footer alone", TgaFooter("TRUEVISION-XFILE."), TGA},
        {"TGA without a footer", std::string(30, 'x') + std::string(18, '\0'), NotRecognised},
        {"AJP before the later signatures", "AJP" + PngSignature(), AJP},
        {"BM before QNT", "BMQNT", BMP},
        {"QNT before a TGA footer", "QNT" + TgaFooter("TRUEVISION-XFILE."), QNT},
        {"JFIF before a TGA footer", Jfif() + TgaFooter("TRUEVISION-XFILE."), JPEG},
        {"PNG before a TGA footer", PngSignature() + TgaFooter("TRUEVISION-XFILE."), PNG},
        {"unknown", "GIF89a", NotRecognised},
    };
    for (const Case& c : cases) {
        const auto bytes = Bytes(c.bytes);
        EXPECT_EQ(front->GetFormat(bytes.empty() ? nullptr : bytes.data(), int32_t(bytes.size())), c.format)
            << c.what;
    }
}

TEST_F(CGTest, UndecodableFormatsGiveNoPictureAndZeroSize) {
    for (const std::string& bytes : {std::string("PM\x01\x02\x03\x04", 6), std::string("BMx"), std::string("zzz")}) {
        std::vector<uint8_t> data = Bytes(bytes);
        EXPECT_EQ(Decode(data), nullptr) << bytes;
        // Nonzero at first, so that the zeros below prove that a failed GetSize writes both.
        int32_t width = 7;
        int32_t height = 7;
        EXPECT_FALSE(front->GetSize(data.data(), int32_t(data.size()), &width, &height)) << bytes;
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
    }
    EXPECT_EQ(front->Decode(nullptr, 10), nullptr);
}

TEST_F(CGTest, FrontMadeBeforeTheSurfaceFactoryDecodesNothing) {
    const auto qnt = cgtools::WriteQNT(cgtools::MakePattern(2, 2));
    surfacefactory::DestroySurfaceFactory();
    ASSERT_TRUE(decodecg::CreateDecodeCG());
    auto early = decodecg::GetDecodeCG();
    std::vector<uint8_t> data = qnt;
    EXPECT_EQ(early->Decode(data.data(), int32_t(data.size())), nullptr);
    int32_t width = 0;
    int32_t height = 0;
    // The size is read from the header, which takes no surface, so it still works without a
    // factory.
    EXPECT_TRUE(early->GetSize(data.data(), int32_t(data.size()), &width, &height));
    EXPECT_EQ(width, 2);
}

TEST_F(CGTest, OneFrontDecodesOnSeveralThreadsAtOnce) {
    // The CG manager's worker and the main thread share the front; each call
    // keeps its own state. Each thread has its own buffers (an AJP is
    // unmasked in place).
    const cgtools::SPixels p = cgtools::MakePattern(31, 17, 4);
    const std::vector<std::vector<uint8_t>> files = {cgtools::WriteQNT(p), cgtools::WritePNG(p),
                                                     cgtools::WriteBMP(p, {32}), cgtools::WriteAJP(p)};
    IDecodeCG* shared = front.Get();
    // Each thread writes its own element, so no lock is needed; the join below comes before the
    // read.
    std::vector<int> failures(files.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < files.size(); ++t) {
        threads.emplace_back([&, t] {
            std::vector<uint8_t> bytes = files[t];
            for (int i = 0; i < 40; ++i) {
                ICGSurface* picture = shared->Decode(bytes.data(), int32_t(bytes.size()));
                // The bytes are compared after each decode, so an AJP must be masked again before
                // the call returns, or the next round would start from changed data.
                if (!picture || picture->GetWidth() != 31 || bytes != files[t]) ++failures[t];
                if (picture) picture->Release();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(files.size(), 0));
}

}  // namespace
