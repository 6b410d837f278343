// The 3D end-to-end games. The first writes its archives (the 3D archive with a box
// model, the CG archive with the two pictures around the 3D layer, the
// shader archive), and afterwards checks the frames the runtime wrote: the
// box turning inside the scene's viewport between the pictures, gone while
// the layer is let go, and the same picture again once the parts' save is
// loaded back. The walk writes its floor, walls and character (and the
// models, picture and effect its script asks the library about), and checks
// the steps its log holds against the walls, the corner, the route and
// where the frames show the character. The library-table game's calls of
// every row are written from the library's own table, and its checked-in
// include is held to that text.
//
//   e2e_scene3d_game_files write GAME_FOLDER
//   e2e_scene3d_game_files check FRAME_FOLDER
//   e2e_scene3d_game_files write-walk GAME_FOLDER
//   e2e_scene3d_game_files check-walk FRAME_FOLDER LOG_FILE
//   e2e_scene3d_game_files write-figure GAME_FOLDER
//   e2e_scene3d_game_files check-figure FRAME_FOLDER LOG_FILE REFERENCE_PNG RESTART_FRAME_FOLDER RESTART_LOG
//     (with TOVAR_WRITE_REFERENCE set, the reference is written anew)
//   e2e_scene3d_game_files write-particles GAME_FOLDER
//   e2e_scene3d_game_files check-particles FRAME_FOLDER LOG_FILE MIX_WAV
//   e2e_scene3d_game_files declarations INCLUDE_FILE
//   e2e_scene3d_game_files table-rows INCLUDE_FILE
//     (the table game's calls of every row, held to the library's table)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gpu/png_file.h"
#include "platform/text/codepage.h"
#include "scene3d/engine/varrow_engine_library.h"
#include "tools/cg/cg_writers.h"
#include "tools/ex/ex_binary_writer.h"
#include "tools/qpk/qpk_writer.h"
#include "tools/scene3d/mot_writer.h"
#include "tools/scene3d/pol_writer.h"
#include "tools/scene3d/zlb_writer.h"
#include "tools/slk/shader_key_archive.h"
#include "tools/sound/sound_fixtures.h"

#include "../scene3d/engine/varrow_row_roles.h"
#include "e2e_frame_check.h"

namespace scene3dgamefiles {

using namespace e2eframes;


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

// The file's units are inches.
constexpr float kInches = 1.0f / 0.0254f;

// One face of a block: the face at `side` (-1 or 1) of the axis, spanning
// the block's extent on the other two, with its outward normal and colour.
// The corners go round so that the reader's turned winding faces out.
void AddFace(scene3dtools::SPolObject& object, const float (&low)[3], const float (&high)[3], int axis, float side,
             uint32_t argb, int32_t boneId = -1) {
    float n[3] = {};
    n[axis] = side;
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    const auto first = static_cast<int32_t>(object.vertices.size());
    const auto colour = static_cast<int32_t>(object.colours.size());
    object.colours.push_back(argb);
    for (const auto& [su, sv] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
        float p[3];
        p[axis] = side < 0 ? low[axis] : high[axis];
        p[u] = su ? high[u] : low[u];
        p[v] = sv ? high[v] : low[v];
        object.vertices.push_back({p[0] * kInches, p[1] * kInches, p[2] * kInches, {}, {}});
        if (boneId >= 0) object.vertices.back().weights = {{boneId, 1.0f}};
        // The texture whole across the face.
        object.uv1.push_back({float(su), -float(sv)});
    }
    for (const std::array<int32_t, 3>& corners : {std::array<int32_t, 3>{0, 1, 2}, {0, 2, 3}}) {
        scene3dtools::SPolTriangle t;
        for (int k = 0; k < 3; ++k) {
            t.vertices[k] = first + corners[static_cast<size_t>(k)];
            t.uv1[k] = first + corners[static_cast<size_t>(k)];
            t.colours[k] = colour;
            for (int c = 0; c < 3; ++c) t.normals[k * 3 + c] = n[c];
        }
        // The file's winding is the other way round to the normal.
        const scene3dtools::SPolVertex& a = object.vertices[static_cast<size_t>(t.vertices[0])];
        const scene3dtools::SPolVertex& b = object.vertices[static_cast<size_t>(t.vertices[1])];
        const scene3dtools::SPolVertex& c = object.vertices[static_cast<size_t>(t.vertices[2])];
        const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const float e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
        if (cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2] > 0) {
            std::swap(t.vertices[1], t.vertices[2]);
            std::swap(t.uv1[1], t.uv1[2]);
        }
        object.triangles.push_back(t);
    }
}

// A block from `low` to `high` (world units), every face one colour.
void AddBlock(scene3dtools::SPolObject& object, const float (&low)[3], const float (&high)[3], uint32_t argb,
              int32_t boneId = -1) {
    for (int axis = 0; axis < 3; ++axis)
        for (const float side : {-1.0f, 1.0f}) AddFace(object, low, high, axis, side, argb, boneId);
}

scene3dtools::SPolModel Model(scene3dtools::SPolObject object) {
    scene3dtools::SPolModel model;
    model.version = 5;
    model.materials.push_back({"plain", 0, {}, {}, {}, {}});
    model.objects.push_back(std::move(object));
    return model;
}

// A box two units wide standing on the origin, a colour to each face.
scene3dtools::SPolModel Box() {
    scene3dtools::SPolObject object;
    object.name = "box";
    const float low[3] = {-1.0f, 0.0f, -1.0f}, high[3] = {1.0f, 2.0f, 1.0f};
    for (const SFace& face : kFaces) {
        const int axis = face.n[0] != 0 ? 0 : face.n[1] != 0 ? 1 : 2;
        AddFace(object, low, high, axis, face.n[axis], face.argb);
    }
    return Model(std::move(object));
}

