/*
 * Each function that talks to the server opens its own connection to the named display, makes its
 * requests and closes the connection on return, so nothing is kept between calls. CDisplay owns
 * that connection and replaces Xlib's process-wide error handler while it lives. From these
 * functions false means that the server was not reached, a request failed or no window matched.
 * SScreenImage carries the pixels from CaptureScreen to At and WritePng, which need no server.
 */
#include "support/x11_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <zlib.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace testsupport {

namespace {

// Xlib disregards the value returned here; the failed call then hands its own caller a zero
// status, which the functions below test.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// A connection of its own. Windows come and go while a test reads the tree
// (SDL and the GL driver make short-lived ones), and Xlib's default answer to
// a request about a window that has gone is to end the process, which would
// leave the program under test running with nobody to stop it: while the
// connection is open such a request fails instead.
class CDisplay {
public:
    // Members are initialised in the order they are declared, so the handler is in place before
    // the connection opens. It belongs to the whole process: nested objects must end in reverse
    // order to put the right one back.
    explicit CDisplay(const std::string& name)
        : m_previous(XSetErrorHandler(&IgnoreError)), m_display(XOpenDisplay(name.c_str())) {}
    ~CDisplay() {
        // Closing still waits for outstanding requests, and their errors must meet IgnoreError, so
        // the old handler goes back last.
        if (m_display) XCloseDisplay(m_display);
        XSetErrorHandler(m_previous);
    }
    CDisplay(const CDisplay&) = delete;
    CDisplay& operator=(const CDisplay&) = delete;

    Display* get() const { return m_display; }
    explicit operator bool() const { return m_display != nullptr; }

private:
    XErrorHandler m_previous;
    Display* m_display;
};

// Depth first over the window tree, the root's children first.
Window FindNamed(Display* display, Window window, const std::string& name) {
    char* windowName = nullptr;
    if (XFetchName(display, window, &windowName) && windowName) {
        const bool match = name == windowName;
        XFree(windowName);
        XWindowAttributes attributes;
        // A window with the right name that is unmapped, or has an unmapped ancestor, does not end
        // the search: its children are tried next.
        if (match && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return window;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Zero stands for no window, so one that vanished during the walk counts as an empty branch.
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    // Xlib lists children from the bottom of the stack up, so of two viewable siblings with the
    // same name the lower one is found.
    for (unsigned i = 0; i < count && !found; ++i) found = FindNamed(display, children[i], name);
    if (children) XFree(children);
    return found;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length counts the data alone while the checksum covers type and data, so start is taken
// after the length is written. The type must have four characters.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBigEndian(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

uint32_t SScreenImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    // In an image 4 wide, the pixel (1, 2) starts at byte (2 * 4 + 1) * 3 = 27.
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

bool SetScreenBackground(const std::string& name, uint32_t rgb) {
    CDisplay display(name);
    if (!display) return false;
    const int screen = DefaultScreen(display.get());
    XColor color{};
    // X colour channels have 16 bits. Multiplying by 257 repeats the byte, so 0x80 becomes 0x8080
    // and 0xFF the full 0xFFFF.
    color.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 257);
    color.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
    color.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
    if (!XAllocColor(display.get(), DefaultColormap(display.get(), screen), &color)) return false;
    const Window root = RootWindow(display.get(), screen);
    XSetWindowBackground(display.get(), root, color.pixel);
    // A new background is not painted by itself; clearing the root draws it, and XSync waits until
    // the server has done so, so a capture that follows sees it.
    XClearWindow(display.get(), root);
    XSync(display.get(), False);
    return true;
}

bool CaptureScreen(const std::string& name, SScreenImage& image) {
    CDisplay display(name);
    if (!display) return false;
    const Window root = DefaultRootWindow(display.get());
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display.get(), root, &attributes)) return false;
    XImage* shot = XGetImage(display.get(), root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!shot) return false;
    // The caller's image is first touched here, so a failed capture leaves it as it was.
    image.width = attributes.width;
    image.height = attributes.height;
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            // The masks say where the server keeps each channel. With a red mask of 0xFF0000 the
            // shift is 16, and pixel 0x123456 gives 0x12.
            p[0] = static_cast<uint8_t>((pixel & shot->red_mask) >> __builtin_ctzl(shot->red_mask));
            p[1] = static_cast<uint8_t>((pixel & shot->green_mask) >> __builtin_ctzl(shot->green_mask));
            p[2] = static_cast<uint8_t>((pixel & shot->blue_mask) >> __builtin_ctzl(shot->blue_mask));
        }
    }
    XDestroyImage(shot);
    return true;
}

bool FindWindowGeometry(const std::string& name, const std::string& windowName, int& x, int& y, int& width,
                        int& height) {
    CDisplay display(name);
    if (!display) return false;
    const Window root = DefaultRootWindow(display.get());
    const Window window = FindNamed(display.get(), root, windowName);
    if (!window) return false;
    XWindowAttributes attributes;
    Window child = 0;
    // The attributes hold a position relative to the parent, which may be a window manager's
    // frame, so the window's own corner is translated to the root instead.
    if (!XGetWindowAttributes(display.get(), window, &attributes) ||
        !XTranslateCoordinates(display.get(), window, root, 0, 0, &x, &y, &child))
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool QueryPointer(const std::string& name, int& x, int& y) {
    CDisplay display(name);
    if (!display) return false;
    Window root = 0, child = 0;
    int windowX = 0, windowY = 0;
    unsigned mask = 0;
    return XQueryPointer(display.get(), DefaultRootWindow(display.get()), &root, &child, &x, &y, &windowX, &windowY,
                         &mask);
}

bool WritePng(const std::string& path, const SScreenImage& image) {
    std::vector<uint8_t> raw;
    // Each row takes one filter byte before its pixels: a 2 by 2 image needs (2 * 3 + 1) * 2 = 14
    // bytes.
    raw.reserve((static_cast<size_t>(image.width) * 3 + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);  // no filter
        const auto row = image.rgb.begin() + static_cast<ptrdiff_t>(y) * image.width * 3;
        raw.insert(raw.end(), row, row + static_cast<ptrdiff_t>(image.width) * 3);
    }
    // packedSize goes in as the room for the worst case and comes back as the size used, to which
    // the buffer is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
    packed.resize(packedSize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, static_cast<uint32_t>(image.width));
    PutBigEndian(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    // The pointer closes the file on success and on a short write alike, and skips fclose when
    // fopen gave null.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    return file && std::fwrite(png.data(), 1, png.size(), file.get()) == png.size();
}

}  // namespace testsupport
