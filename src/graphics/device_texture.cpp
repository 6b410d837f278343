/*
 * Turns a 32-bit surface into an immutable texture and its shader view. CTexture::Create checks
 * the surface, settles the number of levels, fills one upload entry per level, either from
 * BuildMipChain or with solid debug colours, and then creates the texture and the view. The
 * surface is kept afterwards, so ReleaseDeviceObjects can drop the device side alone and Restore
 * can run Create again. BuildMipChain writes into memory owned by the calling thread, so a chain
 * has to be uploaded before that thread builds another.
 */
#include "graphics/device_texture.h"

#include <cstring>
#include <new>
#include <vector>

#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"

#if defined(__SSE2__)
#include <emmintrin.h>
// The scalar loop in HalveBox yields the same bytes as the vector one, so this choice affects
// speed only.
#define TOVAR_MIP_SSE2 1
#else
#define TOVAR_MIP_SSE2 0
#endif

namespace graphengined3d11 {

using namespace platform::gpu;

int32_t MipLevelCount(int32_t width, int32_t height, bool mipLevels) {
    if (!mipLevels) return 1;
    int32_t levels = 1;
    // Stops at the first odd side because HalveBox accepts exact halves only. 100x60 goes to 50x30
    // and 25x15 and ends there, so width >> n never drops a remainder within the levels counted.
    while (width > 1 && height > 1 && width % 2 == 0 && height % 2 == 0) {
        width /= 2;
        height /= 2;
        ++levels;
    }
    return levels;
}

bool HalveBox(const uint8_t* source, int32_t sourcePitch, int32_t sourceWidth, int32_t sourceHeight,
              uint8_t* destination, int32_t destinationPitch, int32_t destinationWidth, int32_t destinationHeight) {
    if (!source || !destination || destinationWidth < 1 || destinationHeight < 1 ||
        sourceWidth != destinationWidth * 2 || sourceHeight != destinationHeight * 2)
        return false;
    for (int32_t y = 0; y < destinationHeight; ++y) {
        // The row number is widened before the multiplication, so that the byte offset of a large
        // picture does not overflow 32 bits where ptrdiff_t is wider.
        const uint8_t* top = source + ptrdiff_t{2 * y} * sourcePitch;
        const uint8_t* bottom = top + sourcePitch;
        uint8_t* out = destination + ptrdiff_t{y} * destinationPitch;
        int32_t x = 0;
#if TOVAR_MIP_SSE2
        // Four destination pixels at a time: the bytes widened to words,
        // summed down the column and across each pair, shifted back.
        const __m128i zero = _mm_setzero_si128();
        // Each round reads 32 bytes, or 8 source pixels, from both rows, so it stays within the
        // row while 4 destination pixels remain. The pointers move along with x, and the scalar
        // loop finishes the rest: a destination width of 6 takes one round here and two pixels
        // there.
        for (; x + 4 <= destinationWidth; x += 4, top += 32, bottom += 32, out += 16) {
            const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top));
            const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 16));
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 16));
            const __m128i s01 = _mm_add_epi16(_mm_unpacklo_epi8(t0, zero), _mm_unpacklo_epi8(b0, zero));
            const __m128i s23 = _mm_add_epi16(_mm_unpackhi_epi8(t0, zero), _mm_unpackhi_epi8(b0, zero));
            const __m128i s45 = _mm_add_epi16(_mm_unpacklo_epi8(t1, zero), _mm_unpacklo_epi8(b1, zero));
            const __m128i s67 = _mm_add_epi16(_mm_unpackhi_epi8(t1, zero), _mm_unpackhi_epi8(b1, zero));
            // s01 holds the column sums of source pixels 0 and 1, s23 those of 2 and 3. The low
            // halves give pixels 0 and 2, the high halves 1 and 3, so the addition sums pairs 0+1
            // and 2+3. A word reaches at most 4 x 255 = 1020, and 255 after the shift, so the pack
            // never saturates.
            const __m128i first = _mm_add_epi16(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23));
            const __m128i second = _mm_add_epi16(_mm_unpacklo_epi64(s45, s67), _mm_unpackhi_epi64(s45, s67));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_packus_epi16(_mm_srli_epi16(first, 2), _mm_srli_epi16(second, 2)));
        }
#endif
        for (; x < destinationWidth; ++x, top += 8, bottom += 8, out += 4)
            for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((top[c] + top[c + 4] + bottom[c] + bottom[c + 4]) >> 2);
    }
    return true;
}

namespace {

// Where a thread builds its mip chains: the memory stays for the next
// texture (the upload copies it), so that a chain costs neither a fresh
// allocation nor the page faults of touching one; a chain larger than this
// gives its memory back.
constexpr size_t kKeptMipScratchBytes = size_t{16} << 20;

std::vector<uint8_t>& MipScratch() {
    // One buffer per thread lets threads build chains at the same time without a lock.
    thread_local std::vector<uint8_t> scratch;
    return scratch;
}

}  // namespace

