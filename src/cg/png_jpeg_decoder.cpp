// libpng and libjpeg report errors by jumping back to the call that started
// the work (libpng through its jump buffer, libjpeg through our exit
// function). The frames that set the jump point create no C++ object that
// would need a destructor on the way back; what they fill lives in a context
// object reached through a pointer that never changes after setjmp.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>

#include "cg/cg_decoder_formats.h"
#include "cg/png_jpeg_decoder.h"

namespace decodecg {

namespace {

// ---- PNG

struct SPNGReadContext {
    // Runs when Decode deletes the context, after success and failure alike, so RunPNGRead can
    // return from any point without freeing libpng's structures itself. An info structure that was
    // never made is passed as null.
    ~SPNGReadContext() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
    }

    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    const uint8_t* cursor = nullptr;
    size_t left = 0;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    size_t rowBytes = 0;
    std::vector<uint8_t> samples;
    std::vector<png_bytep> rows;
};

// Lets through only layouts with whole bytes a pixel that Convert can tell apart by that count: 1,
// 2, 3, 4 or 6. A 16-bit picture with alpha would have 8 and be taken there for 16-bit colour, so
// it is refused.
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
    // png_error does not return, so the copy below runs only when the data holds enough, and the
    // subtraction from the unsigned count cannot wrap.
    if (length > context->left) png_error(png, "PNG data ends early");
    std::memcpy(out, context->cursor, length);
    context->cursor += length;
    context->left -= length;
}

// libpng requires that an error handler never return. The jump lands at the setjmp in RunPNGRead,
// which then returns false.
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
    // Has to be set before the first call below that can fail through PNGErrorCallback. The info
    // structures are made earlier and report failure by a null pointer, checked above.
    if (setjmp(png_jmpbuf(c->png))) return false;
    png_set_read_fn(c->png, c, PNGReadCallback);
    // A picture with a side above the cap fails inside png_read_info, before any sample buffer is
    // sized from its header.
    png_set_user_limits(c->png, kMaxPictureSide, kMaxPictureSide);
    png_read_info(c->png, c->info);
    int interlace = 0;
    int compression = 0;
    int filter = 0;
    png_get_IHDR(c->png, c->info, &c->width, &c->height, &c->bitDepth, &c->colourType, &interlace, &compression,
                 &filter);
    if (!IsAcceptedPNG(c->colourType, c->bitDepth)) return false;
    c->rowBytes = png_get_rowbytes(c->png, c->info);
    // Rows arrive blue first from here on, 16-bit samples moving as pairs of bytes; Convert's
    // indexes depend on this order.
    png_set_bgr(c->png);
    png_set_interlace_handling(c->png);
    png_read_update_info(c->png, c->info);
    // The update recomputes the row size for the transformations asked for. Swapping channels and
    // undoing interlacing leave it alone, and the buffer below and Convert's bytes a pixel both
    // rely on the two being equal.
    if (png_get_rowbytes(c->png, c->info) != c->rowBytes) return false;
    try {
        c->samples.resize(c->rowBytes * c->height);
        c->rows.resize(c->height);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // libpng writes through these pointers, and an interlaced picture is filled in several passes
    // over the same rows, so all must exist at once. With 100 pixels of 3 bytes, row 2 starts at
    // byte 600.
    for (png_uint_32 y = 0; y < c->height; ++y) c->rows[y] = c->samples.data() + c->rowBytes * y;
    png_read_image(c->png, c->rows.data());
    // Reads the chunks after the pixels too, so an error there still refuses the whole picture.
    png_read_end(c->png, c->endInfo);
    return true;
}

class CDecodePNG final : public common::SuicideRefCounter<ICGDecoder> {
public:
    bool GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height) override {
        // The signature, the first chunk's length and its type fill bytes 0 to 15; width and
        // height follow as big-endian numbers at 16 and 20, hence 24 bytes. Bytes 00 00 03 20 give
        // 800.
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
        // Kept on the heap so that a jump out of libpng finds its vectors intact, and the delete
        // below frees them in the ordinary way. The input bytes are only pointed at and must stay
        // valid until then.
        auto* context = new (std::nothrow) SPNGReadContext();
        if (!context) return nullptr;
        context->cursor = data;
        context->left = size_t(size);
        ICGSurface* picture = RunPNGRead(context) ? Convert(*context, factory) : nullptr;
        delete context;
        return picture;
    }

private:
    static ICGSurface* Convert(const SPNGReadContext& c, ISurfaceFactory* factory) {
        // Grey and palette pictures both become alpha-only surfaces: the sample turns into alpha
        // over white. A palette's colours are not looked up, so index 7 is stored as 255, 255,
        // 255, 7.
        const SurfaceKind kind = c.colourType == PNG_COLOR_TYPE_RGB_ALPHA ? SurfaceKind::ColourAndAlpha
                                 : c.colourType == PNG_COLOR_TYPE_RGB     ? SurfaceKind::ColourOnly
                                                                          : SurfaceKind::AlphaOnly;
        SPictureGuard guard{CreatePictureSurface(factory, kind, int32_t(c.width), int32_t(c.height))};
        if (!guard.picture) return nullptr;
        // A row of 10 pixels takes 30 bytes in 8-bit colour, giving 3, and 60 in 16-bit colour,
        // giving 6, which the default case below handles.
        const int bytes = int(c.rowBytes / c.width);  // whole bytes a pixel: depths below 8 are refused
        for (png_uint_32 y = 0; y < c.height; ++y) {
            const uint8_t* in = c.rows[y];
            uint8_t* out = guard.picture->GetPixelAddress(0, int32_t(y));
            for (png_uint_32 x = 0; x < c.width; ++x, in += bytes, out += 4) {
                switch (bytes) {
                case 1:
                case 2:  // grey or palette index (16-bit grey: its high byte, stored first)
                    out[0] = out[1] = out[2] = 255;
                    out[3] = in[0];
                    break;
                case 3:
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                    out[3] = 255;
                    break;
                case 4:
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                    out[3] = in[3];
                    break;
                default:  // 16-bit blue, green, red: the high bytes
                    out[0] = in[4];
                    out[1] = in[2];
                    out[2] = in[0];
                    out[3] = 255;
                    break;
                }
            }
        }
        return guard.Hand();
    }
};

