/*
 * Builds picture files in memory, byte by byte for QNT, AJP, BMP and TGA and through libjpeg and
 * libpng for JPEG and PNG. The hand-laid writers fill a zeroed header with the true value or the
 * caller's override, then append the encoded planes or rows. AJP draws on two others, taking its
 * colour part from the JPEG writer and its alpha part from the zlib helper. Where libjpeg or
 * libpng is driven directly, a small function holds the setjmp, and its caller owns the buffers in
 * a context struct, so that an error jump skips no destructor.
 */
#include "tools/cg/cg_writers.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "cg/codecs/ajp_mask.h"
#include "cg/codecs/cg_decoder_formats.h"
#include "cg/codecs/cg_encoder_formats.h"
#include "cg/codecs/qnt_codec.h"

namespace cgtools {

namespace {

// Overwrites four bytes in place and never grows the vector, so the caller sizes the header first.
// Going through uint32_t keeps the shifts defined for negative values: 300 becomes 2C 01 00 00,
// and -1 becomes four FF bytes.
void PutLE32(std::vector<uint8_t>& out, size_t at, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// GCC 12 at -O3 reports a false out-of-bounds copy for a range inserted
// after a fixed-size header (GCC bug 105329's family); growing first avoids it.
void AppendBytes(std::vector<uint8_t>& out, std::string_view bytes) {
    if (bytes.empty()) return;
    const size_t at = out.size();
    out.resize(at + bytes.size());
    std::memcpy(out.data() + at, bytes.data(), bytes.size());
}

// Blue, green, red, alpha rows, as the QNT planes read them.
std::vector<uint8_t> ToBGRA(const SPixels& pixels) {
    // Swapping bytes 0 and 2 of each pixel turns red-first into blue-first and leaves green and
    // alpha where they are. It works on a copy, as the caller's picture is const.
    std::vector<uint8_t> bgra(pixels.rgba);
    for (size_t i = 0; i + 3 < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    return bgra;
}

}  // namespace

// A linear congruential generator whose unsigned arithmetic wraps by design, so a seed gives the
// same bytes on every platform. Each byte comes from bits 23 to 30 of the state, because the low
// bits of such a generator repeat after very short periods.
SPixels MakePattern(int32_t width, int32_t height, uint32_t seed) {
    SPixels p{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
    uint32_t state = seed * 2654435761u + 12345u;
    for (uint8_t& b : p.rgba) {
        state = state * 1103515245u + 12345u;
        b = uint8_t(state >> 23);
    }
    return p;
}

SPixels MakeGradient(int32_t width, int32_t height) {
    SPixels p{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* px = p.At(x, y);
            // The divisor is width - 1 so that the last column reaches 255: at width 5, x = 1
            // gives 63 and x = 4 gives 255. A picture one pixel wide would divide by zero, hence
            // the 1; the next line does the same for the height.
            px[0] = uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
            px[1] = uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
            // The modulo term adds a ripple of 0 to 4, so the blue channel is not a pure ramp.
            // Alpha below runs from 255 down to 192 and starts again every 64 steps of x + y.
            px[2] = uint8_t((x + y) / 4 + ((x * 7 + y * 13) % 5));
            px[3] = uint8_t(255 - (x + y) % 64);
        }
    }
    return p;
}

std::string Deflate(const std::string& bytes) {
    // compressBound gives the worst-case size, so compress2 cannot run out of room. The call then
    // replaces size with the length really written, and the string is cut to it. Empty input still
    // yields a short, valid stream, so an empty result means failure.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), 9) != Z_OK)
        return std::string();
    out.resize(size);
    return out;
}

std::vector<uint8_t> WriteQNT(const SPixels& pixels, const SQNTOptions& options) {
    const std::vector<uint8_t> bgra = ToBGRA(pixels);
    const int32_t pitch = pixels.width * 4;
    std::string colour;
    std::string alpha;
    // Raw bytes win over the colour switch, so they are written even when colour is false. With
    // neither, the plane stays empty and its size field becomes 0 unless overridden. Alpha follows
    // the same order.
    if (options.rawColour) {
        colour = *options.rawColour;
    } else if (options.colour) {
        const auto residuals = encodecg::FilterQNTColor(bgra.data(), pixels.width, pixels.height, pitch);
        const auto blocked = encodecg::InterleaveQNTColor(residuals, pixels.width, pixels.height);
        colour = Deflate(std::string(blocked.begin(), blocked.end()));
    }
    if (options.rawAlpha) {
        alpha = *options.rawAlpha;
    } else if (options.alpha) {
        const auto residuals = encodecg::FilterQNTAlpha(bgra.data(), pixels.width, pixels.height, pitch);
        alpha = Deflate(std::string(residuals.begin(), residuals.end()));
    }

    const bool v0 = options.version == 0;
    const int32_t headerSize = options.headerSize >= 0 ? options.headerSize
                               : v0                    ? qntcodec::kQNTVersion0HeaderSize
                                                       : qntcodec::kQNTHeaderSize;
    // Version 0 has no header-size field, so its eight 4-byte fields start at 8 and end at 40; the
    // others store the size at 8 and end at 44.
    const size_t fieldsEnd = v0 ? 40 : 44;
    // The buffer holds at least all the fields, even when the requested header is shorter, so the
    // writes below stay in bounds. The resize after them makes the true cut: with headerSize 20
    // all 44 bytes are filled, then only 20 are kept and the colour plane starts at 20.
    std::vector<uint8_t> out(std::max<size_t>(fieldsEnd, size_t(headerSize)), 0);
    // Four bytes are copied, so the literal's terminating zero is part of the signature.
    std::memcpy(out.data(), "QNT", 4);
    PutLE32(out, 4, options.version);
    size_t at = 8;
    if (!v0) {
        PutLE32(out, at, headerSize);
        at += 4;
    }
    const int32_t fields[] = {options.x,
                              options.y,
                              options.width.value_or(pixels.width),
                              options.height.value_or(pixels.height),
                              options.bitDepth,
                              1,
                              options.colourSize.value_or(int32_t(colour.size())),
                              options.alphaSize.value_or(int32_t(alpha.size()))};
    for (const int32_t field : fields) {
        PutLE32(out, at, field);
        at += 4;
    }
    out.resize(size_t(headerSize));
    AppendBytes(out, colour);
    AppendBytes(out, alpha);
    return out;
}

std::vector<uint8_t> WriteAJP(const SPixels& pixels, const SAJPOptions& options) {
    std::string colour;
    std::string alpha;
    if (options.rawColour) {
        colour = *options.rawColour;
    } else if (options.colour) {
        // Setting either override swaps the whole picture for a pattern, and the side left unset
        // comes from the picture. The header below still states the picture's own size, which
        // gives the mismatch.
        const SPixels drawn = options.colourWidth || options.colourHeight
                                  ? MakePattern(options.colourWidth.value_or(pixels.width),
                                                options.colourHeight.value_or(pixels.height), 11)
                                  : pixels;
        const auto jpeg = WriteJPEG(drawn, options.quality);
        colour.assign(jpeg.begin(), jpeg.end());
    }
    if (options.rawAlpha) {
        alpha = *options.rawAlpha;
    } else if (options.alpha) {
        std::string plane;
        // Starts at byte 3 and steps by 4, which picks out the alpha byte of each pixel in row
        // order, one byte a pixel and without row padding.
        for (size_t i = 3; i < pixels.rgba.size(); i += 4) plane.push_back(char(pixels.rgba[i]));
        alpha = Deflate(plane);
    }
    // Masking comes after the raw overrides, so those are masked too, and before the header is
    // filled. It works in place on each part separately and leaves the lengths used for sizes and
    // offsets unchanged.
    if (options.mask) {
        decodecg::ToggleAJPMask(reinterpret_cast<uint8_t*>(colour.data()), int32_t(colour.size()));
        decodecg::ToggleAJPMask(reinterpret_cast<uint8_t*>(alpha.data()), int32_t(alpha.size()));
    }
    // Four signature bytes and nine 4-byte fields make 40. The parts follow directly: a colour
    // part of 500 bytes puts alpha at 540, and without colour alpha sits at 40. An empty part gets
    // offset 0.
    constexpr int32_t kHeader = 40;
    std::vector<uint8_t> out(kHeader, 0);
    std::memcpy(out.data(), "AJP", 4);
    const int32_t fields[] = {options.version,
                              kHeader,
                              pixels.width,
                              pixels.height,
                              options.colourOffset.value_or(colour.empty() ? 0 : kHeader),
                              options.colourSize.value_or(int32_t(colour.size())),
                              options.alphaOffset.value_or(alpha.empty() ? 0 : kHeader + int32_t(colour.size())),
                              options.alphaSize.value_or(int32_t(alpha.size())),
                              options.alphaLength.value_or(pixels.width * pixels.height)};
    for (size_t i = 0; i < 9; ++i) PutLE32(out, 4 + 4 * i, fields[i]);
    AppendBytes(out, colour);
    AppendBytes(out, alpha);
    return out;
}

std::vector<uint8_t> WriteBMP(const SPixels& pixels, const SBMPOptions& options) {
    const int32_t entries = options.bitCount == 8 ? (options.coloursUsed == 0 ? 256 : options.coloursUsed) : 0;
    // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits take 9 bytes and are stored
    // in 12. The padding stays zero from the vector's construction.
    const size_t rowBytes = (size_t(pixels.width) * size_t(options.bitCount) / 8 + 3) & ~size_t(3);
    // The file header of 14 bytes and the info header of 40 come first, then 4 bytes a palette
    // entry. A full 8-bit palette therefore puts the pixels at 1078.
    const size_t pixelOffset = 54 + 4 * size_t(entries);
    std::vector<uint8_t> out(pixelOffset + rowBytes * size_t(pixels.height), 0);
    out[0] = 'B';
    out[1] = 'M';
    PutLE32(out, 2, int32_t(out.size()));
    PutLE32(out, 10, int32_t(pixelOffset));
    PutLE32(out, 14, 40);
    PutLE32(out, 18, pixels.width);
    PutLE32(out, 22, options.topDown ? -pixels.height : pixels.height);
    out[26] = 1;
    out[28] = uint8_t(options.bitCount);
    out[29] = uint8_t(options.bitCount >> 8);
    PutLE32(out, 34, int32_t(rowBytes * size_t(pixels.height)));
    PutLE32(out, 46, options.coloursUsed);
    // The three colour bytes run differently so that a swapped channel shows: entry 100 is blue
    // 100, green 44 (300 wrapped to a byte) and red 155. The fourth byte stays zero.
    for (int32_t i = 0; i < entries; ++i) {
        out[54 + 4 * size_t(i)] = uint8_t(i);
        out[55 + 4 * size_t(i)] = uint8_t(i * 3);
        out[56 + 4 * size_t(i)] = uint8_t(255 - i);
    }
    for (int32_t r = 0; r < pixels.height; ++r) {
        // r counts rows as stored and y rows of the picture. Bottom-up files store the last row
        // first, so at height 10 stored row 0 is picture row 9.
        const int32_t y = options.topDown ? r : pixels.height - 1 - r;
        uint8_t* row = out.data() + pixelOffset + rowBytes * size_t(r);
        for (int32_t x = 0; x < pixels.width; ++x) {
            const uint8_t* px = pixels.At(x, y);
            // Other bit counts write no pixels: the header states the odd depth and the rows stay
            // zero.
            switch (options.bitCount) {
            case 8: row[x] = px[3]; break;
            case 24:
            case 32: {
                uint8_t* o = row + size_t(x) * size_t(options.bitCount / 8);
                o[0] = px[2];
                o[1] = px[1];
                o[2] = px[0];
                if (options.bitCount == 32) o[3] = px[3];
                break;
            }
            default: break;
            }
        }
    }
    return out;
}

namespace {

// Run-length packets over one run of pixels (each `bytes` long): repeats
// for two or more equal pixels, literal packets otherwise, 128 at most.
void AppendTGAPackets(std::vector<uint8_t>& out, const std::vector<uint8_t>& run, int bytes) {
    // Counts whole pixels; i always points at the first one not yet packed. A packet's low seven
    // bits hold its length less one, which is why both loops stop at 128.
    const size_t count = run.size() / size_t(bytes);
    auto same = [&](size_t a, size_t b) {
        return std::memcmp(run.data() + a * size_t(bytes), run.data() + b * size_t(bytes), size_t(bytes)) == 0;
    };
    size_t i = 0;
    while (i < count) {
        size_t n = 1;
        while (i + n < count && n < 128 && same(i, i + n)) ++n;
        if (n >= 2) {
            // The high bit marks a repeat packet, followed by a single pixel: five equal pixels
            // give 0x84 and one copy.
            out.push_back(uint8_t(0x80 | (n - 1)));
            out.insert(out.end(), run.begin() + long(i * size_t(bytes)), run.begin() + long((i + 1) * size_t(bytes)));
        } else {
            // A literal packet grows until the next pixel would start a repeat. For A B C C C it
            // stops before the first C, giving 0x01 A B and then 0x82 C. The last pixel has no
            // successor to compare with and is taken in.
            n = 1;
            while (i + n < count && n < 128 && !(i + n + 1 < count && same(i + n, i + n + 1))) ++n;
            out.push_back(uint8_t(n - 1));
            out.insert(out.end(), run.begin() + long(i * size_t(bytes)), run.begin() + long((i + n) * size_t(bytes)));
        }
        i += n;
    }
}

}  // namespace

std::vector<uint8_t> WriteTGA(const SPixels& pixels, const STGAOptions& options) {
    const int bytes = options.depth / 8;
    std::vector<uint8_t> out(18, 0);
    out[0] = uint8_t(options.idField.size());
    out[2] = uint8_t(options.type);
    out[12] = uint8_t(pixels.width);
    out[13] = uint8_t(pixels.width >> 8);
    out[14] = uint8_t(pixels.height);
    out[15] = uint8_t(pixels.height >> 8);
    out[16] = uint8_t(options.depth);
    // The low four bits state the number of alpha bits per pixel, 8 at depth 32; 0x20 says that
    // the first stored row is the top one.
    out[17] = uint8_t((options.depth == 32 ? 8 : 0) | (options.topLeftOrigin ? 0x20 : 0));
    AppendBytes(out, options.idField);
    std::vector<uint8_t> all;
    for (int32_t r = 0; r < pixels.height; ++r) {
        const int32_t y = options.topLeftOrigin ? r : pixels.height - 1 - r;
        std::vector<uint8_t> row;
        for (int32_t x = 0; x < pixels.width; ++x) {
            const uint8_t* px = pixels.At(x, y);
            row.insert(row.end(), {px[2], px[1], px[0]});
            if (bytes == 4) row.push_back(px[3]);
        }
        // Packing each row on its own ends every packet at the row's edge. Otherwise the rows
        // gather in `all`, and packing them together after the loop lets a packet run over an
        // edge.
        if (options.type == 10 && !options.packetsAcrossRows)
            AppendTGAPackets(out, row, bytes);
        else
            all.insert(all.end(), row.begin(), row.end());
    }
    // When the rows were already packed one by one, `all` is empty and the else branch appends
    // nothing.
    if (options.type == 10 && options.packetsAcrossRows)
        AppendTGAPackets(out, all, bytes);
    else
        out.insert(out.end(), all.begin(), all.end());
    // The footer is 26 bytes: two 4-byte offsets, zero because there is no extension or developer
    // area, and 18 signature bytes. sizeof counts the terminating zero, which belongs to the
    // signature.
    if (options.footer) {
        out.insert(out.end(), 8, 0);
        const char signature[] = "TRUEVISION-XFILE.";
        out.insert(out.end(), signature, signature + sizeof signature);
    }
    return out;
}

std::vector<uint8_t> WriteJPEG(const std::vector<uint8_t>& samples, int32_t width, int32_t height, int components,
                               int quality) {
    std::vector<uint8_t> out;
    encodecg::CompressToJPEG(samples.data(), samples.size(), width, height, components, quality, out);
    return out;
}

std::vector<uint8_t> WriteJPEG(const SPixels& pixels, int quality) {
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.rgba.size() / 4 * 3);
    for (size_t i = 0; i + 3 < pixels.rgba.size(); i += 4)
        rgb.insert(rgb.end(), pixels.rgba.begin() + long(i), pixels.rgba.begin() + long(i) + 3);
    return WriteJPEG(rgb, pixels.width, pixels.height, 3, quality);
}

namespace {

// The error manager must stay the first member: libjpeg hands back only a pointer to it, and the
// error handler casts that to the whole context. The buffer is allocated by libjpeg with malloc,
// and WriteProgressiveJPEG frees it.
struct SProgressiveJPEGContext {
    jpeg_error_mgr error{};
    std::jmp_buf jump{};
    jpeg_compress_struct cinfo{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

// libjpeg requires that error_exit does not return. The jump lands at the setjmp in
// RunProgressiveJPEGWrite, which cleans up and returns false.
[[noreturn]] void ProgressiveJPEGError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<SProgressiveJPEGContext*>(cinfo->err)->jump, 1);
}

// Nothing with a destructor is created in this frame after setjmp.
bool RunProgressiveJPEGWrite(SProgressiveJPEGContext* c, const std::vector<uint8_t>& rgb, int32_t width,
                             int32_t height) {
    // The error manager is set up before jpeg_create_compress, since that call can already fail.
    // jpeg_std_error fills in all the handlers, so the own error_exit has to be set after it.
    c->cinfo.err = jpeg_std_error(&c->error);
    c->error.error_exit = ProgressiveJPEGError;
    if (setjmp(c->jump)) {
        jpeg_destroy_compress(&c->cinfo);
        return false;
    }
    jpeg_create_compress(&c->cinfo);
    jpeg_mem_dest(&c->cinfo, &c->buffer, &c->size);
    c->cinfo.image_width = JDIMENSION(width);
    c->cinfo.image_height = JDIMENSION(height);
    c->cinfo.input_components = 3;
    c->cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space and overwrite the tables and sampling factors, so the
    // quality, progression and sampling settings must follow them.
    jpeg_set_defaults(&c->cinfo);
    jpeg_set_quality(&c->cinfo, 90, TRUE);
    jpeg_simple_progression(&c->cinfo);
    // The defaults store chroma at half size in both directions; a factor of 1 for all three
    // components keeps it at full size.
    for (int i = 0; i < 3; ++i) c->cinfo.comp_info[i].h_samp_factor = c->cinfo.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c->cinfo, TRUE);
    while (c->cinfo.next_scanline < c->cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(c->cinfo.next_scanline) * size_t(width) * 3);
        jpeg_write_scanlines(&c->cinfo, &row, 1);
    }
    jpeg_finish_compress(&c->cinfo);
    jpeg_destroy_compress(&c->cinfo);
    return true;
}

}  // namespace

