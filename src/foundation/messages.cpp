#include "foundation/messages.h"

#include <array>
#include <mutex>

#include "platform/text/codepage.h"

namespace messages {
namespace {

struct Entry {
    Id id;
    const char* utf8;
};

// Byte-exact texts; the order follows the enum and is checked below.
constexpr Entry kEntries[] = {
    {Id::ErrorHeading, "エラーが発生しました。\n\n"},
    {Id::ErrorBegin, ".============== usernotice::Error 出力開始"},
    {Id::ErrorEnd, ".============== usernotice::Error 出力終了"},
    {Id::ErrorOkCancelBegin, ".============== usernotice::ErrorOkCancel 出力開始"},
    {Id::ErrorOkCancelEnd, ".============== usernotice::ErrorOkCancel 出力終了"},
    {Id::ErrorOkCancelForcedOk, ".============== 強制的にIDOKを返します"},
    {Id::ShowMessageBegin, ".============== usernotice::ShowMessage 出力開始"},
    {Id::ShowMessageEnd, ".============== usernotice::ShowMessage 出力終了"},
    {Id::VMErrorHeading, "VM Error\n\n"},
    {Id::VMErrorLogBegin, ".============== CVMErrorDialog::Open 出力開始"},
    {Id::VMErrorLogEnd, ".============== CVMErrorDialog::Open 出力終了"},
    {Id::CallStackHeading, "関数呼び出しスタック:\n"},
    {Id::VMErrorDialogCaption, "Vant3VM错误"},
    {Id::VMErrorDialogCallStackLabel, "函数调用堆栈"},
    {Id::VMErrorDialogIgnore, "以后忽略这个错误"},
    {Id::VMErrorDialogCopy, "复制到剪贴板"},
    {Id::VMErrorDialogContinue, "继续"},
    {Id::VMErrorDialogStop, "停止"},
    {Id::VMErrorDialogFont, "ＭＳ Ｐゴシック"},
    {Id::DllLoadFailed, "DLL【 %s 】读取失败"},
    {Id::AinReadFailed, "AIN文件【 %s 】\n读取失败"},
    {Id::AinOldVersion, "AIN文件【 %s 】\nの解析に失敗しました\n旧バージョンの文件の可能性が有ます"},
    {Id::AinInflateFailed, "AIN文件【 %s 】\nの展開に失敗しました"},
    {Id::AinChunkParseFailed, "AIN文件【 %s 】でチャンク解析に失敗しました"},
    {Id::AinVersionUnsupported, "このAIN文件のバージョン【 %d 】は対応していません"},
    {Id::AinUnknownChunk, "AIN文件【 %s 】の中に解析不能なチャンク【 %s 】が現れました"},
    {Id::AinSwitchTableFailed, "switchテーブル生成に失敗しました"},
    {Id::ProfileUnnamedFunction, "函数[%d]"},
    {Id::ProfileUnnamedLibrary, "HLL[%d]"},
    {Id::ProfileTitle, "総时间列表\n"},
    {Id::ProfileTotalTime, "総时间 = %d ms\n\n"},
    {Id::ProfileHeader,
     "           时间 | 割合 |            回数 |          １回の时间 |        函数単体の时间 | 函数名\n"},
    {Id::ProfileRow, "%s ms | %3d%% | %s 回 | %s μs/回 | %s ns/回 | %s\n"},
};

constexpr size_t kCount = static_cast<size_t>(Id::Count);
static_assert(std::size(kEntries) == kCount, "every message id needs its text");

constexpr bool InEnumOrder() {
    for (size_t i = 0; i < kCount; ++i)
        if (static_cast<size_t>(kEntries[i].id) != i) return false;
    return true;
}
static_assert(InEnumOrder(), "message texts must be listed in the order of their ids");

const std::array<std::string, kCount>& Converted() {
    static const std::array<std::string, kCount> texts = [] {
        std::array<std::string, kCount> out;
        for (size_t i = 0; i < kCount; ++i)
            if (!platform::text::Utf8ToCodePage(kEntries[i].utf8, out[i])) out[i] = kEntries[i].utf8;
        return out;
    }();
    return texts;
}

}  // namespace

const std::string& Text(Id id) { return Converted()[static_cast<size_t>(id)]; }

const char* Utf8Text(Id id) { return kEntries[static_cast<size_t>(id)].utf8; }

}  // namespace messages