// The walk's world: an L-shaped floor of three 5 x 5 tiles, (0, 0) to
// (10, 10) without the square (0, 5) to (5, 10), which is a hole; blue
// walls along x = 10 and z = 10; the character, a red block 0.8 wide
// standing on its position.
std::vector<std::pair<std::string, scene3dtools::SPolModel>> WalkWorld() {
    // The part named "collision" is walked on and not drawn; the one drawn
    // lies on it.
    scene3dtools::SPolObject floor, collision;
    floor.name = "floor";
    collision.name = "collision";
    for (const auto& [x0, z0] : {std::pair{0.0f, 0.0f}, {5.0f, 0.0f}, {5.0f, 5.0f}}) {
        const float low[3] = {x0, 0.0f, z0}, high[3] = {x0 + 5.0f, 0.0f, z0 + 5.0f};
        AddFace(floor, low, high, 1, 1.0f, 0xFFCCCCCCu);
        AddFace(collision, low, high, 1, 1.0f, 0xFFCCCCCCu);
    }
    scene3dtools::SPolObject walls;
    walls.name = "walls";
    AddBlock(walls, {10.0f, 0.0f, 0.0f}, {10.5f, 1.0f, 10.5f}, 0xFF334CE6u);
    AddBlock(walls, {5.0f, 0.0f, 10.0f}, {10.0f, 1.0f, 10.5f}, 0xFF334CE6u);
    scene3dtools::SPolObject character;
    character.name = "block";
    AddBlock(character, {-0.4f, 0.0f, -0.4f}, {0.4f, 0.8f, 0.4f}, 0xFFE62619u);
    scene3dtools::SPolModel ground = Model(std::move(floor));
    ground.objects.push_back(std::move(collision));
    return {{"map\\floor\\floor.pol.zlb", std::move(ground)},
            {"map\\walls\\walls.pol.zlb", Model(std::move(walls))},
            {"chara\\block\\block.pol.zlb", Model(std::move(character))}};
}

std::string CodePage(const char* utf8);

// What the walk asks the library about once it is over, none of it drawn: a
// figure of three chained bones, each holding a small block; a model whose
// two materials show the same 256 x 256 picture; and an effect whose one
// emitter stays at (1, 2, 3), spawning within 0.5 along x.
scene3dtools::SPolModel ThreeBones() {
    scene3dtools::SPolObject body, arm, tail;
    body.name = "body";
    AddBlock(body, {0.0f, 0.0f, 0.0f}, {0.2f, 0.2f, 0.2f}, 0xFFFFFFFFu, 1);
    arm.name = "arm";
    AddBlock(arm, {0.5f, 0.0f, 0.0f}, {0.7f, 0.2f, 0.2f}, 0xFFFFFFFFu, 2);
    tail.name = "tail";
    AddBlock(tail, {1.0f, 0.0f, 0.0f}, {1.2f, 0.2f, 0.2f}, 0xFFFFFFFFu, 3);
    scene3dtools::SPolModel model = Model(std::move(body));
    model.objects.push_back(std::move(arm));
    model.objects.push_back(std::move(tail));
    model.bones = {{"root", 1, -1, 0, 0, 0, 1, 0, 0, 0},
                   {"spine", 2, 1, 0, 0, 0, 1, 0, 0, 0},
                   {"tail", 3, 2, 0, 0, 0, 1, 0, 0, 0}};
    return model;
}

scene3dtools::SPolModel SharedTexture() {
    scene3dtools::SPolObject floor, wall;
    floor.name = "floor";
    AddFace(floor, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, 1, 1.0f, 0xFFFFFFFFu);
    wall.name = "wall";
    wall.materialIndex = 1;
    AddFace(wall, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, 2, -1.0f, 0xFFFFFFFFu);
    scene3dtools::SPolModel model;
    model.version = 5;
    model.materials.push_back({"floor", 0, {{"skin.png", 1}}, {}, {}, {}});
    model.materials.push_back({"wall", 0, {{"skin.png", 1}}, {}, {}, {}});
    model.objects.push_back(std::move(floor));
    model.objects.push_back(std::move(wall));
    return model;
}

std::string OneEmitterEffect() {
    using extools::SEXColumn;
    using extools::SEXValue;
    std::vector<SEXColumn> columns = {SEXColumn::Plain(1, "c0"), SEXColumn::Plain(1, "c1")};
    for (int c = 2; c < 7; ++c) columns.push_back(SEXColumn::Plain(2, "c" + std::to_string(c)));
    std::vector<std::vector<SEXValue>> keys;
    for (const int32_t frame : {0, 20})
        keys.push_back({SEXValue::Int(frame), SEXValue::Int(0), SEXValue::Float(1.0f), SEXValue::Float(2.0f),
                        SEXValue::Float(3.0f), SEXValue::Float(0.0f), SEXValue::Float(0.0f)});
    extools::SEXNode emitters;
    emitters.Add("0", extools::SEXNode()
                          .AddValue(CodePage("生成範囲"), SEXValue::Array({SEXValue::Float(0.5f), SEXValue::Float(0.0f),
                                                                          SEXValue::Float(0.0f)}))
                          .AddValue(CodePage("位置列表"), SEXValue::Table(std::move(columns), std::move(keys))));
    extools::CEXBinaryWriter writer;
    writer.Add(CodePage("エミッタ列表"), SEXValue::Tree(emitters));
    return writer.Build();
}