// The level count has to come from MipLevelCount or be lower. Asking for 4 levels of 100x60 would
// need 25x15 halved to 12x7, which HalveBox refuses, and the call then returns false with the
// earlier levels still listed.
bool BuildMipChain(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height, int32_t levelCount,
                   std::vector<SMipLevel>& levels) {
    levels.clear();
    if (!pixels || width < 1 || height < 1 || levelCount < 1) return false;
    size_t bytes = 0;
    // Level 0 is left out because it stays in the caller's memory. With rows rounded up to 16
    // bytes, 100x60 at 3 levels needs 208 x 30 + 112 x 15 = 7920 bytes.
    for (int32_t n = 1; n < levelCount; ++n)
        bytes += size_t(surfacefactory::SurfacePitch(width >> n)) * size_t(height >> n);
    std::vector<uint8_t>& scratch = MipScratch();
    try {
        // Reallocates when the buffer is too small, or larger than both this chain and the 16 MiB
        // limit: 10 MiB left over is kept for a 1 MiB chain, while 40 MiB is cut to 1. Clearing
        // first avoids copying old bytes and holding two blocks at once.
        if (scratch.size() < bytes || scratch.size() > std::max(bytes, kKeptMipScratchBytes)) {
            scratch.clear();
            scratch.shrink_to_fit();
            scratch.resize(bytes);
        }
        // Reserved inside the try, so that the push_back calls further down cannot allocate and
        // throw outside it.
        levels.reserve(static_cast<size_t>(levelCount));
    } catch (const std::bad_alloc&) {
        return false;
    }
    levels.push_back({pixels, pitch, width, height});
    uint8_t* at = scratch.data();
    for (int32_t n = 1; n < levelCount; ++n) {
        const SMipLevel above = levels.back();
        const SMipLevel level{at, surfacefactory::SurfacePitch(width >> n), width >> n, height >> n};
        if (!HalveBox(above.pixels, above.pitch, above.width, above.height, at, level.pitch, level.width,
                      level.height))
            return false;
        at += ptrdiff_t{level.pitch} * level.height;
        levels.push_back(level);
    }
    return true;
}

bool BindViewToStage(CGraphEngine* engine, const GpuShaderResourceView& view, int32_t stage, int32_t filter,
                     bool clamp) {
    if (!engine || !view) return false;
    // A negative stage becomes a huge unsigned number here, which SetShaderResource rejects as out
    // of range before any sampler is touched.
    if (!engine->Device().SetShaderResource(static_cast<uint32_t>(stage), view)) return false;
    return engine->SamplerStates().Bind(static_cast<uint32_t>(stage), static_cast<uint32_t>(filter), clamp,
                                        engine->GetContext());
}

namespace {

// One level of the chain in memory, rows one 16-byte-aligned pitch apart as
// in every surface.
struct SMipLevelPixels {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    std::vector<uint8_t> bytes;

