// libpng and libjpeg report errors by jumping back to the call that started
// the work (libpng through its jump buffer, libjpeg through our exit
// function). The frames that set the jump point create no C++ object that
// would need a destructor on the way back; what they fill lives in a context
// object reached through a pointer that never changes after setjmp. Both
// libraries write their rows straight into the new surface, already in its
// red, green, blue, alpha order.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include <jpeglib.h>

#include "cg/codecs/ajp_mask.h"
#include "cg/codecs/cg_decoder_formats.h"

namespace decodecg {

namespace {

// ---- PNG

struct SPNGReadContext {
    ~SPNGReadContext() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
        if (picture) picture->Release();
    }

    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    const uint8_t* cursor = nullptr;
    size_t left = 0;
    ISurfaceFactory* factory = nullptr;
    CCGSurface* picture = nullptr;
    std::vector<png_bytep> rows;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colourType = 0;
};

bool IsAcceptedPNG(int colourType, int bitDepth) {
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_RGB: return bitDepth == 8 || bitDepth == 16;
    case PNG_COLOR_TYPE_PALETTE:
    case PNG_COLOR_TYPE_RGB_ALPHA: return bitDepth == 8;
    default: return false;
    }
}

}  // namespace

// A read past the data is an error, not a short read: libpng would go on
// with whatever its buffer held before.
void PNGReadCallback(png_structp png, png_bytep out, png_size_t length) {
    auto* context = static_cast<SPNGReadContext*>(png_get_io_ptr(png));
    if (length > context->left) png_error(png, "PNG data ends early");
    std::memcpy(out, context->cursor, length);
    context->cursor += length;
    context->left -= length;
}

[[noreturn]] void PNGErrorCallback(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Decoders report nothing; libpng's own warnings would go to the terminal.
void PNGWarningCallback(png_structp, png_const_charp) {}

namespace {

bool RunPNGRead(SPNGReadContext* c) {
    c->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PNGErrorCallback, PNGWarningCallback);
    if (!c->png) return false;
    c->info = png_create_info_struct(c->png);
    c->endInfo = png_create_info_struct(c->png);
    if (!c->info || !c->endInfo) return false;
    if (setjmp(png_jmpbuf(c->png))) return false;
    png_set_read_fn(c->png, c, PNGReadCallback);
    png_set_user_limits(c->png, kMaxPictureSide, kMaxPictureSide);
    // Only the critical chunks and tRNS shape the picture; every other chunk
    // is skipped unread, as a text chunk inflates up to 8 MB (a few KB each,
    // a thousand a file) and would be kept until the picture is made.
    png_set_keep_unknown_chunks(c->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(c->png, c->info);
    int bitDepth = 0;
    int interlace = 0;
    int compression = 0;
    int filter = 0;
    png_get_IHDR(c->png, c->info, &c->width, &c->height, &bitDepth, &c->colourType, &interlace, &compression, &filter);
    if (!IsAcceptedPNG(c->colourType, bitDepth) || !IsPictureSizeAllowed(c->width, c->height)) return false;
    // 16-bit samples keep their high byte; RGB gains an opaque alpha byte.
    if (bitDepth == 16) png_set_strip_16(c->png);
    if (c->colourType == PNG_COLOR_TYPE_RGB) png_set_filler(c->png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(c->png);
    png_read_update_info(c->png, c->info);
    const bool mask = c->colourType == PNG_COLOR_TYPE_GRAY || c->colourType == PNG_COLOR_TYPE_PALETTE;
    if (png_get_rowbytes(c->png, c->info) != size_t(c->width) * (mask ? 1 : 4)) return false;
    const SurfaceKind kind = mask ? SurfaceKind::AlphaOnly
                             : c->colourType == PNG_COLOR_TYPE_RGB ? SurfaceKind::ColourOnly
                                                                   : SurfaceKind::ColourAndAlpha;
    // Every row is read into the surface or the read fails; a one-byte row
    // is spread over its four bytes afterwards.
    c->picture = CreatePictureToOverwrite(c->factory, kind, int32_t(c->width), int32_t(c->height));
    if (!c->picture) return false;
    try {
        c->rows.resize(c->height);
    } catch (const std::bad_alloc&) {
        return false;
    }
    ISurface* surface = c->picture->Surface();
    uint8_t* const firstRow = surface->GetPixelAddress(0, 0);
    const ptrdiff_t pitch = surface->GetPitch();
    for (png_uint_32 y = 0; y < c->height; ++y) c->rows[y] = firstRow + ptrdiff_t(y) * pitch;
    png_read_image(c->png, c->rows.data());
    png_read_end(c->png, c->endInfo);
    return true;
}

// A grey or palette row arrives as one byte a pixel at the start of its
// surface row; spread from the right, it becomes white with that byte as
// alpha.
void SpreadPNGMaskRow(uint8_t* row, png_uint_32 width) {
    for (png_uint_32 x = width; x-- > 0;) {
        const uint8_t v = row[x];
        uint8_t* o = row + 4 * size_t(x);
        o[0] = o[1] = o[2] = 255;
        o[3] = v;
    }
}

class CDecodePNG final : public common::SuicideRefCounter<ICGDecoder> {
public:
    bool GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height) override {
        if (!data || size < 24) return false;
        auto big = [&](int at) {
            return int32_t(uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 |
                           uint32_t{data[at + 3]});
        };
        *width = big(16);
        *height = big(20);
        return true;
    }

    ICGSurface* Decode(uint8_t* data, int32_t size, ISurfaceFactory* factory) override {
        if (!factory || !data || size <= 0) return nullptr;
        auto* context = new (std::nothrow) SPNGReadContext();
        if (!context) return nullptr;
        context->cursor = data;
        context->left = size_t(size);
        context->factory = factory;
        ICGSurface* picture = nullptr;
        try {
            if (RunPNGRead(context)) {
                if (context->colourType == PNG_COLOR_TYPE_GRAY || context->colourType == PNG_COLOR_TYPE_PALETTE)
                    for (png_bytep row : context->rows) SpreadPNGMaskRow(row, context->width);
                picture = context->picture;
                context->picture = nullptr;
            }
        } catch (const std::bad_alloc&) {
            picture = nullptr;
        }
        delete context;
        return picture;
    }
};

// ---- JPEG

struct SJPEGDecodeContext {
    jpeg_error_mgr error{};
    std::jmp_buf jump{};
    jpeg_decompress_struct cinfo{};
    ISurfaceFactory* factory = nullptr;
    CCGSurface* picture = nullptr;
    // A surface to decode into when the stream is of its size, with the
    // alpha plane that fills its fourth bytes; otherwise `picture` is made.
    ISurface* onto = nullptr;
    const uint8_t* ontoAlpha = nullptr;
    bool wroteOnto = false;
    // The one row every row of a stream of another size than `onto` is
    // decoded into and dropped.
    std::unique_ptr<uint8_t[]> droppedRow;
};

void JPEGSilentOutput(j_common_ptr) {}

}  // namespace

[[noreturn]] void JPEGErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<SJPEGDecodeContext*>(cinfo->err)->jump, 1);
}