int WriteWalk(const std::string& game) {
    qpktools::CQPKWriter world;
    for (const auto& [name, model] : WalkWorld()) world.Add(name, scene3dtools::WrapZlb(scene3dtools::WritePol(model)));
    world.Add("chara\\bones\\bones.pol.zlb", scene3dtools::WrapZlb(scene3dtools::WritePol(ThreeBones())));
    world.Add("map\\tiled\\tiled.pol.zlb", scene3dtools::WrapZlb(scene3dtools::WritePol(SharedTexture())));
    const std::vector<uint8_t> skin = cgtools::WriteQNT(Solid(256, 256, Rgb{1, 2, 3}));
    world.Add("map\\tiled\\skin.png.qnt", std::string(skin.begin(), skin.end()));
    // The same model with a picture whose decoding keeps the 3D worker busy
    // while the table game asks for a play mode during the effect load
    // queued behind it (a 256 x 256 one was read before the script asked,
    // now and then fifty times in a row on a loaded machine).
    world.Add("map\\heavy\\heavy.pol.zlb", scene3dtools::WrapZlb(scene3dtools::WritePol(SharedTexture())));
    const std::vector<uint8_t> heavySkin = cgtools::WriteQNT(Solid(1024, 1024, Rgb{1, 2, 3}));
    world.Add("map\\heavy\\skin.png.qnt", std::string(heavySkin.begin(), heavySkin.end()));
    world.Add("fx\\smoke\\smoke.txtex.ex", OneEmitterEffect());
    if (!world.WriteFile(game + "/code3D.qpk")) return 1;
    std::filesystem::create_directories(game + "/Data");
    return slktools::WriteSceneShaderArchive(game + "/Data/Shader.slk") ? 0 : 1;
}

// ---- the figure

// A 4 x 4 picture of four 2 x 2 squares, orange and blue: the figure's skin.
cgtools::SPixels Skin() {
    cgtools::SPixels pixels;
    pixels.width = 4;
    pixels.height = 4;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const bool orange = (x < 2) == (y < 2);
            pixels.rgba.insert(pixels.rgba.end(), {uint8_t(orange ? 240 : 40), uint8_t(orange ? 140 : 90),
                                                   uint8_t(orange ? 40 : 230), 255});
        }
    return pixels;
}

std::string CodePage(const char* utf8) {
    std::string out;
    return platform::text::Utf8ToCodePage(utf8, out) ? out : std::string();
}

// The figure's shoulder, where its arm bone turns.
constexpr float kShoulder[3] = {0.5f, 1.25f, 0.0f};

// A figure skinned to two bones: a body on the root at the origin and an
// arm held out to the right on the arm bone at the shoulder, both in the
// skin's texture. A bone's position in the file is the offset that takes a
// vertex into the bone's own space.
scene3dtools::SPolModel Figure() {
    scene3dtools::SPolObject body, arm;
    body.name = "body";
    body.materialIndex = 0;
    AddBlock(body, {-0.5f, 0.0f, -0.3f}, {0.5f, 1.6f, 0.3f}, 0xFFFFFFFFu, 1);
    arm.name = "arm";
    AddBlock(arm, {0.5f, 1.1f, -0.15f}, {1.6f, 1.4f, 0.15f}, 0xFFFFFFFFu, 2);
    scene3dtools::SPolModel model;
    model.version = 5;
    model.materials.push_back({"skin", 0, {{"skin.png", 1}}, {}, {}, {}});
    model.objects.push_back(std::move(body));
    model.objects.push_back(std::move(arm));
    model.bones = {{"root", 1, -1, 0, 0, 0, 1, 0, 0, 0},
                   {"arm", 2, 1, -kShoulder[0] * kInches, -kShoulder[1] * kInches, -kShoulder[2] * kInches, 1, 0, 0, 0}};
    return model;
}

// Ten frames: the root stays; the arm, at the shoulder from the root,
// turns about z by 8 degrees a frame (72 by the last frame).
std::string Wave() {
    scene3dtools::SMotMotion motion;
    motion.frames = 10;
    scene3dtools::SMotTrack root{"root", 1, -1, {}}, arm{"arm", 2, 1, {}};
    for (int32_t f = 0; f < 10; ++f) {
        root.keys.push_back({});
        const float half = 0.5f * 8.0f * float(f) * 3.14159265f / 180.0f;
        arm.keys.push_back({kShoulder[0] * kInches, kShoulder[1] * kInches, kShoulder[2] * kInches, std::cos(half), 0.0f,
                            0.0f, std::sin(half)});
    }
    motion.tracks = {root, arm};
    return scene3dtools::WriteMot(motion);
}

// The figure's definition: the motion "wave", frames 0 to 9.
std::string FigureDefinition() {
    extools::SEXNode motions;
    motions.Add("wave", extools::SEXNode()
                            .AddValue(CodePage("モーション名"), extools::SEXValue::String("wave.mot"))
                            .AddValue(CodePage("フレーム"), extools::SEXValue::Array({extools::SEXValue::Int(0),
                                                                                    extools::SEXValue::Int(9)})));
    extools::CEXBinaryWriter writer;
    writer.Add(CodePage("モーション"), extools::SEXValue::Tree(motions));
    return writer.Build();
}

