/*
 * Runs construction steps with extreme numbers through the real build. Each step is written as EX
 * text, read back through ReadEX as a version 48 record, and built after a plain 16 x 16 surface
 * step. A build may succeed or fail; one that fails but still returns a surface must leave its
 * step text in the log.
 */
#include <gtest/gtest.h>

#include <string>

#include "construction_fixture.h"
#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"

namespace constructiontest {

namespace {

using HostileStepTest = CConstructionFixture;

// One step read from the UTF-8 lines of its EX tree.
CConstructionProcess StepFromEX(const std::string& lines) {
    const std::string text = testsupport::Cp("S\n* 他 = 0\n" + lines);
    const common::CInterfacePtr<IEXReader> source = exfile::CreateTextEXReader(text.data(), text.size());
    CConstructionProcess step;
    EXPECT_TRUE(source.IsValid());
    // EXPECT_TRUE doesn't stop the helper, so an invalid source must not reach FindEXData; the
    // step then reads from a null tree.
    step.ReadEX(48, common::CEXTreeReader(source.IsValid() ? common::FindEXData(source, "S") : nullptr));
    return step;
}

}  // namespace

TEST_F(HostileStepTest, ExtremeEXStepsBuildOrFailWithTheirTexts) {
    StartText();
    StartCGs({{"pic.png", cgtools::WritePNG(spritestest::Solid(4, 4, {1, 2, 3, 255}))}});
    const std::string big = "2147483647", small = "-2147483648";
    const std::string extremes[] = {big, small, "0", "-1"};
    const CConstructionProcess surface = Create(16, 16);
    // Four values for each of 134 codes make 536 builds.
    for (int32_t code = 0; code <= 133; ++code) {
        for (const std::string& v : extremes) {
            const std::string rect = "[" + v + ", " + v + ", " + v + ", " + v + ", " + v + ", " + v + "]";
            CConstructionProcess step = StepFromEX(
                "* コマンド = " + std::to_string(code) + "\n* 先矩形 = " + rect + "\n* 元矩形 = " + rect +
                "\n* 色１ = " + rect + "\n* 色２ = [" + small + ", " + big + ", 0, " + big + "]\n* ブラー = " + v +
                "\n* 文字间距 = " + v + "\n* 行间距 = " + v + "\n* 字体尺寸 = 16\n* 補間类型 = " + v +
                "\n* 文本 = \"A―――\\nB\"\n* ＣＧ名 = \"pic\"\n* 全局 = 0\n");
            // A fresh cache each time: no step may be answered from an
            // earlier build.
            cache = std::make_unique<partsengine::CConstructionSurfaceCache>();
            // Empties the log, so that what is taken after the build comes from this step alone.
            TakeLog();
            const common::CInterfacePtr<ISurface> built = Build({surface, step});
            const std::string written = TakeLog();
            // Polylines and polygons of fewer than 2 vertices are refused
            // without a text.
            const bool pointShape = (code >= 34 && code <= 38) || (code >= 43 && code <= 47) ||
                                    (code >= 93 && code <= 97);
            // Points are stored as x, y pairs, so two vertices take 4 values.
            const bool silent = pointShape && step.GetPointValueCount() < 4;
            // Commands 0 to 2 make surfaces themselves and are not held to the text.
            if (failed && built.IsValid() && step.command >= 3 && !silent) {
                EXPECT_NE(written.find("【構築手順】"), std::string::npos) << "code " << code << " value " << v;
            }
        }
    }
}

}  // namespace constructiontest
