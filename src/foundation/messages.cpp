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
    {Id::HeapFreeListMismatch, "页NULL检查错误"},
    {Id::GlobalPageOutOfRange, "数据範囲外のアクセス【 CGlobalPage 】"},
    {Id::GlobalPageCannotSet, "このメンバには设置できない【 CGlobalPage 】"},
    {Id::StringPageSetFailed, "CStringPage::Set()\nallocMemory错误"},
    {Id::ArrayPageOutOfRange, "数据範囲外のアクセス【 CArrayPage 】"},
    {Id::ArrayInsertAllocFailed, "array.Insertでの配列確保に失敗しました"},
    {Id::ArrayInsertResizeFailed, "array.Insertでのメモリ尺寸変更に失敗しました"},
    {Id::ArrayEraseReleaseFailed, "array.Eraseでのオブジェクト删除に失敗しました"},
    {Id::ArrayEraseResizeFailed, "array.Eraseでのメモリ尺寸変更に失敗しました"},
    {Id::StructPageOutOfRange, "数据範囲外のアクセス【 CStructPage 】"},
    {Id::ExDuplicateKeyWithSource, "テーブルのキー值が重複しています【值：%s】【Fesk変数名：%s】"},
    {Id::ExDuplicateKey, "テーブルのキー值が重複しています【值：%s】"},
    {Id::ExTokenLine, "　%4d行目: 【%s】%s"},
    {Id::ExLine, "　%4d行目: %s"},
    {Id::ExLoadFailureReport, "外部定義の解析に失敗しました。\n===== 记录 =====\n"},
    {Id::ExBinaryHeaderReadFailed, "外部定義文件\nヘッダ读取失败。"},
    {Id::ExBinaryDataReadFailed, "外部定義文件\n数据读取失败。"},
    {Id::ExBinaryValueReadFailed, "外部定義文件\n数据读取失败。【%s】"},
    {Id::ExDuplicateDefinition, "定義名が重複しています"},
    {Id::ExFileReadFailed, "外部定義文件【%s】读取失败。"},
    {Id::ExBinaryParseFailed, "外部定義バイナリ文件の解析に失敗しました。"},
    {Id::ExTextParseFailed, "外部定義文件の解析に失敗しました。"},
    {Id::ExTextFileMarker, "■%s"},
    {Id::ExMemoryParseFailed, "外部定義文件【バイナリ】の解析に失敗しました。"},
    {Id::ExEmptyBinary, "空の外部定義バイナリ文件です"},
    {Id::DisplayDeviceCreateFailed, "DirectDrawオブジェクトの作成に失敗しました"},
    {Id::DisplayDeviceInitializeFailed, "IDirectDraw2::Initialize()に失敗しました"},
    {Id::DisplayModeEnumerationFailed, "ディスプレイモードの列挙に失敗しました"},
    {Id::DisplayModeNotFound, "画面モード(%d, %d, %d bpp)への切り替えに失敗しました"},
    {Id::DisplayCooperativeLevelFailed, "DirectDrawによる画面モード切り替えに失敗しました"},
    {Id::DisplayModeSetFailed, "DirectDrawによる画面モード(%d, %d, %d bpp)切り替えに失敗しました"},
    {Id::DisplayModeRestoreFailed, "DirectDrawによる画面モード復帰に失敗しました"},
    {Id::OSNameUnknown, "不明："},
    {Id::OSServicePackSixOrLater, "SP6以上："},
    {Id::OSNameSeparator, "："},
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