std::vector<uint8_t> WriteProgressiveJPEG(const SPixels& pixels, int32_t scans) {
    if (pixels.width < 1 || pixels.height < 1) return {};
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.rgba.size() / 4 * 3);
    for (size_t i = 0; i + 3 < pixels.rgba.size(); i += 4)
        rgb.insert(rgb.end(), pixels.rgba.begin() + long(i), pixels.rgba.begin() + long(i) + 3);
    // The context lives on the heap and is reached by pointer, so what libjpeg stored in it is
    // still defined after a longjmp, which changed locals of the setjmp frame would not be.
    auto context = std::make_unique<SProgressiveJPEGContext>();
    const bool written = RunProgressiveJPEGWrite(context.get(), rgb, pixels.width, pixels.height);
    std::vector<uint8_t> jpeg;
    if (written && context->buffer) jpeg.assign(context->buffer, context->buffer + context->size);
    std::free(context->buffer);
    if (jpeg.size() < 4) return {};
    // The last scan runs from its header to the end-of-image marker.
    size_t last = 0;
    // Each match replaces the one before, so the search ends on the final start-of-scan marker.
    // Compressed data cannot imitate it, because JPEG puts a zero byte after every 0xFF there.
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) last = i;
    const size_t end = jpeg.size() - 2;
    // Offset 0 holds the start-of-image marker and can never be a scan, so 0 serves as "none
    // found".
    if (last == 0) return {};
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + long(end));
    // Copies go in before the end marker, which was left out of `out` and is added back last. If
    // the count starts at 10 and scans is 13, three copies are appended; at 10 or less none are.
    for (int32_t n = decodecg::CountJPEGScans(jpeg.data(), jpeg.size(), false); n < scans; ++n)
        out.insert(out.end(), jpeg.begin() + long(last), jpeg.begin() + long(end));
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