int WriteFigure(const std::string& game) {
    qpktools::CQPKWriter world;
    world.Add("chara\\fig\\fig.pol.zlb", scene3dtools::WrapZlb(scene3dtools::WritePol(Figure())));
    world.Add("chara\\fig\\wave.mot.zlb", scene3dtools::WrapZlb(Wave()));
    const std::vector<uint8_t> skin = cgtools::WriteQNT(Skin());
    world.Add("chara\\fig\\skin.png.qnt", std::string(skin.begin(), skin.end()));
    world.Add("chara\\fig\\fig.txtex.ex", FigureDefinition());
    world.Add("chara\\fig\\HasMotion", "");
    if (!world.WriteFile(game + "/code3D.qpk")) return 1;
    std::filesystem::create_directories(game + "/Data");
    return slktools::WriteSceneShaderArchive(game + "/Data/Shader.slk") ? 0 : 1;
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

// ---- the walk

struct SWalkStep {
    int32_t x = 0, y = 0, z = 0;  // thousandths
    int32_t sx = 0, sy = 0;       // where the character's middle projects
};

// The scene's screen points are pixels of its viewport.
int32_t OnScreenX(int32_t x) { return x + kViewLeft; }
int32_t OnScreenY(int32_t y) { return y + kViewTop; }

bool IsWalkRed(const Rgb& c) { return c[0] > 90 && c[0] > c[1] + 50 && c[0] > c[2] + 50; }

// The centre of the red pixels of a frame; false when there are fewer than
// four. Red outside the viewport counts as a failure.
bool RedCentre(const SFrame& frame, float& x, float& y) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int32_t py = 0; py < int32_t(frame.height); ++py)
        for (int32_t px = 0; px < int32_t(frame.width); ++px) {
            if (!IsWalkRed(frame.At(px, py))) continue;
            if (!InViewport(px, py)) {
                std::fprintf(stderr, "red outside the viewport at (%d, %d)\n", px, py);
                ++g_failures;
                return false;
            }
            sx += px;
            sy += py;
            ++n;
        }
    if (n < 4) return false;
    x = float(sx / n);
    y = float(sy / n);
    return true;
}

void Fail(const char* format, int a, int b = 0, int c = 0) {
    std::fprintf(stderr, format, a, b, c);
    std::fputc('\n', stderr);
    ++g_failures;
}

int CheckWalk(const std::string& frames, const std::string& log) {
    constexpr int kWalk = 50;
    constexpr int32_t kStop = 9500;  // the wall less the radius
    std::ifstream in(log);
    std::vector<SWalkStep> steps;
    int points = -1;
    int warming = 0;
    int32_t hole[2] = {-1, -1}, wall[2] = {-1, -1}, ground[2] = {-1, -1};
    for (std::string line; std::getline(in, line);) {
        if (line.find("e2e walk: warming") != std::string::npos) ++warming;
        SWalkStep s;
        if (std::sscanf(line.c_str(), "e2e walk: at %d %d %d screen %d %d", &s.x, &s.y, &s.z, &s.sx, &s.sy) == 5)
            steps.push_back(s);
        (void)std::sscanf(line.c_str(), "e2e walk: points %d", &points);
        (void)std::sscanf(line.c_str(), "e2e walk: hole %d %d", &hole[0], &hole[1]);
        (void)std::sscanf(line.c_str(), "e2e walk: wall %d %d", &wall[0], &wall[1]);
        (void)std::sscanf(line.c_str(), "e2e walk: floor %d %d", &ground[0], &ground[1]);
    }
    // The route bends round the hole: at least start, a corner, goal.
    if (points < 3 || steps.size() != size_t(kWalk + points - 1)) {
        Fail("%d route points and %d frames logged", points, int(steps.size()));
        return 1;
    }
    // Free at first: each move reaches its target.
    for (int k = 1; k <= 5; ++k) {
        const SWalkStep& s = steps[size_t(k - 1)];
        if (std::abs(s.x - (7000 + 400 * k)) > 1 || std::abs(s.z - (2000 + 300 * k)) > 1)
            Fail("step %d did not reach its target: (%d, %d)", k, s.x, s.z);
    }
    // Held at the wall, sliding along it, then stopped in the corner; never
    // past a wall, always on the floor.
    int held = 0;
    int32_t lastZ = 0;
    for (int k = 0; k < kWalk; ++k) {
        const SWalkStep& s = steps[size_t(k)];
        if (s.x > kStop || s.z > kStop || s.y != 0) Fail("step %d at (%d, %d) is past a wall", k, s.x, s.z);
        if (s.z < lastZ) Fail("step %d went back to %d from %d", k, s.z, lastZ);
        lastZ = s.z;
        if (s.x == kStop && s.z < kStop - 100) ++held;
    }
    if (held < 5) Fail("held at the wall for %d steps only", held);
    if (steps[kWalk - 1].x != kStop || steps[kWalk - 1].z != kStop) Fail("stopped at (%d, %d)", steps[kWalk - 1].x, steps[kWalk - 1].z);
    // The route: no leg over the hole, the last at the goal.
    for (size_t i = kWalk; i < steps.size(); ++i)
        for (int t = 0; t <= 20; ++t) {
            const int64_t x = steps[i - 1].x + (int64_t(steps[i].x) - steps[i - 1].x) * t / 20;
            const int64_t z = steps[i - 1].z + (int64_t(steps[i].z) - steps[i - 1].z) * t / 20;
            if (x < 5000 && z > 5000) {
                Fail("leg %d crosses the hole at (%d, %d)", int(i - kWalk), int(x), int(z));
                break;
            }
        }
    if (steps.back().x != 2000 || steps.back().z != 3000) Fail("the walk ended at (%d, %d)", steps.back().x, steps.back().z);
    // Every frame of the walk shows the character where its position
    // projects.
    if (warming < 2 || warming > 20) Fail("%d frames before the walk", warming);
    std::vector<SFrame> pictures(steps.size());
    for (size_t k = 0; k < steps.size(); ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "/frame-%06zu.png", k + 1 + size_t(warming));
        if (!ReadFrame(frames + name, pictures[k])) return 1;
        float x = 0, y = 0;
        if (!RedCentre(pictures[k], x, y)) {
            Fail("step %d shows no character", int(k + 1));
            continue;
        }
        if (std::fabs(x - float(OnScreenX(steps[k].sx))) > 4 || std::fabs(y - float(OnScreenY(steps[k].sy))) > 4)
            Fail("step %d shows the character at (%d, %d)", int(k + 1), int(x), int(y));
    }
    // Stopped in the corner: the same picture twice.
    if (pictures[kWalk - 1].rgba != pictures[kWalk - 2].rgba) Fail("the frames in the corner differ", 0);
    // The floor is grey, the hole shows nothing of the scene, the walls are
    // blue.
    const Rgb f = pictures.back().At(OnScreenX(ground[0]), OnScreenY(ground[1]));
    if (f[0] < 100 || std::abs(f[0] - f[2]) > 12) Fail("the floor is (%d, %d, %d)", f[0], f[1], f[2]);
    const Rgb h = pictures.back().At(OnScreenX(hole[0]), OnScreenY(hole[1]));
    if (h[0] + h[1] + h[2] != 0) Fail("the hole is (%d, %d, %d)", h[0], h[1], h[2]);
    const Rgb w = pictures.back().At(OnScreenX(wall[0]), OnScreenY(wall[1]));
    if (w[2] < w[0] + 60) Fail("the wall is (%d, %d, %d)", w[0], w[1], w[2]);
    return g_failures == 0 ? 0 : 1;
}

