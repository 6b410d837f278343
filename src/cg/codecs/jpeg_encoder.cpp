// libjpeg reports errors by calling an exit function that must not return:
// ours jumps back to the call that started the work. Everything that lives
// across the jump is reached through the context, never through a local that
// changes after setjmp.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>

#include "cg/codecs/cg_encoder.h"
#include "cg/codecs/cg_encoder_formats.h"

namespace encodecg {

namespace {

// The error manager must stay the first member: libjpeg hands back only a pointer to it, and the
// exit function casts that pointer to the whole context to find the jump buffer.
struct SJPEGCompressContext {
    jpeg_error_mgr error{};
    std::jmp_buf jump{};
    jpeg_compress_struct cinfo{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

[[noreturn]] void JPEGEncodeErrorExit(j_common_ptr cinfo) {
    auto* context = reinterpret_cast<SJPEGCompressContext*>(cinfo->err);
    std::longjmp(context->jump, 1);
}

// Replaces libjpeg's default, which prints messages to stderr.
void JPEGEncodeSilentOutput(j_common_ptr) {}

// No C++ object is alive in this frame between setjmp and any jump.
bool RunJPEGCompress(SJPEGCompressContext* context, const uint8_t* samples, int32_t width, int32_t height,
                     int components, int quality) {
    // The error manager is installed before jpeg_create_compress, since that call can itself fail
    // and needs somewhere to report.
    context->cinfo.err = jpeg_std_error(&context->error);
    context->error.error_exit = JPEGEncodeErrorExit;
    context->error.output_message = JPEGEncodeSilentOutput;
    if (setjmp(context->jump)) {
        jpeg_destroy_compress(&context->cinfo);
        return false;
    }
    jpeg_create_compress(&context->cinfo);
    // With a null buffer and zero size, libjpeg allocates the output itself and enlarges it as
    // needed.
    jpeg_mem_dest(&context->cinfo, &context->buffer, &context->size);
    context->cinfo.image_width = static_cast<JDIMENSION>(width);
    context->cinfo.image_height = static_cast<JDIMENSION>(height);
    context->cinfo.input_components = components;
    context->cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so it is set first; the quality comes after them
    // because they would reset it.
    jpeg_set_defaults(&context->cinfo);
    jpeg_set_quality(&context->cinfo, quality, TRUE);
    jpeg_start_compress(&context->cinfo, TRUE);
    const size_t stride = size_t(width) * size_t(components);
    while (context->cinfo.next_scanline < context->cinfo.image_height) {
        // libjpeg advances next_scanline itself, so it also locates the input row: at width 640
        // with 3 components the stride is 1920, and row 2 starts at byte 3840. The cast only
        // satisfies the library's type, as the samples are not modified.
        JSAMPROW row = const_cast<JSAMPROW>(samples + context->cinfo.next_scanline * stride);
        jpeg_write_scanlines(&context->cinfo, &row, 1);
    }
    // Writes out what is still buffered and sets the final buffer and size, so neither is read
    // before this returns.
    jpeg_finish_compress(&context->cinfo);
    jpeg_destroy_compress(&context->cinfo);
    return true;
}

}  // namespace

bool CompressToJPEG(const uint8_t* samples, size_t sampleCount, int32_t width, int32_t height, int components,
                    int quality, std::vector<uint8_t>& out) {
    out.clear();
    // The signs are checked before the casts to size_t. A 4 by 2 colour picture must come with
    // exactly 24 samples.
    if (!samples || width < 1 || height < 1 || (components != 1 && components != 3) ||
        sampleCount != size_t(width) * size_t(height) * size_t(components))
        return false;
    auto* context = new (std::nothrow) SJPEGCompressContext();
    if (!context) return false;
    const bool done = RunJPEGCompress(context, samples, width, height, components, quality);
    bool ok = false;
    if (done && context->buffer && context->size > 0) {
        // A failed copy is caught here so that the buffer and context below are still freed.
        try {
            out.assign(context->buffer, context->buffer + context->size);
            ok = true;
        } catch (const std::bad_alloc&) {
            out.clear();
        }
    }
    // The buffer came from libjpeg's malloc, so it is freed with free and not delete.
    std::free(context->buffer);
    delete context;
    return ok;
}

bool EncodeRGBToJPEG(const std::vector<uint8_t>& rgb, int32_t width, int32_t height, std::vector<uint8_t>& out) {
    return CompressToJPEG(rgb.data(), rgb.size(), width, height, 3, 80, out);
}

namespace {

class CEncodeJPEG final : public common::SuicideRefCounter<IEncodeCG> {
public:
    // Repacks the surface's four-byte pixels into tight three-byte ones, dropping the fourth byte,
    // and compresses the result. An absent or empty surface, a libjpeg error or lack of memory all
    // give null.
    IMemory* Encode(ISurface* surface, int32_t) override {
        if (!surface) return nullptr;
        const int32_t width = surface->GetWidth();
        const int32_t height = surface->GetHeight();
        if (width <= 0 || height <= 0 || !surface->GetPixelAddress(0, 0)) return nullptr;
        try {
            std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
            for (int32_t y = 0; y < height; ++y) {
                // Each row's address is asked for anew, so surface rows need not follow one
                // another without gaps.
                const uint8_t* in = surface->GetPixelAddress(0, y);
                uint8_t* o = rgb.data() + size_t(y) * size_t(width) * 3;
                for (int32_t x = 0; x < width; ++x, in += 4, o += 3) {
                    o[0] = in[0];
                    o[1] = in[1];
                    o[2] = in[2];
                }
            }
            std::vector<uint8_t> jpeg;
            if (!EncodeRGBToJPEG(rgb, width, height, jpeg)) return nullptr;
            return new common::CIMemory(jpeg.data(), jpeg.size());
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
};

}  // namespace

IEncodeCG* CreateJPEGEncoder() { return new CEncodeJPEG(); }

}  // namespace encodecg
