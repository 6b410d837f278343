// What the picture tests share: a surface factory and a decoder front for the
// test's lifetime, an owning holder for decoded pictures, and pixel checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/codecs/cg_encoder.h"
#include "foundation/imemory.h"
#include "graphics/surface_factory.h"
#include "tools/cg/cg_writers.h"

namespace cgtest {

struct PictureRelease {
    void operator()(ICGSurface* s) const {
        if (s) s->Release();
    }
};
using Picture = std::unique_ptr<ICGSurface, PictureRelease>;

class CGTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
        ASSERT_TRUE(decodecg::CreateDecodeCG());
        front = decodecg::GetDecodeCG();
        ASSERT_TRUE(front.IsValid());
    }
    void TearDown() override {
        front.Reset();
        decodecg::DestroyDecodeCG();
        surfacefactory::DestroySurfaceFactory();
    }

    // Decodes a copy, so that the test's bytes stay as the writer made them.
    Picture Decode(std::vector<uint8_t> bytes) {
        return Picture(front->Decode(bytes.empty() ? nullptr : bytes.data(), int32_t(bytes.size())));
    }

    common::CInterfacePtr<IDecodeCG2> front;
};

// Surfaces filled from a picture, and the encoders' output as bytes.
class EncodeTest : public CGTest {
protected:
    // kind 0: colour and alpha, 1: colour only, 2: alpha only.
    ISurface* MakeSurface(int kind, const cgtools::SPixels& p) {
        auto factory = surfacefactory::GetSurfaceFactory();
        ISurface* s = kind == 0   ? factory->CreateSurface(p.width, p.height, 32)
                      : kind == 1 ? factory->CreatePixelSurface(p.width, p.height, 32)
                                  : factory->CreateAlphaSurface(p.width, p.height);
        for (int32_t y = 0; y < p.height; ++y) std::memcpy(s->GetPixelAddress(0, y), p.At(0, y), size_t(p.width) * 4);
        return s;
    }
    std::vector<uint8_t> Encode(const GUID& id, ISurface* surface) {
        IEncodeCG* encoder = encodecg::CreateEncodeCG(id);
        EXPECT_NE(encoder, nullptr);
        IMemory* memory = encoder->Encode(surface, 0);
        encoder->Release();
        if (!memory) return {};
        std::vector<uint8_t> out(memory->GetBuffer(), memory->GetBuffer() + memory->GetSize());
        memory->Release();
        return out;
    }
};

// The picture's red, green, blue and alpha bytes, rows packed.
inline std::vector<uint8_t> Pixels(ICGSurface* picture) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < picture->GetHeight(); ++y) {
        const uint8_t* row = picture->GetPixelAddress(0, y);
        out.insert(out.end(), row, row + size_t(picture->GetWidth()) * 4);
    }
    return out;
}

// The picture with every alpha byte (or every colour byte) replaced.
inline std::vector<uint8_t> WithAlpha(const cgtools::SPixels& p, int alpha) {
    std::vector<uint8_t> out(p.rgba);
    for (size_t i = 3; i < out.size(); i += 4) out[i] = uint8_t(alpha);
    return out;
}
inline std::vector<uint8_t> WithColour(const cgtools::SPixels& p, int value) {
    std::vector<uint8_t> out(p.rgba);
    for (size_t i = 0; i < out.size(); ++i)
        if (i % 4 != 3) out[i] = uint8_t(value);
    return out;
}

// The largest difference between two equally long byte runs, for lossy formats.
inline int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace cgtest
