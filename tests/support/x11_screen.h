// What an X server (a test's Xvfb) shows, read back through Xlib: the screen's
// pixels, a top-level window's real geometry and the pointer, for the tests
// that check what a player would see.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct SScreenImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows from the top, 3 bytes a pixel

    // 0xRRGGBB; 0 outside the image.
    uint32_t At(int x, int y) const;
};

// Gives the screen's background (the root window) one colour, 0xRRGGBB, so
// that what a window leaves unpainted shows.
bool SetScreenBackground(const std::string& display, uint32_t rgb);

// The whole screen of the display.
bool CaptureScreen(const std::string& display, SScreenImage& image);

// Position (on the screen) and size of a mapped window named `name` below
// the root, as the server has it.
bool FindWindowGeometry(const std::string& display, const std::string& name, int& x, int& y, int& width,
                        int& height);

// The pointer's position on the screen.
bool QueryPointer(const std::string& display, int& x, int& y);

// The image as an 8-bit RGB PNG file.
bool WritePng(const std::string& path, const SScreenImage& image);

}  // namespace testsupport
