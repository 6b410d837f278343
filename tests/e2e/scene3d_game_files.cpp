// The 3D end-to-end game: writes its archives (the 3D archive with a box
// model, the CG archive with the two pictures around the 3D layer, the
// shader archive), and afterwards checks the frames the runtime wrote: the
// box turning inside the scene's viewport between the pictures, gone while
// the layer is let go, and the same picture again once the parts' save is
// loaded back.
//
//   e2e_scene3d_game_files write GAME_FOLDER
//   e2e_scene3d_game_files check FRAME_FOLDER
//   e2e_scene3d_game_files declarations INCLUDE_FILE
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gpu/png_file.h"
#include "scene3d/engine/varrow_engine_library.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/qpk_writer.h"
#include "tools/scene3d/pol_writer.h"
#include "tools/scene3d/zlb_writer.h"
#include "tools/slk/shader_key_archive.h"

namespace {

using Rgb = std::array<int, 3>;

constexpr Rgb kGreen{30, 160, 60};
constexpr Rgb kRed{220, 30, 30};
constexpr Rgb kBlack{0, 0, 0};

// Where the script puts things on the 1280 x 720 screen: the green under
// the 3D layer, the red above it, the scene's viewport.
constexpr int32_t kGreenLeft = 240, kGreenTop = 80, kGreenWidth = 800, kGreenHeight = 560;
constexpr int32_t kRedLeft = 600, kRedTop = 500, kRedSize = 80;
constexpr int32_t kViewLeft = 320, kViewTop = 120, kViewWidth = 640, kViewHeight = 480;

// The box's faces: each its outward normal and its colour.
struct SFace {
    float n[3];
    uint32_t argb;
};
constexpr SFace kFaces[6] = {
    {{0, 0, -1}, 0xFFFFD020u},  // front (towards the camera): yellow
    {{0, 0, 1}, 0xFF20D0FFu},   // back
    {{-1, 0, 0}, 0xFFFF40FFu},  // left
    {{1, 0, 0}, 0xFF40FF40u},   // right
    {{0, 1, 0}, 0xFFFFFFFFu},   // top
    {{0, -1, 0}, 0xFF808080u},  // bottom
};

cgtools::SPixels Solid(int32_t width, int32_t height, const Rgb& c) {
    cgtools::SPixels pixels;
    pixels.width = width;
    pixels.height = height;
    for (int32_t i = 0; i < width * height; ++i)
        pixels.rgba.insert(pixels.rgba.end(), {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), 255});
    return pixels;
}

// A box two units wide standing on the origin, a colour to each face. The
// file's units are inches; a face's corners go round so that the reader's
// turned winding faces out.
scene3dtools::SPolModel Box() {
    constexpr float kHalf = 1.0f / 0.0254f;
    scene3dtools::SPolModel model;
    model.version = 5;
    model.materials.push_back({"box", 0, {}, {}, {}, {}});
    scene3dtools::SPolObject object;
    object.name = "box";
    object.uv1.push_back({0.0f, 0.0f});
    for (const SFace& face : kFaces) {
        // Two axes across the face.
        const int axis = face.n[0] != 0 ? 0 : face.n[1] != 0 ? 1 : 2;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const auto first = static_cast<int32_t>(object.vertices.size());
        const int32_t colour = static_cast<int32_t>(object.colours.size());
        object.colours.push_back(face.argb);
        for (const auto& [su, sv] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
            float p[3];
            p[axis] = face.n[axis] * kHalf;
            p[u] = su * kHalf;
            p[v] = sv * kHalf;
            p[1] += kHalf;
            object.vertices.push_back({p[0], p[1], p[2], {}, {}});
        }
        for (const std::array<int32_t, 3>& corners : {std::array<int32_t, 3>{0, 1, 2}, {0, 2, 3}}) {
            scene3dtools::SPolTriangle t;
            for (int k = 0; k < 3; ++k) {
                t.vertices[k] = first + corners[static_cast<size_t>(k)];
                t.colours[k] = colour;
                for (int c = 0; c < 3; ++c) t.normals[k * 3 + c] = face.n[c];
            }
            // The file's winding is the other way round to the normal.
            const scene3dtools::SPolVertex& a = object.vertices[static_cast<size_t>(t.vertices[0])];
            const scene3dtools::SPolVertex& b = object.vertices[static_cast<size_t>(t.vertices[1])];
            const scene3dtools::SPolVertex& c = object.vertices[static_cast<size_t>(t.vertices[2])];
            const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
            const float e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
            const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                    e1[0] * e2[1] - e1[1] * e2[0]};
            if (cross[0] * face.n[0] + cross[1] * face.n[1] + cross[2] * face.n[2] > 0)
                std::swap(t.vertices[1], t.vertices[2]);
            object.triangles.push_back(t);
        }
    }
    model.objects.push_back(std::move(object));
    return model;
}

