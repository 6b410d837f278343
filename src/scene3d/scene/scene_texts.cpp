/*
 * Builds the 3D scene's message texts from one table of UTF-8 templates. An enum value picks the
 * template, Text converts the table on its first use and hands out the stored result, and the
 * functions below fill in names and numbers. Messages without placeholders are returned by
 * reference to the stored string, the others as new strings. The enum, the table and the argument
 * order of each function have to agree.
 */
#include "scene3d/scene/scene_texts.h"

#include <array>
#include <iterator>

#include "foundation/format.h"
#include "platform/text/codepage.h"

namespace varrowengine::texts {

namespace {

// Each value is the index of its template in kSceneTextsUtf8, so a new text goes to the same
// position in both. kSceneTextCount stays last: counting from 0, it equals the number of texts.
enum ESceneText : size_t {
    kPolyDataLoadFailed,
    kSkeletonFailed,
    kCollisionMapFailed,
    kLightParamsLoadFailed,
    kParticleEffectLoadFailed,
    kMotionLoadFailed,
    kNextMotionLoadFailed,
    kMotionWithoutModel,
    kNextMotionWithoutModel,
    kCollisionUpdateFailed,
    kModelBuildFailed,
    kViewBuildFailed,
    kViewDrawFailed,
    kSuspendWhileLoading,
    kResumeWhileLoading,
    kResumeDeviceFailed,
    kDrawModeSwitchFailed,
    kArchiveOpenFailed,
    kStateModelsTooLarge,
    kScenePoseWork,
    kStateTexturesTooLarge,
    kSceneTextCount,
};

// The placeholders fix the number, order and type of the arguments that the functions below pass:
// %s takes a C string, %lld a long long. Changing them here means changing the call as well.
constexpr const char* kSceneTextsUtf8[] = {
    "ポリゴン数据【 %s 】\n读取失败",
    "ポリゴン数据【 %s 】\nからのスケルトン作成に失敗しました",
    "ポリゴン数据【 %s 】\nからの衝突判定地图の作成に失敗しました",
    "ライトパラメータ数据【 %s 】\n读取失败",
    "パーティクルエフェクト【 %s 】\n读取失败",
    "モーション【 %s - %s 】\n读取失败",
    "ネクストモーション【 %s - %s 】\n读取失败",
    "モーション【 %s 】の加载において、オブジェクトが加载されていませんでした",
    "ネクストモーション【 %s 】の加载において、オブジェクトが加载されていませんでした",
    "位置変更にともなう衝突判定数据の更新に失敗しました",
    "モデルのビルドに失敗しました",
    "ビューのビルドに失敗しました",
    "ビューの描画に失敗しました",
    "スレッドローディング中はサスペンドできません",
    "スレッドローディング中はレジュームできません",
    "レジュームでのDirect3Dオブジェクト作成に失敗しました",
    "绘制模式の切り替えに失敗しました",
    "3DQPK文件读取失败",
    // A saved scene whose models' bones and meshes pass the scene's limit is
    // not loaded further.
    "シーンのモデルのボーンとメッシュが上限( %lld )を超えたため、シーンを读取できません\n【 %s 】( %lld )",
    // The scenes' instances pose within one budget of bones a frame.
    "インスタンス【 %s 】から後は、シーンのボーンが１フレームの上限を超えるため（上限 %lld）、そのフレームではポーズを更新しません",
    // A saved scene whose models and their textures pass what its load may
    // make is not loaded further.
    "シーンのモデルとテクスチャが上限( %lld バイト)を超えたため、シーンを读取できません\n【 %s 】のテクスチャ【 %s 】( %lld バイト)",
};
// Catches a text added to only one of the two lists. It compares counts alone, so two entries in
// swapped places would still compile and show the wrong message.
static_assert(std::size(kSceneTextsUtf8) == kSceneTextCount);

const std::string& Text(ESceneText id) {
    // The static local is filled once, on the first call for any text, and C++ makes other threads
    // wait until that is done. Later calls only index the array, and the references stay valid
    // until the program's statics are destroyed.
    static const std::array<std::string, kSceneTextCount> converted = [] {
        std::array<std::string, kSceneTextCount> out;
        for (size_t i = 0; i < kSceneTextCount; ++i) out[i] = platform::text::Utf8ToCodePageLossy(kSceneTextsUtf8[i]);
        return out;
    }();
    return converted[id];
}

}  // namespace

// Only the template went through the conversion; the name is put in afterwards, so its bytes are
// not converted a second time. As an argument, a name containing a percent sign is not read as a
// placeholder.
std::string PolyDataLoadFailed(const std::string& name) { return common::Format(Text(kPolyDataLoadFailed).c_str(), name.c_str()); }
std::string SkeletonFailed(const std::string& name) { return common::Format(Text(kSkeletonFailed).c_str(), name.c_str()); }
std::string CollisionMapFailed(const std::string& name) {
    return common::Format(Text(kCollisionMapFailed).c_str(), name.c_str());
}
std::string LightParamsLoadFailed(const std::string& name) {
    return common::Format(Text(kLightParamsLoadFailed).c_str(), name.c_str());
}
std::string ParticleEffectLoadFailed(const std::string& name) {
    return common::Format(Text(kParticleEffectLoadFailed).c_str(), name.c_str());
}
// The model comes first, then the motion, as the template shows them on either side of the dash.
std::string MotionLoadFailed(const std::string& model, const std::string& motion) {
    return common::Format(Text(kMotionLoadFailed).c_str(), model.c_str(), motion.c_str());
}
std::string NextMotionLoadFailed(const std::string& model, const std::string& motion) {
    return common::Format(Text(kNextMotionLoadFailed).c_str(), model.c_str(), motion.c_str());
}
// Takes the motion's name alone, as the message is about a motion loaded when there is no model to
// name.
std::string MotionWithoutModel(const std::string& motion) {
    return common::Format(Text(kMotionWithoutModel).c_str(), motion.c_str());
}
std::string NextMotionWithoutModel(const std::string& motion) {
    return common::Format(Text(kNextMotionWithoutModel).c_str(), motion.c_str());
}
// The texts from here to ArchiveOpenFailed have no placeholders, so the stored strings are
// returned without formatting or copying.
const std::string& CollisionUpdateFailed() { return Text(kCollisionUpdateFailed); }
const std::string& ModelBuildFailed() { return Text(kModelBuildFailed); }
const std::string& ViewBuildFailed() { return Text(kViewBuildFailed); }
const std::string& ViewDrawFailed() { return Text(kViewDrawFailed); }
const std::string& SuspendWhileLoading() { return Text(kSuspendWhileLoading); }
const std::string& ResumeWhileLoading() { return Text(kResumeWhileLoading); }
const std::string& ResumeDeviceFailed() { return Text(kResumeDeviceFailed); }
const std::string& DrawModeSwitchFailed() { return Text(kDrawModeSwitchFailed); }
const std::string& ArchiveOpenFailed() { return Text(kArchiveOpenFailed); }
std::string ScenePoseWork(const std::string& model, int64_t limit) {
    // The casts make the argument match %lld on platforms where int64_t is long rather than long
    // long.
    return common::Format(Text(kScenePoseWork).c_str(), model.c_str(), static_cast<long long>(limit));
}

std::string StateTexturesTooLarge(const std::string& model, const std::string& texture, int64_t bytes, int64_t limit) {
    // The template names the limit first, so the arguments do not follow the parameter order:
    // limit, model, texture, bytes. Passing them as declared would make %s take a number for a
    // pointer.
    return common::Format(Text(kStateTexturesTooLarge).c_str(), static_cast<long long>(limit), model.c_str(),
                          texture.c_str(), static_cast<long long>(bytes));
}

std::string StateModelsTooLarge(const std::string& model, int64_t units, int64_t limit) {
    // The limit leads here too: model "a" with 1200 units against a limit of 1000 fills in 1000,
    // a, 1200.
    return common::Format(Text(kStateModelsTooLarge).c_str(), static_cast<long long>(limit), model.c_str(),
                          static_cast<long long>(units));
}

}  // namespace varrowengine::texts
