/*
 * Holds the runtime's message texts in one constant table and hands them out by id, either as the
 * source's UTF-8 bytes or converted to the runtime's code page. An id's numeric value is its row
 * number, so a lookup is a plain array index with no search. Two compile-time checks guard that
 * rule, one for the table's length and one for its order. The first request for a converted text
 * converts the whole table into a second array with the same indexes, and later requests read that
 * array. Requests for the UTF-8 text go straight to the constant table and never start the
 * conversion.
 */
#include "foundation/messages.h"

#include <array>
#include <mutex>

#include "platform/text/codepage.h"

namespace messages {
namespace {

// One row of the table. It must stay a type that can exist at compile time, because the table is
// constexpr and the order check reads it during the build; a plain pointer to a literal meets
// that. Many texts are format patterns, so their placeholders are a contract with the code that
// fills them in: the pattern for DisplayModeNotFound, for example, takes three %d values. Changing
// the number, type or order of placeholders in a row means changing the callers that format it
// too.
struct Entry {
    // Used only by the order check during the build. Lookups go by row number and don't read it,
    // so its worth lies in tying each text visibly to its id and letting the compiler catch a
    // misplaced row.
    Id id;
    // Points to a string literal, which lives as long as the process and is never freed. The text
    // ends at its first 0 byte, so a message cannot contain one.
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
    {Id::VMInterfaceMissing, "MainSystemからインターフェイスの获取に失敗しました"},
    {Id::VMCompressionInitFailed, "メモリ圧縮ライブラリの初始化に失敗しました"},
    {Id::VMAinParseFailed, "AIN文件【 %s 】の解析に失敗しました"},
    {Id::VMInitFailed, "VMの初始化に失敗しました"},
    {Id::VMFunctionMissing, "存在不函数を获取しようとしました\n函数编号 = %d"},
    {Id::VMFuncPageCreateFailed, "函数页の作成に失敗しました"},
    {Id::VMMainHasParameters, "main函数に引数を指定することはできません\n引数の数 = %d"},
    {Id::VMRequiredInfoFailed, "函数【 %s 】の信息获取に失敗しました"},
    {Id::VMRequiredInfoFailedNumber, "函数【 %s 】の信息获取に失敗しました\n函数编号 = %d"},
    {Id::VMRequiredReturnMismatch, "函数【 %s 】の戻り值の型が一致しません\n要求型 = %d, 実装型 = %d"},
    {Id::VMRequiredOptionalRefused, "函数【 %s 】の引数の型にnull許容型が指定されましたが、この型は利用できません"},
    {Id::VMRequiredArgCountMismatch, "函数【 %s 】の引数の数が一致しません\n要求数 = %d, 実装数 = %d"},
    {Id::VMRequiredArgTypeMismatch, "函数【 %s 】の第%d引数の型が一致しません\n要求型 = %d, 実装型 = %d"},
    {Id::VMUndefinedOpcode, "未定義命令コード【 %d 】が現れました\nTovarRun.exeが最新かどうか确认してください"},
    {Id::VMInstructionError, "【 %s 】命令\n%s"},
    {Id::VMInstructionNotImplemented, "この命令はまだ実装されていません\n命令コード = %d"},
    {Id::VMCodeOutOfRange, "命令の読み込みがコードの範囲外に出ました\nコード位置 = %d"},
    {Id::VMJumpOutOfRange, "ジャンプ先がコードの範囲外です\nジャンプ先 = %d"},
    {Id::VMStackUnderflow, "值スタックが空の状态でポップしようとしました"},
    {Id::VMCallDepthLimit, "函数呼び出しの深さ制限に到達しました"},
    {Id::VMLocalPageGetFailedNumber, "ローカル页の获取に失敗しました\n页编号 = %d"},
    {Id::VMStructPageGetFailed, "構造体页の获取に失敗しました\n页编号 = %d"},
    {Id::VMReturnStateExhausted, "状态が枯渇しました"},
    {Id::VMReturnLeaveLocalFailed, "ローカル页のポップと解放に失敗しました"},
    {Id::VMReturnNoLocalPage, "ローカル页の获取に失敗しました"},
    {Id::VMReturnNoReturnOffset, "IP_Popを执行できません"},
    {Id::VMEndOfMain, "main函数の処理が終わりました"},
    {Id::VMFunctionInfoFailed, "函数信息の获取に失敗しました\n函数编号 = %d"},
    {Id::VMFunctionIdInfoFailed, "函数信息の获取に失敗しました\n函数ID = %d"},
    {Id::VMRunFuncPageFailed, "函数页の作成に失敗しました\n函数名 = %s"},
    {Id::VMRunMethodPageFailed, "メソッド页の作成に失敗しました\n函数名 = %s"},
    {Id::VMRunParentPageFailed, "函数页の获取に失敗しました\n函数名 = %s"},
    {Id::VMRunPushLocalFailed, "ローカル页のプッシュに失敗しました\n函数名 = %s"},
    {Id::VMRunPushStructFailed, "構造体页编号のプッシュに失敗しました"},
    {Id::VMRunArgumentsFailed, "引数の设置に失敗しました\n函数名 = %s"},
    {Id::VMRunResultFailed, "戻り值の获取に失敗しました\n函数名 = %s"},
    {Id::VMStringPageReleaseFailed, "字符串页の删除に失敗しました\n页编号 = %d"},
    {Id::VMStringPageGetFailed, "字符串页の获取に失敗しました\n页编号 = %d"},
    {Id::VMPageDecFailed, "页の参照カウンタの減少に失敗しました\n页编号 = %d"},
    {Id::VMArrayRangeError, "配列への範囲外アクセス错误\n(Page : %d, Index : %d)\n要素数 = %d"},
    {Id::VMRangeError, "範囲外アクセス错误\n(Page = %d, Index = %d)\n要素数 = %d"},
    {Id::VMDumpMemoryName, "<memory>ダンプ文件_メモリ"},
    {Id::VMDumpFileName, "ダンプ文件_メモリ.asd"},
    {Id::VMDumpNotice, "存档フォルダに「ダンプ文件_メモリ.asd／ダンプ文件_ストレージ.asd」を出力しています。\nこの数据は错误が発生する直前のレジューム存档数据です。\nこの数据と、実行中の游戏を実行フォルダごとチームのプログラマに提出してください。\n\n※ 游戏を再起動するとダンプ文件が覆盖されてしまいます。注意してください。"},
    {Id::VMParentPageGetFailed, "親函数页の获取に失敗しました\n页编号 = %d"},
    {Id::VMPageGetFailed, "页の获取に失敗しました\n页编号 = %d"},
    {Id::VMArrayPageGetFailed, "配列页の获取に失敗しました\n页编号 = %d"},
    {Id::VMUnsupportedType, "未対応の型です\n型编号 = %d"},
    {Id::VMPageCopyFailed, "页の复制に失敗しました\n页编号 = %d"},
    {Id::VMPageAddRefFailed, "页の参照カウンタの加算に失敗しました\n页编号 = %d"},
    {Id::VMUnsupportedTrait, "未対応の型特性です\n型特性编号 = %d"},
    {Id::VMInvalidOperand, "命令のオペランドが不正です\nオペランド = %d"},
    {Id::QPKOpenFailed, "QPK文件のオープンに失敗しました。【%s】"},
    {Id::QPKVersionCheckFailed, "QPK文件のバージョン确认に失敗しました【%s】"},
    {Id::QPKHeaderParseFailed, "QPK文件のヘッダ解析に失敗しました。【%s】"},
    {Id::QPKEntryInfoParseFailed, "QPK文件の文件インフォ解析に失敗しました。【%s】"},
    {Id::VMSwitchTableInvalid, "无効なswitchテーブルです\nテーブル编号 = %d"},
    {Id::VMAssertLocation, "【 %s(%d) 】\n\n"},
    {Id::VMAssertContinue, "ＶＭを続行しますか？"},
    {Id::VMFunctionEntryReached, "函数の中に処理が突入しました"},
    {Id::VMFunctionEntryReachedName, "函数の中に処理が突入しました\n函数名 = %s"},
    {Id::VMFunctionEndReached, "函数の終端に到達しました"},
    {Id::VMFunctionEndReachedName, "函数の終端に到達しました\n函数名 = %s"},
    {Id::VMEndOfFile, "文件の終端に処理が到達しました"},
    {Id::VMStructCreateFailed, "構造体页の作成に失敗しました\n構造体编号 = %d"},
    {Id::VMStructCreateFailedFunction, "構造体页の作成に失敗しました\n構造体编号 = %d\n函数编号 = %d"},
    {Id::VMConstructorCallFailed, "コンストラクタ呼び出しに失敗しました"},
    {Id::VMStructTargetPageGetFailed, "構造体页の获取に失敗しました\n页编号编号 = %d"},
    {Id::VMStructCopyFailed, "構造体の复制に失敗しました\n复制元页编号 = %d\n复制先页编号 = %d"},
    {Id::VMStructInfoGetFailed, "構造体信息の获取に失敗しました\n页编号 = %d"},
    {Id::VMArrayNotArrayType, "配列型でない変数【 %s 】を配列として初始化しようとしました"},
    {Id::VMArrayCreateFailed, "配列【 %s 】の作成に失敗しました"},
    {Id::VMArrayGetFailedNamed, "配列【 %s 】の获取に失敗しました\n页编号 = %d"},
    {Id::VMArrayAllocFailed, "配列【 %s 】の確保に失敗しました\n页编号 = %d\n要素数 = %d"},
    {Id::VMArrayCopyFailed, "配列の复制に失敗しました\n复制元页编号 = %d\n复制先页编号 = %d"},
    {Id::VMDelegateCreateFailed, "新しいdelegate页の作成に失敗しました"},
    {Id::VMDelegateSetMethodFailed, "メソッドの添加に失敗しました\n構造体页编号 = %d\n函数编号 = %d"},
    {Id::VMDelegatePageGetFailed, "delegate页の获取に失敗しました\n页编号 = %d"},
    {Id::VMDelegateCopyFailed, "delegateの复制に失敗しました\n复制元页编号 = %d\n复制先页编号 = %d"},
    {Id::VMDelegateAddFailed, "delegate页の加算に失敗しました\n加算元页编号 = %d\n加算先页编号 = %d"},
    {Id::VMDelegateSubtractFailed, "delegate页の減算に失敗しました\n減算元页编号 = %d\n減算先页编号 = %d"},
    {Id::VMDelegateReleaseFailed, "delegate页の删除に失敗しました\n页编号 = %d"},
    {Id::VMDelegateTypeInfoFailed, "delegate型信息の获取に失敗しました\ndelegate型编号 = %d"},
    {Id::VMDummyValuePushFailed, "ダミーの戻り值のプッシュに失敗しました\n型名 = %s\n型编号 = %d\n型補助编号 = %d"},
    {Id::VMReturnValuePopFailed, "戻り值のポップに失敗しました\n型名 = %s\n型编号 = %d"},
    {Id::VMReturnValueReleaseFailed, "戻り值の删除に失敗しました\n型名 = %s\n型编号 = %d"},
    {Id::VMReturnValuePushFailed, "戻り值のプッシュに失敗しました\n型名 = %s\n型编号 = %d"},
    {Id::VMDelegateArgumentsCopyFailed, "引数の复制に失敗しました\ndelegate型名 = %s"},
    {Id::VMDelegateArgumentsReleaseFailed, "引数の删除に失敗しました\ndelegate型名 = %s"},
    {Id::VMDelegateFunctionCallFailed, "函数の呼び出しに失敗しました\n函数名 = %s"},
    {Id::VMDelegateMethodCallFailed, "メソッドの呼び出しに失敗しました\n函数名 = %s"},
    {Id::VMStringDataMissing, "存在不字符串数据です\n字符串编号 = %d"},
    {Id::VMStringPageCreateFailed, "字符串页の生成に失敗しました"},
    {Id::VMStringPageGrowFailed, "字符串页の確保に失敗しました\n页编号 = %d"},
    {Id::VMStringCopyFailed, "字符串页の確保に失敗しました\n复制元页编号 = %d\n复制先页编号 = %d"},
    {Id::VMTempStringCreateFailed, "一時字符串オブジェクトの生成に失敗しました"},
    {Id::VMCharAssignFailed, "範囲外アクセス错误\n(Page = %d, Index = %d)"},
    {Id::VMCallFuncFailed, "函数呼び出しに失敗しました\n函数名 = %s"},
    {Id::VMCallMethodNullObject, "NULLオブジェクトからメソッドが呼び出されました\n函数名 = %s"},
    {Id::VMCallMethodFailed, "メソッド呼び出しに失敗しました\n函数名 = %s"},
    {Id::VMHLLInfoFailed, "HLL信息の获取に失敗しました\nHLL编号 = %d"},
    {Id::VMHLLFunctionInfoFailed, "HLL函数信息の获取に失敗しました\nHLL名 = %s\nHLL函数编号 = %d"},
    {Id::VMHLLCallFailed, "HLL函数の呼び出しに失敗しました\nHLL名 = %s\n\nHLL函数名 = %s"},
    {Id::VMHLLFunctionPointerFailed, "HLL函数ポインタの获取に失敗しました\nHLL名 = %s\n\nHLL函数名 = %s"},
    {Id::HLLAddressLookupFailed, "以下のHLL函数アドレス获取に失敗しました\n\n%s"},
    {Id::DllCallResultTypeUnsupported, "CCallDLL::DynaCall() Couldn't receive result object type [%d]"},
    {Id::DllCallTooManyArguments, "CCallDLL::DynaCall() Couldn't receive number of args [%d]"},
    {Id::VMHLLArgumentTypeUnsupported, "対応してない形式のＨＬＬ引数型【 %s 】が現れました"},
    {Id::StoreNameOutsideRoot, "保存先フォルダの外を指すファイル名は使えません\nファイル名 = %s"},
    // Script machine: resume saves
    {Id::ResumeIPConvertFailed, "ＩＰ変換に失敗しました"},
    {Id::ResumeCrcDetail, "%s 元CRC %08x 存档数据CRC %08x"},
    {Id::ResumeCrcDebugDetail, "【 %s 】"},
    {Id::ResumeCrcMismatch, "存档文件【 %s 】\nの%s函数CRCが一致していないので加载できません"},
    {Id::ResumeLoadFailed, "存档文件【 %s 】の加载に失敗しました\nプログラムを停止します"},
    {Id::ResumeCommentStringFailed, "字符串页の获取に失敗しました"},
    {Id::ResumeCommentArrayFreeFailed, "配列页の解放に失敗しました"},
    {Id::ResumeCommentArrayAllocFailed, "配列页の確保に失敗しました"},
    // Serialize files
    {Id::SerializeKeyMismatch, "シリアライズ文件【 %s 】读取失败\nキーが違います"},
    {Id::SerializeVersionUnsupported, "このシリアライズ文件のバージョン【 %d 】は未対応です"},
    {Id::SerializeRecordEmpty, "シリアライズ文件【 %s 】に書き込む记录か空です"},
    {Id::SerializeReadFailed, "シリアライズ文件【 %s 】读取失败\n文件が存在不か解析に失敗しました"},
    {Id::SerializeRecordVersionUnsupported, "このシリアライズ文件のバージョン【 %d 】は记录書き込み未対応です"},
    {Id::SerializeCopyFailed, "シリアライズ文件【 %s 】の复制に失敗しました"},
    {Id::SerializeOverwriteFailed, "シリアライズ文件【 %s 】の覆盖に失敗しました"},
    {Id::SerializeWriteArrayError, "WriteArray error"},
    {Id::SerializeWriteArrayPageError, "CSerializeLoader::WriteArray()\n页错误"},
    {Id::SerializeTooManyArrayLevels, "シリアライズできる配列は4次元までです\nファイル名 = %s"},
};

// The enumerators carry no explicit values, so they number from 0 and the closing Count equals the
// number of ids before it: three ids ahead of it would make it 3. This holds only while Count
// stays last and no id is given a value of its own.
constexpr size_t kCount = static_cast<size_t>(Id::Count);
// The table takes its length from its rows, so without this check a forgotten row would simply
// make it shorter. A new id raises kCount by one, and the build stops until a row is added as
// well. Length alone is not enough: one row written twice and another left out would still match,
// which is why the order is checked separately.
static_assert(std::size(kEntries) == kCount, "every message id needs its text");

// Compares each row's id with the row's own position. If the first two rows were swapped, row 0
// would hold ErrorBegin, whose value is 1, and the result would be false at i = 0. A duplicated id
// fails too, since one value cannot equal two positions.
constexpr bool InEnumOrder() {
    // The bound is the enum's count and not the table's length; the length check above is what
    // makes the two the same, so that the loop stays inside the table.
    for (size_t i = 0; i < kCount; ++i)
        if (static_cast<size_t>(kEntries[i].id) != i) return false;
    // Reached only when row i holds id i for the whole range, which is exactly what the direct
    // indexing in Text() and Utf8Text() relies on.
    return true;
}
// Evaluated by the compiler, so it costs nothing at run time. Without it, a row inserted in the
// wrong place would still build, and the ids around it would quietly give each other's texts.
static_assert(InEnumOrder(), "message texts must be listed in the order of their ids");

// Gives the array of converted texts, building it on the first call. The conversion is thus put
// off until some text is first needed, and the strings are then shared by all callers.
const std::array<std::string, kCount>& Converted() {
    // The language runs this initialiser once, even when several threads arrive together: the
    // others wait until it is done. If it throws, for instance when memory runs out, the array
    // counts as not built and the next call tries again. The conversion function must not itself
    // ask for a text through Text(), because entering this initialiser again from within it is
    // undefined.
    static const std::array<std::string, kCount> texts = [] {
        std::array<std::string, kCount> out;
        // Each text stands or falls alone. Where the conversion reports failure, the assignment
        // replaces whatever the call may have left in out[i] with the UTF-8 bytes, so one text
        // that does not fit leaves its neighbours converted. The result can therefore mix
        // encodings, and a caller cannot tell from the string which one it got.
        for (size_t i = 0; i < kCount; ++i)
            if (!platform::text::Utf8ToCodePage(kEntries[i].utf8, out[i])) out[i] = kEntries[i].utf8;
        return out;
    }();
    // The reference stays valid until static objects are destroyed at process exit. A static
    // object built before the first call here is destroyed after this array, so its destructor
    // must not use these texts.
    return texts;
}

}  // namespace

// There is no range check: the id must be one of the messages, as Id::Count itself would index one
// past the end. The caller gets a reference to the shared string and must copy it before changing
// anything.
const std::string& Text(Id id) { return Converted()[static_cast<size_t>(id)]; }

// Needs no conversion and allocates nothing, and the table is a compile-time constant, so this
// works even while other static objects are still being constructed. ErrorBegin has the value 1
// and so reads row 1. The same precondition on the id applies as for Text(). For a text that could
// not be converted, both functions give the same bytes.
const char* Utf8Text(Id id) { return kEntries[static_cast<size_t>(id)].utf8; }

}  // namespace messages