int Write(const std::string& game) {
    qpktools::CQPKWriter world;
    world.Add("box\\box\\box.pol.zlb", scene3dtools::WrapZlb(scene3dtools::WritePol(Box())));
    if (!world.WriteFile(game + "/code3D.qpk")) return 1;
    const std::vector<uint8_t> green = cgtools::WritePNG(Solid(kGreenWidth, kGreenHeight, kGreen));
    const std::vector<uint8_t> red = cgtools::WritePNG(Solid(kRedSize, kRedSize, kRed));
    qpktools::CQPKWriter pictures;
    pictures.Add("green.png", std::string(green.begin(), green.end()));
    pictures.Add("red.png", std::string(red.begin(), red.end()));
    if (!pictures.WriteFile(game + "/codeCG.qpk")) return 1;
    std::filesystem::create_directories(game + "/Data");
    return slktools::WriteSceneShaderArchive(game + "/Data/Shader.slk") ? 0 : 1;
}

struct SFrame {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
    Rgb At(int32_t x, int32_t y) const {
        const size_t at = (size_t(y) * width + size_t(x)) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2]};
    }
};

int g_failures = 0;

bool Near(const Rgb& got, const Rgb& expected, int tolerance) {
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(got[i] - expected[i]) > tolerance) return false;
    return true;
}

void Expect(const SFrame& frame, const char* what, int32_t x, int32_t y, const Rgb& expected) {
    const Rgb got = frame.At(x, y);
    if (Near(got, expected, 2)) return;
    std::fprintf(stderr, "%s at (%d, %d): (%d, %d, %d), expected (%d, %d, %d)\n", what, x, y, got[0], got[1], got[2],
                 expected[0], expected[1], expected[2]);
    ++g_failures;
}

bool ReadFrame(const std::string& path, SFrame& frame) {
    if (platform::gpu::ReadPngRgba(path, frame.width, frame.height, frame.rgba) && frame.width == 1280 &&
        frame.height == 720)
        return true;
    std::fprintf(stderr, "cannot read the 1280 x 720 frame %s\n", path.c_str());
    return false;
}

bool InViewport(int32_t x, int32_t y) {
    return x >= kViewLeft && x < kViewLeft + kViewWidth && y >= kViewTop && y < kViewTop + kViewHeight;
}

// The box's pixels of a frame by how they are lit: the top (grey to
// white), the sides that face the light (a bright colour) and those turned
// from it (only the ambient light: dark).
struct SBoxPixels {
    int top = 0, lit = 0, shaded = 0, outside = 0;
};

