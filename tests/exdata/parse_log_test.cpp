#include "exdata/parse_log.h"

#include <gtest/gtest.h>

#include "exdata/ex_reader.h"
#include "exdata/ex_token.h"
#include "foundation/main_system.h"
#include "foundation/usernotice.h"
#include "support/fake_main_system.h"

namespace {

using testsupport::Cp;

TEST(ParseLog, LinesCarryTheLineNumberInFourColumnsThatWidenWhenNeeded) {
    exfile::SToken token{"Name", "NAME", 19, 7};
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
    void SetUp() override {
        m_system.Register(kIID_IMainWindow, &m_window);
        mainsystem::SetMainSystem(&m_system);
        usernotice::SetInWindowMode(true);
    }
    void TearDown() override {
        usernotice::SetInWindowMode(false);
        mainsystem::SetMainSystem(nullptr);
    }

    testsupport::CFakeMainSystem m_system;
    testsupport::CFakeMainWindow m_window;
};

TEST_F(LoadFailureReport, ShowsTheHeaderAndTakesTheLogButNothingForAnEmptyHolder) {
    exfile::ReportLoadFailure(common::CInterfacePtr<IEXReader>());
    EXPECT_TRUE(m_window.shownErrors.empty());

    auto* reader = new exfile::CEXReader();
    common::CInterfacePtr<IEXReader> holder(reader);
    reader->GetAnalyser().GetLog().AppendLogMessage("cause");
    exfile::ReportLoadFailure(holder);
    exfile::ReportLoadFailure(holder);
    const std::string heading = Cp("エラーが発生しました。\n\n");
    const std::string header = Cp("外部定義の解析に失敗しました。\n===== 记录 =====\n");
    ASSERT_EQ(m_window.shownErrors.size(), 2u);
    EXPECT_EQ(m_window.shownErrors[0], heading + header + "cause\n");
    // The log was handed over: an empty one still gives the header.
    EXPECT_EQ(m_window.shownErrors[1], heading + header);
}

}  // namespace