    bool Size(int32_t w, int32_t h) {
        if (w < 1 || h < 1) return false;
        width = w;
        height = h;
        pitch = surfacefactory::SurfacePitch(w);
        try {
            bytes.assign(static_cast<size_t>(pitch) * static_cast<size_t>(h), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    // Writes the three colour bytes only; the fourth byte of each pixel and the row padding keep
    // the zeros from Size.
    void Fill(uint8_t red, uint8_t green, uint8_t blue) {
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = bytes.data() + ptrdiff_t{y} * pitch;
            for (int32_t x = 0; x < width; ++x) {
                row[x * 4] = red;
                row[x * 4 + 1] = green;
                row[x * 4 + 2] = blue;
            }
        }
    }
};

// The mip-colouring debug view: level 0 blue, 1 green, 2 red, the rest cyan.
void FillWithLevelColour(SMipLevelPixels& level, int32_t index) {
    static constexpr uint8_t kColours[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 255, 255}};
    const uint8_t* colour = kColours[index < 3 ? index : 3];
    level.Fill(colour[0], colour[1], colour[2]);
}

}  // namespace

CTexture::~CTexture() { ReleaseResources(); }

bool CTexture::Create(ISurface* surface, bool mipLevels) {
    // Runs before the checks, so a failed Create leaves the texture empty rather than showing its
    // old picture. It also lets go of the kept surface, so a caller passing that same surface must
    // hold it by other means, as Restore does.
    ReleaseResources();
    if (!m_engine || !surface || !m_engine->GetDevice()) return false;
    const int32_t width = surface->GetWidth(), height = surface->GetHeight();
    uint8_t* origin = surface->GetPixelAddress(0, 0);
    // The pitch is compared in 64 bits, so width * 4 cannot overflow, and a negative pitch is
    // refused as well.
    if (width < 1 || height < 1 || !origin || surface->GetBitsPerPixel() != 32 ||
        surface->GetPitch() < int64_t{width} * 4)
        return false;
    const bool coloured = mipLevels && m_engine->GetMipColoring();
    const int32_t levelCount = MipLevelCount(width, height, mipLevels);

    // These entries only point at pixels. The surface, the coloured levels or the thread's mip
    // memory behind them must stay unchanged until CreateTexture2D has taken them.
    std::vector<SSubresourceData> initial(static_cast<size_t>(levelCount));
    // The mip-colouring debug view paints each level its own colour into
    // memory of its own; otherwise the chain is halved from the surface.
    std::vector<SMipLevelPixels> colouredLevels;
    std::vector<SMipLevel> chain;
    if (coloured) {
        if (!surface->HasPixels() && !surface->HasAlpha()) return false;
        colouredLevels.resize(static_cast<size_t>(levelCount));
        for (int32_t n = 0; n < levelCount; ++n) {
            SMipLevelPixels& level = colouredLevels[static_cast<size_t>(n)];
            if (!level.Size(width >> n, height >> n)) return false;
            FillWithLevelColour(level, n);
            initial[static_cast<size_t>(n)] = {level.bytes.data(), static_cast<uint32_t>(level.pitch)};
        }
    } else {
        if (surface->GetPitch() > INT32_MAX ||
            !BuildMipChain(origin, static_cast<int32_t>(surface->GetPitch()), width, height, levelCount, chain))
            return false;
        for (size_t n = 0; n < chain.size(); ++n)
            initial[n] = {chain[n].pixels, static_cast<uint32_t>(chain[n].pitch)};
    }

    STexture2DDesc desc;
    desc.width = static_cast<uint32_t>(width);
    desc.height = static_cast<uint32_t>(height);
    desc.mipLevels = static_cast<uint32_t>(levelCount);
    desc.format = EFormat::R8G8B8A8_Unorm;
    // An immutable texture gets its contents at creation and cannot be written later, so a changed
    // picture needs a new Create.
    desc.usage = EUsage::Immutable;
    desc.bindFlags = kBindShaderResource;
    m_texture = m_engine->GetDevice()->CreateTexture2D(desc, initial.data());
    if (!m_texture) return false;
    m_view = m_engine->GetDevice()->CreateShaderResourceView(m_texture);
    if (!m_view) {
        // Texture and view exist together or not at all; IsCreated looks at the view alone.
        m_texture.reset();
        return false;
    }
    // Recorded only once both device objects exist. After a failure there is no kept surface, so
    // Restore finds nothing to do.
    m_source.Assign(surface);
    m_width = width;
    m_height = height;
    m_hasPixels = surface->HasPixels();
    m_hasAlpha = surface->HasAlpha();
    m_mipLevels = mipLevels;
    const int64_t bytes = int64_t{width} * height * 4;
    // An estimate that allows half as much again for the mips: 256x256 counts as 262144 bytes
    // without them and 393216 with them.
    m_memorySize = static_cast<int32_t>(mipLevels ? bytes * 3 / 2 : bytes);
    return true;
}

void CTexture::ReleaseResources() {
    m_view.reset();
    m_texture.reset();
    m_source.Reset();
    m_width = m_height = 0;
    m_hasPixels = m_hasAlpha = m_mipLevels = false;
    m_memorySize = 0;
}

bool CTexture::SetToStage(int32_t stage, int32_t filter, int32_t, bool clamp) {
    return BindViewToStage(m_engine, m_view, stage, filter, clamp);
}

// Keeps the surface, the size and the mip choice, so the getters still answer and Restore has what
// it needs.
bool CTexture::ReleaseDeviceObjects() {
    m_view.reset();
    m_texture.reset();
    return true;
}

bool CTexture::Restore() {
    // A texture that was never filled has nothing to rebuild, which counts as success.
    if (!m_source.IsValid()) return true;
    // Without a device the rebuild could only fail and drop the surface the
    // next one needs.
    if (!m_engine || !m_engine->GetDevice()) return false;
    common::CInterfacePtr<ISurface> source;
    // The surface moves into a local because Create begins by resetting m_source. The mip choice
    // is passed by value, so that reset does not disturb it either.
    source.MoveAssign(m_source);
    return Create(source.Get(), m_mipLevels);
}

void CTexture::DetachEngine() {
    ReleaseDeviceObjects();
    // With no engine, Create and SetToStage return false from here on, and so does Restore if a
    // surface is still kept.
    m_engine = nullptr;
}

}  // namespace graphengined3d11