namespace {

// A block row is 8 or 16 pixel rows high: up to eight rows a call keep the
// calls few.
constexpr JDIMENSION kJPEGRowsPerRead = 8;

bool RunJPEGDecode(SJPEGDecodeContext* c, const uint8_t* data, int32_t size) {
    c->cinfo.err = jpeg_std_error(&c->error);
    c->error.error_exit = JPEGErrorExit;
    c->error.output_message = JPEGSilentOutput;
    if (setjmp(c->jump)) {
        jpeg_destroy_decompress(&c->cinfo);
        return false;
    }
    jpeg_create_decompress(&c->cinfo);
    jpeg_mem_src(&c->cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&c->cinfo, TRUE);
    // Only 3-component streams: grey and CMYK are refused.
    if (c->cinfo.num_components != 3 || c->cinfo.image_width == 0 || c->cinfo.image_height == 0 ||
        !IsPictureSizeAllowed(c->cinfo.image_width, c->cinfo.image_height) ||
        CountJPEGScans(data, size_t(size), false) > kMaxJPEGScans) {
        jpeg_destroy_decompress(&c->cinfo);
        return false;
    }
    c->cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&c->cinfo);
    if (c->cinfo.output_components != 4) {
        jpeg_destroy_decompress(&c->cinfo);
        return false;
    }
    const int32_t width = int32_t(c->cinfo.output_width);
    const int32_t height = int32_t(c->cinfo.output_height);
    c->wroteOnto = c->onto && c->onto->GetWidth() == width && c->onto->GetHeight() == height;
    if (c->onto && !c->wroteOnto) {
        // Decoded only to learn whether it decodes: its size costs one row.
        c->droppedRow.reset(new (std::nothrow) uint8_t[size_t(width) * 4]);
        if (!c->droppedRow) {
            jpeg_destroy_decompress(&c->cinfo);
            return false;
        }
        JSAMPROW rows[kJPEGRowsPerRead];
        std::fill(std::begin(rows), std::end(rows), c->droppedRow.get());
        while (c->cinfo.output_scanline < c->cinfo.output_height)
            (void)jpeg_read_scanlines(&c->cinfo, rows,
                                      std::min<JDIMENSION>(kJPEGRowsPerRead, c->cinfo.output_height - c->cinfo.output_scanline));
        jpeg_finish_decompress(&c->cinfo);
        jpeg_destroy_decompress(&c->cinfo);
        return true;
    }
    if (!c->wroteOnto) {
        // The loop below reads until libjpeg has given every row, all four
        // bytes of each pixel; a stream that ends early still gives rows
        // (libjpeg makes up the missing data), and an error jumps out and
        // the picture is released.
        c->picture = CreatePictureToOverwrite(c->factory, SurfaceKind::ColourOnly, width, height);
        if (!c->picture) {
            jpeg_destroy_decompress(&c->cinfo);
            return false;
        }
    }
    // Rows are handed over a batch at a time, each pointing straight into the
    // surface, found from its pitch rather than asked for row by row. An
    // alpha plane goes into the rows just made, while they are in cache.
    ISurface* surface = c->wroteOnto ? c->onto : c->picture->Surface();
    const uint8_t* alpha = c->wroteOnto ? c->ontoAlpha : nullptr;
    uint8_t* const firstRow = surface->GetPixelAddress(0, 0);
    const ptrdiff_t pitch = surface->GetPitch();
    JSAMPROW rows[kJPEGRowsPerRead];
    while (c->cinfo.output_scanline < c->cinfo.output_height) {
        const JDIMENSION next = c->cinfo.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kJPEGRowsPerRead, c->cinfo.output_height - next);
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = firstRow + ptrdiff_t(next + i) * pitch;
        const JDIMENSION made = jpeg_read_scanlines(&c->cinfo, rows, count);
        if (alpha)
            for (JDIMENSION i = 0; i < made; ++i)
                FillAlphaBytes(rows[i], alpha + ptrdiff_t(next + i) * width, width);
    }
    jpeg_finish_decompress(&c->cinfo);
    jpeg_destroy_decompress(&c->cinfo);
    return true;
}