// ---- the particle effect

// fx\glow: one billboard emitter of the white picture dot, half a unit
// wide, whose one particle lives throughout, linked to the emitter, which
// moves from x -3 to 3 over frames 0 to 30; the effect loops over 0 to 30.
std::string GlowEffect() {
    using extools::SEXColumn;
    using extools::SEXValue;
    std::vector<SEXColumn> columns = {SEXColumn::Plain(1, "c0"), SEXColumn::Plain(1, "c1")};
    for (int c = 2; c < 7; ++c) columns.push_back(SEXColumn::Plain(2, "c" + std::to_string(c)));
    std::vector<std::vector<SEXValue>> keys;
    for (const auto& [frame, code, x] : {std::tuple{0, 1, -3.0f}, std::tuple{30, 0, 3.0f}})
        keys.push_back({SEXValue::Int(frame), SEXValue::Int(code), SEXValue::Float(x), SEXValue::Float(0.0f),
                        SEXValue::Float(0.0f), SEXValue::Float(0.0f), SEXValue::Float(0.0f)});
    extools::SEXNode emitters;
    emitters.Add("0", extools::SEXNode()
                          .AddValue(CodePage("テクスチャ"), SEXValue::String("dot"))
                          .AddValue(CodePage("ブレンド类型"), SEXValue::Int(0))
                          .AddValue(CodePage("寿命"), SEXValue::Array({SEXValue::Int(100), SEXValue::Int(0)}))
                          .AddValue(CodePage("エミッタ連動类型"), SEXValue::Int(1))
                          .AddValue(CodePage("尺寸"), SEXValue::Array({SEXValue::Float(0.5f), SEXValue::Float(0.0f),
                                                                      SEXValue::Float(0.5f)}))
                          .AddValue(CodePage("位置列表"), SEXValue::Table(std::move(columns), std::move(keys))));
    extools::CEXBinaryWriter writer;
    writer.Add(CodePage("循环开始フレーム"), SEXValue::Int(0));
    writer.Add(CodePage("循环结束フレーム"), SEXValue::Int(30));
    writer.Add(CodePage("エミッタ列表"), SEXValue::Tree(emitters));
    return writer.Build();
}

constexpr double kLowHz = 440.0, kHighHz = 880.0;

// 500 ms of the low tone, then 1500 ms of the high one: where the sound
// starts tells which is heard first.
std::string GlowSound() {
    soundtools::SWavSpec wav;
    wav.pcm = soundtools::MakeTonePcm(kLowHz, 8000.0, 22050, 44100, 2, 16);
    const std::vector<uint8_t> high = soundtools::MakeTonePcm(kHighHz, 8000.0, 66150, 44100, 2, 16);
    wav.pcm.insert(wav.pcm.end(), high.begin(), high.end());
    const std::vector<uint8_t> bytes = soundtools::MakeWav(wav);
    return std::string(bytes.begin(), bytes.end());
}

int WriteParticles(const std::string& game) {
    qpktools::CQPKWriter world;
    world.Add("fx\\glow\\glow.txtex.ex", GlowEffect());
    world.Add("fx\\glow\\glow.wav.zlb", scene3dtools::WrapZlb(GlowSound()));
    const std::vector<uint8_t> dot = cgtools::WriteQNT(Solid(4, 4, Rgb{255, 255, 255}));
    world.Add("fx\\glow\\dot.png.qnt", std::string(dot.begin(), dot.end()));
    if (!world.WriteFile(game + "/code3D.qpk")) return 1;
    std::filesystem::create_directories(game + "/Data");
    return slktools::WriteSceneShaderArchive(game + "/Data/Shader.slk") ? 0 : 1;
}

struct SParticleStep {
    int frame = 0, x = 0, sx = 0, sy = 0;
};

// The centre of the white pixels inside the viewport; false for none.
bool WhiteCentre(const SFrame& frame, float& x, float& y) {
    double cx = 0, cy = 0;
    int n = 0;
    for (int32_t py = kViewTop; py < kViewTop + kViewHeight; ++py)
        for (int32_t px = kViewLeft; px < kViewLeft + kViewWidth; ++px) {
            const Rgb c = frame.At(px, py);
            if (c[0] + c[1] + c[2] < 600) continue;
            cx += px + 0.5;
            cy += py + 0.5;
            ++n;
        }
    if (n < 4) return false;
    x = float(cx / n);
    y = float(cy / n);
    return true;
}

