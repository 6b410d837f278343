#include "platform/gpu/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform::gpu {

bool WritePngRgba(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    if (width == 0 || height == 0 || rgba.size() != uint64_t{width} * height * 4) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    // These files are read back by tests and tools, never shipped: a headless
    // run writes one a frame, and the default compression cost more than
    // drawing the frame.
    image.flags = PNG_IMAGE_FLAG_FAST;
    const std::string temporary = path + ".part";
    // The failure's own reason stays in errno for the caller: the clean-up
    // after it fails too when the folder is missing.
    const auto discard = [&temporary] {
        const int error = errno;
        std::remove(temporary.c_str());
        errno = error;
        return false;
    };
    if (!png_image_write_to_file(&image, temporary.c_str(), 0, rgba.data(), 0, nullptr)) return discard();
    if (std::rename(temporary.c_str(), path.c_str()) != 0) return discard();
    return true;
}

bool ReadPngRgba(const std::string& path, uint32_t& width, uint32_t& height, std::vector<uint8_t>& rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    // A picture is never larger than the device's largest target.
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
        png_image_free(&image);
        return false;
    }
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = image.width;
    height = image.height;
    rgba = std::move(pixels);
    return true;
}

}  // namespace platform::gpu