// The context lives on the heap: it holds the jump buffer and everything
// the decode fills, away from the frames that longjmp crosses.
bool RunJPEGDecodeFromData(const uint8_t* data, int32_t size, ISurfaceFactory* factory, ISurface* onto,
                           const uint8_t* ontoAlpha, bool& wroteOnto, CCGSurface** picture) {
    wroteOnto = false;
    if (!factory || !data || size <= 0) return false;
    auto* context = new (std::nothrow) SJPEGDecodeContext();
    if (!context) return false;
    context->factory = factory;
    context->onto = onto;
    context->ontoAlpha = ontoAlpha;
    bool ok = false;
    try {
        ok = RunJPEGDecode(context, data, size);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    wroteOnto = ok && context->wroteOnto;
    if (ok && picture) {
        *picture = context->picture;
        context->picture = nullptr;
    }
    if (context->picture) context->picture->Release();
    delete context;
    return ok;
}

class CDecodeJPEG final : public common::SuicideRefCounter<ICGDecoder> {
public:
    bool GetSize(const uint8_t*, int32_t, int32_t*, int32_t*) override { return false; }

    ICGSurface* Decode(uint8_t* data, int32_t size, ISurfaceFactory* factory) override {
        CCGSurface* picture = nullptr;
        bool wrote = false;
        if (!RunJPEGDecodeFromData(data, size, factory, nullptr, nullptr, wrote, &picture)) return nullptr;
        return picture;
    }
};

}  // namespace

bool DecodeJPEGOnto(const uint8_t* data, int32_t size, ISurfaceFactory* factory, ISurface* target,
                    const uint8_t* alpha, bool& wrote) {
    return RunJPEGDecodeFromData(data, size, factory, target, alpha, wrote, nullptr);
}

int32_t CountJPEGScans(const uint8_t* data, size_t size, bool masked) {
    const auto at = [&](size_t i) -> uint8_t {
        return masked && i < 16 ? uint8_t(data[i] ^ uint8_t(kAJPMaskKeyWords[i / 4] >> (8 * (i % 4)))) : data[i];
    };
    if (!data || size < 4 || at(0) != 0xFF || at(1) != 0xD8) return 0;
    int32_t scans = 0;
    size_t i = 2;
    while (i + 1 < size) {
        if (at(i) != 0xFF) {
            // Entropy-coded data or garbage, up to the next marker.
            if (i < 16) {
                ++i;
                continue;
            }
            const void* next = std::memchr(data + i, 0xFF, size - i);
            i = next ? size_t(static_cast<const uint8_t*>(next) - data) : size;
            continue;
        }
        const uint8_t code = at(i + 1);
        // Fill bytes, a stuffed zero, restart markers and TEM have no length.
        if (code == 0xFF) {
            ++i;
            continue;
        }
        if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {
            i += 2;
            continue;
        }
        if (code == 0xD9 || i + 3 >= size) break;
        if (code == 0xDA) ++scans;
        i += 2 + (size_t(at(i + 2)) << 8 | at(i + 3));
    }
    return scans;
}

ICGDecoder* CreatePNGDecoder() { return new CDecodePNG(); }
ICGDecoder* CreateJPEGDecoder() { return new CDecodeJPEG(); }

}  // namespace decodecg