// The amplitude of the tone in each 10 ms window of the left channel of a
// 16-bit stereo mix (Goertzel).
std::vector<double> ToneLevels(const std::vector<int16_t>& left, double hz) {
    constexpr size_t kWindow = 441;
    std::vector<double> levels;
    const double coefficient = 2.0 * std::cos(2.0 * 3.14159265358979 * hz / 44100.0);
    for (size_t first = 0; first + kWindow <= left.size(); first += kWindow) {
        double s1 = 0, s2 = 0;
        for (size_t i = first; i < first + kWindow; ++i) {
            const double s0 = left[i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        levels.push_back(2.0 * std::sqrt(std::max(power, 0.0)) / kWindow);
    }
    return levels;
}

bool ReadMixLeft(const std::string& path, std::vector<int16_t>& left) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return false;
    size_t at = 12;
    uint16_t channels = 0, bits = 0;
    while (at + 8 <= bytes.size()) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        const std::string id = bytes.substr(at, 4);
        at += 8;
        if (id == "fmt " && size >= 16 && at + 16 <= bytes.size()) {
            std::memcpy(&channels, bytes.data() + at + 2, 2);
            std::memcpy(&bits, bytes.data() + at + 14, 2);
        } else if (id == "data") {
            if (channels == 0 || bits != 16) return false;
            const size_t end = std::min(bytes.size(), at + size_t(size));
            for (size_t i = at; i + 2u * channels <= end; i += 2u * channels) {
                int16_t sample = 0;
                std::memcpy(&sample, bytes.data() + i, 2);
                left.push_back(sample);
            }
            return true;
        }
        at += size + (size & 1u);
    }
    return false;
}

int CheckParticles(const std::string& frames, const std::string& log, const std::string& mix) {
    std::ifstream in(log);
    std::vector<SParticleStep> steps;
    int warming = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("e2e particles: warming") != std::string::npos) ++warming;
        SParticleStep s;
        if (std::sscanf(line.c_str(), "e2e particles: frame %d at %d screen %d %d", &s.frame, &s.x, &s.sx, &s.sy) == 4)
            steps.push_back(s);
    }
    if (steps.size() != 48 || warming < 3) {
        Fail("%d steps after %d frames of warming", int(steps.size()), warming);
        return 1;
    }
    // From frame 15 on, wrapping once from 30 back to the start.
    if (std::abs(steps[0].frame - 15000) > 1000) Fail("the effect started at frame %d thousandths", steps[0].frame);
    int wraps = 0;
    for (size_t k = 1; k < steps.size(); ++k) {
        if (steps[k].frame < steps[k - 1].frame) {
            ++wraps;
        } else if (steps[k].frame == steps[k - 1].frame) {
            Fail("the effect stood still at step %d", int(k));
        }
    }
    if (wraps != 1) Fail("the effect wrapped %d times", wraps);
    // The emitter follows its keys: x = -3 + frame / 5.
    for (const SParticleStep& s : steps)
        if (std::abs(s.x - (-3000 + s.frame / 5)) > 2) Fail("at frame %d thousandths the emitter is at %d", s.frame, s.x);
    // Each frame shows the billboard where the emitter of its frame (or of
    // the next, the effect moving on as the frame is drawn) shows.
    for (size_t k = 0; k < steps.size(); ++k) {
        SFrame picture;
        if (!ReadFrame(FramePath(frames, int32_t(k + 1) + warming), picture)) return 1;
        float x = 0, y = 0;
        if (!WhiteCentre(picture, x, y)) {
            Fail("step %d shows no billboard", int(k));
            continue;
        }
        const SParticleStep& a = steps[k];
        // After the last logged frame the effect moves on as it did before.
        SParticleStep b = k + 1 < steps.size() ? steps[k + 1] : a;
        if (k + 1 == steps.size()) {
            b.frame += a.frame - steps[k - 1].frame;
            b.sx += a.sx - steps[k - 1].sx;
        }
        const bool between = x >= float(OnScreenX(std::min(a.sx, b.sx))) - 3 && x <= float(OnScreenX(std::max(a.sx, b.sx))) + 3;
        const bool nearEither = std::fabs(x - float(OnScreenX(a.sx))) <= 6 || std::fabs(x - float(OnScreenX(b.sx))) <= 6;
        if (!(b.frame >= a.frame ? between : nearEither) || std::fabs(y - float(OnScreenY(a.sy))) > 3)
            Fail("step %d shows the billboard at (%d, %d)", int(k), int(x), int(y));
    }
    // The sound: started at frame 15 (500 ms in) the high tone comes first;
    // the low one only once the effect has wrapped back to its start.
    std::vector<int16_t> left;
    if (!ReadMixLeft(mix, left)) {
        Fail("cannot read the mix", 0);
        return 1;
    }
    const std::vector<double> low = ToneLevels(left, kLowHz), high = ToneLevels(left, kHighHz);
    const auto first = [](const std::vector<double>& levels) {
        for (size_t i = 0; i < levels.size(); ++i)
            if (levels[i] > 1000.0) return int(i);
        return -1;
    };
    const int firstHigh = first(high), firstLow = first(low);
    if (firstHigh < 0) Fail("the mix never holds the effect's sound", 0);
    if (firstLow >= 0 && firstLow <= firstHigh)
        Fail("the sound's beginning is heard at %d0 ms, before its middle at %d0 ms", firstLow, firstHigh);
    if (firstLow < 0) Fail("the sound did not start again when the effect wrapped", 0);
    return g_failures == 0 ? 0 : 1;
}

// ---- the figure's frames

struct SPoint {
    int32_t x = -1, y = -1;
};

// The mean brightness (r + g + b) of the 5 x 5 pixels round a point of the
// viewport.
int MeanAround(const SFrame& frame, const SPoint& p) {
    int sum = 0;
    for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx) {
            const Rgb c = frame.At(OnScreenX(p.x) + dx, OnScreenY(p.y) + dy);
            sum += c[0] + c[1] + c[2];
        }
    return sum / 25;
}

int Distance(const Rgb& a, const Rgb& b) { return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]); }

