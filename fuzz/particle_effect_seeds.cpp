// Writes the seed corpus of the particle effect target into the folder named
// by its argument: definitions of every emitter kind with keys, curves,
// loops and folders, references that come back on themselves, and the
// texts the loader refuses.
#include <string>

#include "fuzz_support.h"
#include "tools/scene3d/particle_effect_writer.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    using scene3dtools::SEffectText;
    using scene3dtools::SEmitterText;

    SEffectText full;
    // A loop over frames 0 to 60 runs past the last key of each table below, which is at frame 30.
    full.loopStart = 0;
    full.loopEnd = 60;
    // This emitter sets many entries at once so that mutations start from a text that already
    // reaches them. The name in its goal entry must equal the name of emitter 2.
    full.emitters.push_back(SEmitterText("1")
                                .String("エミッタ名", "spark")
                                .Int("個数", 40)
                                .Int("循环复制数", 2)
                                .IntArray("寿命", {30, 10})
                                .Int("生成位置类型", 4)
                                .Array("生成範囲", {1.0, 2.0, 0.0})
                                .Int("生成乱数类型", 3)
                                .Int("方向类型", 4)
                                .Array("方向", {0.0, 1.0, 0.0})
                                .Float("方向角度", 20.0f)
                                .Array("速度", {10.0, 2.0})
                                .Array("加速度", {-5.0, 0.0})
                                .Array("移动距離", {8.0, 1.0})
                                .Array("移动曲線", {0.42, 0.0, 0.58, 1.0})
                                .Int("自由落下", 1)
                                .Float("質量", 2.0f)
                                .Float("空気抵抗係数", 0.5f)
                                .Int("エミッタ連動类型", 3)
                                .Int("生成后インスタンス独立", 1)
                                .Int("ゴール类型", 1)
                                .String("ゴールエミッタ名", "goal")
                                .Array("アルファ淡入フレーム", {5.0, 1.0})
                                .Keys("位置列表", {{0, 1, 0, 0, 0, 1, 45}, {10, 1, 5, 0, 0, 1, 90}, {20, 1, 5, 5, 0, 0, 0},
                                                   {30, 0, 0, 5, 0, 0, 0}})
                                .Keys("回転列表", {{0, 2, 0, 0, 0}, {30, 0, 90, 180, 0}})
                                .Keys("乗算カラー列表", {{0, 1, 1, 1, 1}, {30, 0, 0, 0, 0}})
                                .Keys("アルファ列表", {{0, 1, 1}, {30, 0, 0}}));
    // The goal has position keys of its own at frames 0, 10 and 20, so what spark aims at is
    // itself moving.
    full.emitters.push_back(SEmitterText("2").Int("种类", 5).String("エミッタ名", "goal").Int("移动类型", 1).Keys(
        "位置列表", {{0, 1, 0, 8, 0}, {10, 1, 3, 8, 0}, {20, 1, 0, 8, 3}}));

    // The ring runs through names and ids together: a names b, b has id 2, c lies under folder 2
    // and c names a.
    SEffectText references;
    references.emitters.push_back(SEmitterText("1").Int("种类", 2).String("エミッタ名", "a").String("参照エミッタ", "b").Int("個数", 3));
    references.emitters.push_back(SEmitterText("2").Int("种类", 6).String("エミッタ名", "b"));
    references.emitters.push_back(
        SEmitterText("3").Int("种类", 2).String("エミッタ名", "c").String("参照エミッタ", "a").Int("ParentFolderUID", 2));
    // The id is not a plain number. A reader that stops at the first non-digit would get 3, which
    // is both the id of the emitter above and the folder this one names.
    references.emitters.push_back(SEmitterText("3x").Int("种类", 4).Int("ParentFolderUID", 3));

    SEffectText huge;
    // Large counts are paired with a lifetime at the int32 maximum, so products and sums of these
    // values leave the 32-bit range.
    huge.emitters.push_back(SEmitterText("1").Int("個数", 2000000).Int("循环复制数", 1000000).IntArray("寿命", {2147483647, 7}));

    SEffectText broken;
    // The id holds no digit at all and the emitter has no entries, unlike "3x" above, which at
    // least starts with a number.
    broken.emitters.push_back(SEmitterText("x"));

    // Writing stops at the first failure, so a result of 1 can leave the later seeds absent. The
    // last one is a default effect text with no emitters.
    const bool ok = fuzzsupport::WriteSeed(folder, "full", scene3dtools::WriteEffectEXText(full)) &&
                    fuzzsupport::WriteSeed(folder, "references", scene3dtools::WriteEffectEXText(references)) &&
                    fuzzsupport::WriteSeed(folder, "huge", scene3dtools::WriteEffectEXText(huge)) &&
                    fuzzsupport::WriteSeed(folder, "broken", scene3dtools::WriteEffectEXText(broken)) &&
                    fuzzsupport::WriteSeed(folder, "empty", scene3dtools::WriteEffectEXText(SEffectText{}));
    return ok ? 0 : 1;
}