// ---- JPEG

struct SJPEGDecodeContext {
    // Must stay the first member: libjpeg hands back only a pointer to this, and JPEGErrorExit
    // casts it to the whole context to reach the jump buffer.
    jpeg_error_mgr error{};
    std::jmp_buf jump{};
    jpeg_decompress_struct cinfo{};
    // The caller's vector, so a jump out of libjpeg passes over no destructor of it.
    std::vector<uint8_t>* rgb = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Replaces libjpeg's own output function, which prints to the error stream.
void JPEGSilentOutput(j_common_ptr) {}

}  // namespace

// libjpeg expects this never to return; control goes back to the setjmp in RunJPEGDecode, which
// frees the decompressor and returns false.
[[noreturn]] void JPEGErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<SJPEGDecodeContext*>(cinfo->err)->jump, 1);
}

namespace {

bool RunJPEGDecode(SJPEGDecodeContext* c, const uint8_t* data, int32_t size) {
    c->cinfo.err = jpeg_std_error(&c->error);
    c->error.error_exit = JPEGErrorExit;
    c->error.output_message = JPEGSilentOutput;
    // Set before the decompressor is created, since creating it can already fail. Destroying it is
    // still valid then, because the context starts zeroed and libjpeg skips an object without a
    // memory manager.
    if (setjmp(c->jump)) {
        jpeg_destroy_decompress(&c->cinfo);
        return false;
    }
    jpeg_create_decompress(&c->cinfo);
    jpeg_mem_src(&c->cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&c->cinfo, TRUE);
    // Grey (1 component) and four-component pictures stop here. The sides are checked before
    // decompression starts, so the size of the buffer below is bounded by the cap.
    if (c->cinfo.num_components != 3 || c->cinfo.image_width == 0 || c->cinfo.image_height == 0 ||
        c->cinfo.image_width > JDIMENSION(kMaxPictureSide) || c->cinfo.image_height > JDIMENSION(kMaxPictureSide)) {
        jpeg_destroy_decompress(&c->cinfo);
        return false;
    }
    jpeg_start_decompress(&c->cinfo);
    // The rows are laid out at 3 bytes a pixel, so any other output count would not match the
    // stride.
    if (c->cinfo.output_components != 3) {
        jpeg_destroy_decompress(&c->cinfo);
        return false;
    }
    c->width = int32_t(c->cinfo.output_width);
    c->height = int32_t(c->cinfo.output_height);
    const size_t stride = size_t(c->width) * 3;
    try {
        c->rgb->resize(stride * size_t(c->height));
    } catch (const std::bad_alloc&) {
        jpeg_destroy_decompress(&c->cinfo);
        return false;
    }
    while (c->cinfo.output_scanline < c->cinfo.output_height) {
        JSAMPROW row = c->rgb->data() + stride * c->cinfo.output_scanline;
        jpeg_read_scanlines(&c->cinfo, &row, 1);
    }
    jpeg_finish_decompress(&c->cinfo);
    jpeg_destroy_decompress(&c->cinfo);
    return true;
}

}  // namespace

bool DecodeJPEGToRGB(int32_t* width, int32_t* height, const uint8_t* data, int32_t size, std::vector<uint8_t>& rgb) {
    rgb.clear();
    if (!width || !height || !data || size <= 0) return false;
    auto* context = new (std::nothrow) SJPEGDecodeContext();
    if (!context) return false;
    context->rgb = &rgb;
    const bool ok = RunJPEGDecode(context, data, size);
    *width = context->width;
    *height = context->height;
    delete context;
    // Rows decoded before an error are dropped, so the vector is either whole or empty. Width and
    // height may already hold the picture's size even then, so callers must go by the return
    // value.
    if (!ok) rgb.clear();
    return ok;
}

namespace {

class CDecodeJPEG final : public common::SuicideRefCounter<ICGDecoder> {
public:
    // Leaves both outputs untouched. A false here says nothing about whether the picture decodes;
    // this class gives a size only through the surface Decode makes.
    bool GetSize(const uint8_t*, int32_t, int32_t*, int32_t*) override { return false; }

    ICGSurface* Decode(uint8_t* data, int32_t size, ISurfaceFactory* factory) override {
        if (!factory || size <= 0) return nullptr;
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint8_t> rgb;
        if (!DecodeJPEGToRGB(&width, &height, data, size, rgb) || width < 1 || height < 1) return nullptr;
        SPictureGuard guard{CreatePictureSurface(factory, SurfaceKind::ColourOnly, width, height)};
        if (!guard.picture) return nullptr;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = rgb.data() + size_t(y) * size_t(width) * 3;
            uint8_t* out = guard.picture->GetPixelAddress(0, y);
            // Source and surface both run red first, so unlike the PNG rows nothing is swapped;
            // only the opaque alpha byte is added, 3 bytes in making 4 out.
            for (int32_t x = 0; x < width; ++x, in += 3, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 255;
            }
        }
        return guard.Hand();
    }
};

}  // namespace

ICGDecoder* CreatePNGDecoder() { return new CDecodePNG(); }
ICGDecoder* CreateJPEGDecoder() { return new CDecodeJPEG(); }

}  // namespace decodecg