// The frame a log names on its line starting with the prefix, "... at frame N".
int FrameNamed(const std::string& log, const std::string& prefix) {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(prefix);
        const size_t frame = line.rfind("at frame ");
        if (at != std::string::npos && frame != std::string::npos) return std::atoi(line.c_str() + frame + 9);
    }
    return 0;
}

int CheckFigure(const std::string& frames, const std::string& log, const std::string& reference,
                const std::string& restartFrames, const std::string& restartLog) {
    std::ifstream in(log);
    std::map<std::string, SPoint> points;
    int poseFrame[10] = {};
    int reloadedFrame = 0;
    for (std::string line; std::getline(in, line);) {
        int pose = 0, mode = 0;
        (void)std::sscanf(line.c_str(), "e2e figure: reloaded pose %d, mode %d at frame %d", &pose, &mode,
                          &reloadedFrame);
        char name[32] = {};
        SPoint p;
        if (std::sscanf(line.c_str(), "e2e figure: point %31s %d %d", name, &p.x, &p.y) == 3) points[name] = p;
        int frame = 0;
        if (std::sscanf(line.c_str(), "e2e figure: pose %d at frame %d", &pose, &frame) == 2 && pose >= 0 && pose < 10)
            poseFrame[pose] = frame;
    }
    for (const char* name : {"shadow", "beside", "top", "front", "arm-low", "arm-high"})
        if (points.count(name) == 0 || points[name].x < 0) {
            std::fprintf(stderr, "the log gives no point %s\n", name);
            return 1;
        }
    if (poseFrame[0] == 0 || poseFrame[9] == 0 || reloadedFrame == 0) {
        std::fprintf(stderr, "the log names no frames for the poses\n");
        return 1;
    }
    char name[64];
    SFrame first, last, expected;
    std::snprintf(name, sizeof name, "/frame-%06d.png", poseFrame[0]);
    if (!ReadFrame(frames + name, first)) return 1;
    std::snprintf(name, sizeof name, "/frame-%06d.png", poseFrame[9]);
    if (!ReadFrame(frames + name, last)) return 1;
    // The floor is darker in the body's shadow than beside it.
    const int shadow = MeanAround(last, points["shadow"]), beside = MeanAround(last, points["beside"]);
    if (shadow + 150 > beside) Fail("the floor in the shadow %d, beside it %d", shadow, beside);
    // The top, facing the light, is brighter than the front, which the light
    // grazes (both show the whole texture round their middles).
    const int top = MeanAround(last, points["top"]), front = MeanAround(last, points["front"]);
    if (top < front + 30) Fail("the lit top %d, the front %d", top, front);
    // The texture shows: the front holds both of its colours.
    int orange = 0, blue = 0;
    for (int32_t dy = -20; dy <= 20; ++dy)
        for (int32_t dx = -20; dx <= 20; ++dx) {
            const Rgb c = last.At(OnScreenX(points["front"].x) + dx, OnScreenY(points["front"].y) + dy);
            orange += c[0] > c[2] + 40 ? 1 : 0;
            blue += c[2] > c[0] + 40 ? 1 : 0;
        }
    if (orange < 200 || blue < 200) Fail("the front shows %d orange and %d blue pixels", orange, blue);
    // The motion posed the arm: where it was held out at the first frame it
    // is gone at the last, turned up about the shoulder.
    const auto at = [](const SFrame& frame, const SPoint& p) { return frame.At(OnScreenX(p.x), OnScreenY(p.y)); };
    if (Distance(at(first, points["arm-low"]), at(last, points["arm-low"])) < 60)
        Fail("the arm's first place looks the same at both poses", 0);
    if (Distance(at(first, points["arm-high"]), at(last, points["arm-high"])) < 60)
        Fail("the arm's last place looks the same at both poses", 0);
    // Loaded back from the parts' save, the scene shows the same picture.
    SFrame reloaded;
    std::snprintf(name, sizeof name, "/frame-%06d.png", reloadedFrame);
    if (!ReadFrame(frames + name, reloaded)) return 1;
    if (reloaded.rgba != last.rgba) Fail("the frame after the load differs from the one saved", 0);
    // And so it does after a restart, loaded from the save kept in a file.
    SFrame restarted;
    std::snprintf(name, sizeof name, "/frame-%06d.png", FrameNamed(restartLog, "e2e figure: restarted pose"));
    if (!ReadFrame(restartFrames + name, restarted)) return 1;
    if (restarted.rgba != last.rgba) Fail("the frame after the restart differs from the one saved", 0);
    // The last pose's frame is the reference picture, within a small
    // tolerance for the rasteriser.
    if (std::getenv("TOVAR_WRITE_REFERENCE")) {
        if (!platform::gpu::WritePngRgba(reference, last.width, last.height, last.rgba)) return 1;
    } else if (!ReadFrame(reference, expected)) {
        return 1;
    } else {
        int off = 0;
        for (size_t i = 0; i < last.rgba.size(); i += 4)
            for (size_t k = 0; k < 3; ++k)
                if (std::abs(int(last.rgba[i + k]) - int(expected.rgba[i + k])) > 8) {
                    ++off;
                    break;
                }
        if (off > 200) Fail("%d pixels differ from the reference picture", off);
    }
    return g_failures == 0 ? 0 : 1;
}

// ---- the library's table