SBoxPixels CountBox(const SFrame& frame) {
    SBoxPixels count;
    for (int32_t y = kGreenTop; y < kGreenTop + kGreenHeight; ++y)
        for (int32_t x = kGreenLeft; x < kGreenLeft + kGreenWidth; ++x) {
            const Rgb c = frame.At(x, y);
            if (Near(c, kGreen, 2) || Near(c, kRed, 2)) continue;
            if (!InViewport(x, y)) {
                ++count.outside;
                continue;
            }
            const int brightest = std::max({c[0], c[1], c[2]});
            if (c[0] > 150 && std::abs(c[0] - c[1]) < 10 && std::abs(c[1] - c[2]) < 10)
                ++count.top;
            else if (brightest >= 150)
                ++count.lit;
            else if (brightest >= 40 && brightest < 110)
                ++count.shaded;
        }
    return count;
}

int Check(const std::string& frames) {
    SFrame turned, last, released, reloaded;
    if (!ReadFrame(frames + "/frame-000010.png", turned) || !ReadFrame(frames + "/frame-000030.png", last) ||
        !ReadFrame(frames + "/frame-000032.png", released) || !ReadFrame(frames + "/frame-000035.png", reloaded))
        return 1;
    for (const SFrame* frame : {&turned, &last}) {
        // The layer draws over the picture under it and clears nothing of
        // its viewport; the picture over the layer covers the box.
        Expect(*frame, "green outside the viewport", kGreenLeft + 10, kGreenTop + 10, kGreen);
        Expect(*frame, "green inside the viewport", kViewLeft + 10, kViewTop + 10, kGreen);
        Expect(*frame, "green inside the viewport", kViewLeft + kViewWidth - 10, kViewTop + kViewHeight - 10, kGreen);
        Expect(*frame, "red over the layer", kRedLeft + kRedSize / 2, kRedTop + kRedSize / 2, kRed);
        Expect(*frame, "outside every part", 100, 40, kBlack);
        const SBoxPixels box = CountBox(*frame);
        if (box.outside != 0 || box.top < 2000 || box.lit < 2000 || box.shaded < 2000) {
            std::fprintf(stderr, "the box's pixels: top %d, lit sides %d, shaded sides %d, outside the viewport %d\n",
                         box.top, box.lit, box.shaded, box.outside);
            ++g_failures;
        }
    }
    // Under the script's turn, the box's outline moves.
    int changed = 0;
    for (int32_t y = kViewTop; y < kViewTop + kViewHeight; ++y)
        for (int32_t x = kViewLeft; x < kViewLeft + kViewWidth; ++x) changed += turned.At(x, y) != last.At(x, y) ? 1 : 0;
    if (changed < 2000) {
        std::fprintf(stderr, "the box did not turn between frames 10 and 30 (%d pixels changed)\n", changed);
        ++g_failures;
    }
    // With the layer let go the box is gone; loaded back from the parts' save,
    // the scene shows the same picture as when it was saved.
    const SBoxPixels gone = CountBox(released);
    if (gone.top + gone.lit + gone.shaded + gone.outside != 0) {
        std::fprintf(stderr, "the released layer still shows %d pixels of the box\n",
                     gone.top + gone.lit + gone.shaded + gone.outside);
        ++g_failures;
    }
    Expect(released, "green where the box was", 640, 400, kGreen);
    if (reloaded.rgba != last.rgba) {
        std::fprintf(stderr, "the frame after the load differs from the last one saved\n");
        ++g_failures;
    }
    return g_failures == 0 ? 0 : 1;
}

// The include file, its comment lines left out, equals what the library's
// table gives; when it does not, the table's text is printed to be written
// into it.
int CompareDeclarations(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    for (std::string line; std::getline(in, line);)
        if (line.empty() || line[0] != ';') text += line + "\n";
    if (in.bad() || text != varrowengine::VarrowEngineDeclarations()) {
        std::fprintf(stderr, "%s differs from the library's table; write it anew from the table\n", path.c_str());
        std::fputs(varrowengine::VarrowEngineDeclarations(), stdout);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "write") return Write(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "check") return Check(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "declarations") return CompareDeclarations(argv[2]);
    std::fprintf(stderr, "usage: e2e_scene3d_game_files write GAME | check FRAMES | declarations FILE\n");
    return 2;
}