namespace {

// Owns all that needs a destructor during a PNG write, outside the frame that calls setjmp. The
// row pointers point into the caller's samples, which must outlive the write.
struct SPNGWriteContext {
    std::vector<uint8_t> out;
    std::vector<png_bytep> rows;
    std::string text;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

void PNGWriterAppend(png_structp png, png_bytep data, png_size_t length) {
    auto* context = static_cast<SPNGWriteContext*>(png_get_io_ptr(png));
    context->out.insert(context->out.end(), data, data + length);
}
// Output goes straight to the vector, so there is nothing to flush. The function still has to be
// passed: given null, libpng may use its own flush, which takes the io pointer for a FILE.
void PNGWriterFlush(png_structp) {}

// Nothing with a destructor is created in this frame after setjmp.
bool RunPNGWrite(SPNGWriteContext* c, int32_t width, int32_t height, const SPNGOptions& options) {
    c->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!c->png) return false;
    c->info = png_create_info_struct(c->png);
    // If the info struct could not be made, the test stops before setjmp. Later libpng errors come
    // back here by longjmp, and both cases release the structs in the same way.
    if (!c->info || setjmp(png_jmpbuf(c->png))) {
        png_destroy_write_struct(&c->png, &c->info);
        return false;
    }
    png_set_write_fn(c->png, c, PNGWriterAppend, PNGWriterFlush);
    png_set_IHDR(c->png, c->info, png_uint_32(width), png_uint_32(height), options.bitDepth, options.colourType,
                 options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (options.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[256];
        for (int i = 0; i < 256; ++i) palette[i] = png_color{png_byte(i), png_byte(255 - i), png_byte(i / 2)};
        // A palette may not have more entries than the depth can index, so depth 4 gets the first
        // 16. The cap of 8 keeps the count within the 256-entry array.
        png_set_PLTE(c->png, c->info, palette, 1 << std::min(options.bitDepth, 8));
    }
    if (options.textChunks > 0) {
        static char key[] = "Comment";
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_zTXt;
        text.key = key;
        text.text = c->text.data();
        text.text_length = c->text.size();
        // Each call adds a chunk; the info keeps one copy of the text each.
        for (int i = 0; i < options.textChunks; ++i) png_set_text(c->png, c->info, &text, 1);
    }
    // Text set before this call is written ahead of the image data. png_write_image then goes
    // through the interlace passes itself, so the same row pointers serve both layouts.
    png_write_info(c->png, c->info);
    png_write_image(c->png, c->rows.data());
    png_write_end(c->png, nullptr);
    png_destroy_write_struct(&c->png, &c->info);
    return true;
}

}  // namespace

std::vector<uint8_t> WritePNG(const std::vector<uint8_t>& samples, int32_t width, int32_t height,
                              const SPNGOptions& options) {
    if (width < 1 || height < 1) return {};
    SPNGWriteContext context;
    int channels = 1;
    switch (options.colourType) {
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: break;
    }
    // Rounds a row up to whole bytes: 10 grey pixels of 1 bit need 2 bytes.
    const size_t rowBytes = (size_t(width) * size_t(channels) * size_t(options.bitDepth) + 7) / 8;
    // The row pointers are computed from rowBytes alone, so a buffer of any other size is refused
    // before libpng could read past its end.
    if (samples.size() != rowBytes * size_t(height)) return {};
    for (int32_t y = 0; y < height; ++y)
        context.rows.push_back(const_cast<png_bytep>(samples.data() + rowBytes * size_t(y)));
    context.text.assign(options.textBytes, 'a');
    if (!RunPNGWrite(&context, width, height, options)) return {};
    return std::move(context.out);
}

std::vector<uint8_t> WritePNG(const SPixels& pixels, bool interlaced) {
    // The options are filled by position: RGBA, 8 bits, interlacing. Reordering the fields of
    // SPNGOptions would change their meaning here; the text fields keep their zero defaults.
    return WritePNG(pixels.rgba, pixels.width, pixels.height, SPNGOptions{6, 8, interlaced});
}

}  // namespace cgtools
