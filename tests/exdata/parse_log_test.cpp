/*
 * Checks the text a parse log builds and the notice made from it when a load fails. The first test
 * appends the different message forms to one log and compares the whole text, then takes it and
 * expects the log to be empty. The second fills the log inside a reader and reports the failure
 * twice, reading the result from captured notices.
 */
#include "exdata/parse_log.h"

#include <gtest/gtest.h>

#include "exdata/ex_reader.h"
#include "exdata/ex_token.h"
#include "foundation/main_system.h"
#include "foundation/usernotice.h"
#include "support/notice_capture.h"

namespace {

using testsupport::Cp;

TEST(ParseLog, LinesCarryTheLineNumberInFourColumnsThatWidenWhenNeeded) {
    exfile::SToken token{"Name", "NAME", exfile::ETokenKind::Identifier, 7};
    exfile::CParseLog log;
    log.AppendTokenMessage(Cp("定義名が重複しています"), &token);
    log.AppendTokenMessage("plain", nullptr);
    log.AppendLineMessage(12345, "wide");
    log.AppendLogMessage("last");
    const std::string expected = Cp("　   7行目: 【NAME】定義名が重複しています\n") + "plain\n" +
                                 Cp("　12345行目: wide\n") + "last\n";
    EXPECT_EQ(log.GetText(), expected);
    EXPECT_EQ(log.TakeLog(), expected);
    EXPECT_EQ(log.GetText(), "");
}

class LoadFailureReport : public ::testing::Test {
protected:
    testsupport::CNoticeCapture m_notices;
};

TEST_F(LoadFailureReport, ShowsTheHeaderAndTakesTheLogButNothingForAnEmptyHolder) {
    exfile::ReportLoadFailure(common::CInterfacePtr<IEXReader>());
    EXPECT_TRUE(m_notices.Shown().empty());

    auto* reader = new exfile::CEXReader();
    common::CInterfacePtr<IEXReader> holder(reader);
    reader->GetAnalyser().GetLog().AppendLogMessage("cause");
    exfile::ReportLoadFailure(holder);
    exfile::ReportLoadFailure(holder);
    const std::string heading = Cp("エラーが発生しました。\n\n");
    const std::string header = Cp("外部定義の解析に失敗しました。\n===== 记录 =====\n");
    ASSERT_EQ(m_notices.Shown().size(), 2u);
    EXPECT_EQ(m_notices.Shown()[0], heading + header + "cause\n");
    // The log was handed over: an empty one still gives the header.
    EXPECT_EQ(m_notices.Shown()[1], heading + header);
}

}  // namespace