// The table game's include: the library's declarations with one function
// past the table's end; the globals its calls pass by reference (ints 0-7,
// floats 8-15, the string 16, the arrays 17-19); the logging of an answer
// by its result type; and missing_rows, which calls every row taking a
// plug-in with plug-ins 99 and -1 and, where the row names an instance,
// with instance 99 of plug-in 0, each answer logged after the call's name.
std::string TableRowsInclude() {
    std::string out = varrowengine::VarrowEngineDeclarations();
    out.insert(out.size() - 4, "    function int PastTheTable()\n");
    for (int i = 0; i < 8; ++i) out += "global int g" + std::to_string(i) + "\n";
    for (int i = 0; i < 8; ++i) out += "global float f" + std::to_string(i) + "\n";
    out += "global string s0\nglobal array<int> counts\nglobal array<float> xs\nglobal array<string> names\n";
    const struct {
        const char* type;
        const char* format;
        const char* push;
    } answers[] = {
        {"int", "%d", "    StringModulus 2\n"},
        {"bool", "%d", "    StringModulus 2\n"},
        {"float", "%f", "    StringModulus 3\n"},
        {"string", "\\\"%s\\\"", "    Duplicate 1\n    PageInc\n    StringModulus 4\n"},
    };
    const std::string call = "    PushLocalPage\n    Push 0\n    Ref 1\n    Duplicate 1\n    PageInc\n    StringModulus 4\n";
    for (const auto& a : answers)
        out += std::string("function void answer_") + a.type + "(string call, " + a.type + " value)\n" +
               "    NewString \"e2e varrow: %s gives " + a.format + "\"\n" + call +
               "    PushLocalPage\n    Push 1\n    Ref 1\n" + a.push + "    CallFunc say\n    Return\nend\n";
    out += "function void answer_void(string call)\n    NewString \"e2e varrow: %s gives nothing\"\n" + call +
           "    CallFunc say\n    Return\nend\n";
    out += "function void missing_rows()\n";
    const auto argument = [](char kind, size_t position, const char* plugin, const char* instance) -> std::string {
        const std::string global = "    PushGlobalPage\n    Push ";
        const std::string slot = std::to_string(position % 8);
        switch (kind) {
        case 'I': return "    Push " + std::string(position == 0 ? plugin : position == 1 ? instance : "99") + "\n";
        case 'F': return "    Push 0.5\n";
        case 'B': return "    Push 1\n";
        case 'S': return "    NewString \"x\"\n";
        case 'i':
        case 'b': return global + slot + "\n";
        case 'f': return global + std::to_string(8 + position % 8) + "\n";
        case 's': return global + "16\n    Ref 1\n";
        case 'A': return global + "17\n    Ref 1\n";
        case 'R': return global + "18\n    Ref 1\n";
        default: return global + "19\n    Ref 1\n";
        }
    };
    for (uint32_t index = 0; index < varrowengine::kVarrowFunctionCount; ++index) {
        const varrowengine::SVarrowFunctionRow& row = *varrowengine::GetVarrowFunctionRow(index);
        if (!varrowrows::TakesPlugin(row)) continue;
        const char* cases[][3] = {{"99", "0", ""}, {"-1", "0", ""}, {"0", "99", " instance 99"}};
        for (size_t c = 0; c < (varrowrows::TakesInstance(row) ? 3u : 2u); ++c) {
            out += "    NewString \"" + std::to_string(row.index) + " " + row.name + " plug-in " + cases[c][0] +
                   cases[c][2] + "\"\n";
            for (size_t k = 0; row.kinds[k]; ++k) out += argument(row.kinds[k], k, cases[c][0], cases[c][1]);
            out += std::string("    CallHll VarrowEngine.") + row.name + ", 0\n";
            switch (row.result) {
            case varrowengine::EVarrowResult::Int: out += "    CallFunc answer_int\n"; break;
            case varrowengine::EVarrowResult::Bool: out += "    CallFunc answer_bool\n"; break;
            case varrowengine::EVarrowResult::Float: out += "    CallFunc answer_float\n"; break;
            case varrowengine::EVarrowResult::String: out += "    CallFunc answer_string\n"; break;
            default: out += "    CallFunc answer_void\n"; break;
            }
        }
    }
    return out + "    Return\nend\n";
}

// The include file, its comment lines left out, equals the text the
// library's table gives; when it does not, the table's text is printed to
// be written into it.
int CompareWithTable(const std::string& path, const std::string& table) {
    std::ifstream in(path);
    std::string text;
    for (std::string line; std::getline(in, line);)
        if (line.empty() || line[0] != ';') text += line + "\n";
    if (in.bad() || text != table) {
        std::fprintf(stderr, "%s differs from the library's table; write it anew from the table\n", path.c_str());
        std::fputs(table.c_str(), stdout);
        return 1;
    }
    return 0;
}

}  // namespace scene3dgamefiles

int main(int argc, char** argv) {
    using namespace scene3dgamefiles;
    if (argc == 3 && std::string(argv[1]) == "write") return Write(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "check") return Check(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "write-walk") return WriteWalk(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "write-figure") return WriteFigure(argv[2]);
    if (argc == 7 && std::string(argv[1]) == "check-figure")
        return CheckFigure(argv[2], argv[3], argv[4], argv[5], argv[6]);
    if (argc == 4 && std::string(argv[1]) == "check-walk") return CheckWalk(argv[2], argv[3]);
    if (argc == 3 && std::string(argv[1]) == "write-particles") return WriteParticles(argv[2]);
    if (argc == 5 && std::string(argv[1]) == "check-particles") return CheckParticles(argv[2], argv[3], argv[4]);
    if (argc == 3 && std::string(argv[1]) == "declarations")
        return CompareWithTable(argv[2], varrowengine::VarrowEngineDeclarations());
    if (argc == 3 && std::string(argv[1]) == "table-rows") return CompareWithTable(argv[2], TableRowsInclude());
    std::fprintf(stderr, "usage: e2e_scene3d_game_files write GAME | check FRAMES | write-walk GAME | check-walk "
                         "FRAMES LOG | write-figure GAME | check-figure FRAMES LOG PNG FRAMES2 LOG2 | write-particles GAME | "
                         "check-particles FRAMES LOG WAV | declarations FILE | table-rows FILE\n");
    return 2;
}
