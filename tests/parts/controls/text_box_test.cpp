// The text boxes' models (save images with every cut, dumps, EX reads,
// derived names) and the single-line box on a component: the drawn size of
// its text, the scroll that keeps the caret inside, caret blink, keys of
// editable and read-only boxes, Shift-click selection, Changed and Fixed,
// the focus and the input method, and loads that report nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cg/sprites/frame_check.h"
#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/controls/button_view.h"
#include "parts/controls/combo_box_view.h"
#include "parts/controls/code_page_932_edit.h"
#include "parts/controls/control_views.h"
#include "parts/controls/fake_input_string.h"
#include "parts/controls/list_box_view.h"
#include "parts/controls/text_box_model.h"
#include "parts/controls/multi_text_box_view.h"
#include "parts/controls/panel_view.h"
#include "parts/controls/text_box_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/activity_table.h"
#include "parts/core/gui_engine.h"
#include "parts/core/gui_scene.h"
#include "parts/core/gui_state_charge.h"
#include "support/log_capture.h"
#include "parts/core/parts_context.h"
#include "parts/core/main_ex_scope.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/construction_limits.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/text_line_sprite.h"
#include "parts/sprites/sprites_fixture.h"
#include "parts/sprites/text_sprite.h"
#include "platform/text/codepage.h"
#include "platform/window/dialog.h"
#include "support/fake_int_array.h"
#include "support/fake_main_system.h"
#include "tools/parts/activity_template_writer.h"
#include "tools/parts/test_views.h"

namespace spritestest {
namespace {

using partsengine::CGUIMultiTextBoxModel;
using partsengine::CGUITextBoxModel;
using partsengine::CGUITextBoxView;
using testsupport::Cp;

// Turns a model into its save image. Tests compare two models through these bytes, which covers
// the saved fields that have no check of their own. A failed Save is recorded as a test failure,
// and the bytes written so far are still returned.
template <class TModel>
std::vector<uint8_t> Saved(const TModel& model) {
    fileimage::CFileImageMaker maker;
    EXPECT_TRUE(model.Save(maker));
    return maker.GetVector();
}

// The dump comes out in the code page and is converted to UTF-8, so that tests can compare it with
// literals written in this source. The empty first argument gives bare lines; a test that reads a
// dump back as EX passes "* " instead.
template <class TModel>
std::string DumpUtf8(const TModel& model) {
    std::string out, utf8;
    EXPECT_TRUE(model.Dump("", out));
    EXPECT_TRUE(platform::text::CodePageToUtf8(out, utf8));
    return utf8;
}

// Reads EX text written as a UTF-8 literal. The text is converted to the code page first, because
// the reader takes code page bytes and their byte count, not a count of characters.
common::CInterfacePtr<IEXReader> BoxEX(const std::string& utf8) {
    const std::string cp = Cp(utf8);
    return exfile::CreateTextEXReader(cp.data(), cp.size());
}

// Gives the shared fields values that differ from a new model's, so that a field lost on the way
// shows up as its default. The background's 300 and -1 lie outside 0 to 255 on purpose: box
// colours must come through unclamped. The text is exactly the five characters that maxChars
// allows.
void FillShared(partsengine::CTextBoxModelBase& m) {
    m.width = 120;
    m.height = 40;
    textsurface::CTextSurfaceProperty font;
    font.SetFontType(2);
    font.SetSize(18);
    font.SetColor(common::SColor(1, 2, 3, 255));
    font.SetBoldWeight(1.5f);
    font.SetEdgeWeight(2.5f);
    font.SetEdgeColor(common::SColor(4, 5, 6, 255));
    m.SetTextProperty(font);
    m.readOnly = true;
    m.maxChars = 5;
    m.text = Cp("文本abc");
    m.backgroundColor = {300, -1, 7};
    m.readOnlyBackgroundColor = {8, 9, 10};
    m.frameColor = {11, 12, 13};
    m.selectionColor = {14, 15, 16};
}

// Checks what FillShared set after a round trip. The text is left to the caller, because the two
// models differ there: the single-line box cuts it to maxChars on loading, the multi-line box
// loads it whole.
void ExpectShared(const partsengine::CTextBoxModelBase& m) {
    EXPECT_EQ(m.width, 120);
    EXPECT_EQ(m.height, 40);
    EXPECT_EQ(m.textProperty.GetFontType(), 2);
    EXPECT_EQ(m.textProperty.GetSize(), 18);
    EXPECT_EQ(m.textProperty.GetColor().b, 3);
    EXPECT_EQ(m.textProperty.GetEdgeWeight(), 2.5f);
    EXPECT_EQ(m.textProperty.GetEdgeColor().r, 4);
    EXPECT_TRUE(m.readOnly);
    EXPECT_EQ(m.maxChars, 5);
    EXPECT_EQ(m.backgroundColor, (partsengine::STextBoxColor{300, -1, 7}));
    EXPECT_EQ(m.selectionColor, (partsengine::STextBoxColor{14, 15, 16}));
}

TEST(TextBoxModel, ImageRoundTripAndEveryCut) {
    CGUITextBoxModel source;
    FillShared(source);
    // Eight characters against a limit of five, put straight into the field. The image still holds
    // them whole: two characters of two bytes, six of one and the end byte make the 11 in the size
    // below. The cut happens on loading.
    source.text = Cp("文本abcdef");
    source.SetCGName("box");
    source.charSpace = -2;
    source.inputState = false;
    const std::vector<uint8_t> image = Saved(source);
    // 15 int32 and two floats, the byte, the text, 13 int32, the name, the
    // spacing and the byte.
    ASSERT_EQ(image.size(), size_t(4 * 12 + 1 + 11 + 4 * 13 + 4 + 4 + 1));
    CGUITextBoxModel back;
    // Cleared first, so that the true checked below can only come from Load.
    back.changed = false;
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    ASSERT_TRUE(back.Load(reader));
    EXPECT_EQ(reader.GetRemaining(), 0u);
    ExpectShared(back);
    EXPECT_EQ(back.text, Cp("文本abc")) << "cut to the five characters allowed";
    EXPECT_EQ(back.cgName, "box");
    EXPECT_EQ(back.charSpace, -2);
    EXPECT_FALSE(back.inputState);
    EXPECT_TRUE(back.changed);

    // Tries each length short of the whole image, from no bytes to one byte missing. Load must
    // refuse them all, wherever the cut falls.
    for (size_t n = 0; n < image.size(); ++n) {
        // A fresh model for each cut, so that fields not reached show their defaults. The width is
        // the image's first int32: with 3 bytes it stays 200, with 4 it is 120.
        CGUITextBoxModel cut;
        fileimage::CFileImageAnalyser r(image.data(), n);
        ASSERT_FALSE(cut.Load(r)) << n;
        // The fields before the cut are kept.
        EXPECT_EQ(cut.width, n >= 4 ? 120 : 200) << n;
        // The input state is the image's last byte, so no cut reaches it and the default stays.
        EXPECT_EQ(cut.inputState, true) << n;
    }
    // A flag byte is true only when it is 1.
    std::vector<uint8_t> two = image;
    // The input state is the last byte, so this changes that one flag and leaves the rest of the
    // image valid.
    two.back() = 2;
    fileimage::CFileImageAnalyser r(two.data(), two.size());
    ASSERT_TRUE(back.Load(r));
    EXPECT_FALSE(back.inputState);
}

// A GUI state load charges a control's record what drawing the control
// will make, once the record is read and before its first update builds
// anything, the writer the same: within the figure it loads, one byte short
// it is refused with a line. A face counts as a construction of the
// control's size; a box's text, a message and a caption every character a
// picture at the size drawn, and every line feed its runs.
TEST(ControlDrawCharge, AControlIsChargedWhatItDrawsBeforeItsFirstUpdate) {
    // Registered view types outlive the test's own objects, so the test must end with
    // ResetViewTypes or later tests would find these views.
    partsengine::RegisterControlViews();
    partsengine::SPartsContext context;
    // The charge of one character at the given size, with the other text properties at their
    // defaults. The cases multiply it by their character count.
    const auto picture = [](int32_t size) {
        textsurface::CTextSurfaceProperty p;
        p.SetSize(size);
        return partsengine::TextPictureCharge(p);
    };
    // The charge of a control's face, proportional to its area: 4000 x 2000 comes to 96,000,000
    // units before the charge per unit is applied.
    const auto face = [](int64_t width, int64_t height) {
        return partsengine::kConstructionChargePerUnit * 12 * width * height;
    };
    // The figure in least is a lower bound worked out by hand, since a record is charged for other
    // things too. The exact edge is tested further down with the total that the writer itself
    // counted.
    const struct {
        const char* what;
        int32_t type;
        std::function<void(partsengine::CGUIView&)> set;
        int64_t least;
    } kCases[] = {
        {"a panel", 14,
         [](partsengine::CGUIView& v) { static_cast<partsengine::CGUIPanelView&>(v).Model().SetSize(4000, 2000); },
         face(4000, 2000)},
        {"a single-line box as tall as the largest text", 4,
         [](partsengine::CGUIView& v) {
             auto& m = static_cast<CGUITextBoxView&>(v).Model();
             m.width = 1280;
             // A single-line box draws its text at its height less 6, so 1030 gives the 1024 that
             // the expected figure uses.
             m.height = 1030;
             m.maxChars = 20;
             m.SetText(std::string(20, 'a'));
         },
         face(1280, 1030) + 20 * picture(1024)},
        {"a multi-line box", 7,
         [](partsengine::CGUIView& v) {
             auto& m = static_cast<partsengine::CGUIMultiTextBoxView&>(v).Model();
             m.width = 1280;
             m.height = 720;
             // Unlike the single-line box, this one draws at the font size it is given, so the
             // size is set here and does not follow from the height.
             m.textProperty.SetSize(256);
             m.SetText(std::string(300, 'a'));
         },
         face(1280, 720) + 300 * picture(256)},
        // Each line feed a run, and the run and character of the space the
        // box shows for it.
        {"a multi-line box of line feeds", 7,
         [](partsengine::CGUIView& v) {
             auto& m = static_cast<partsengine::CGUIMultiTextBoxView&>(v).Model();
             m.width = 64;
             m.height = 64;
             // Raised from the default of 2000 before the text is set, so that 3000 line feeds lie
             // within the limit.
             m.maxChars = 10000;
             m.SetText(std::string(3000, '\n'));
         },
         face(64, 64) + 3000 * (partsengine::kTextCharCharge + 2 * partsengine::kTextRunCharge)},
        {"a button's caption", 0,
         [](partsengine::CGUIView& v) {
             auto& m = static_cast<partsengine::CGUIButtonView&>(v).Model();
             textsurface::CTextSurfaceProperty p;
             p.SetSize(256);
             m.SetTextProperty(p);
             m.SetText(std::string(40, 'a'));
         },
         40 * picture(256)},
        // A part for each row built: 4,096 rows one pixel tall from a few
        // bytes an item, a box of no width drawing no face.
        {"a list box of one-pixel rows", 5,
         [](partsengine::CGUIView& v) {
             auto& m = static_cast<partsengine::CGUIListBoxView&>(v).Model();
             m.SetSize(0, 4096);
             // One pixel a row in a height of 4096 gives room for 4096 rows, one for each item
             // added below, so each item costs a part.
             m.rowHeight = 1;
             for (int32_t i = 0; i < 4096; ++i) m.AddItem("");
         },
         4096 * partsengine::ComponentRecordCharge(partsengine::viewtype::kParts, 0)},
        {"a combo box's list of one-pixel rows", 6,
         [](partsengine::CGUIView& v) {
             auto& combo = static_cast<partsengine::CGUIComboBoxView&>(v);
             combo.Model().SetListHeight(4096);
             combo.Model().SetListRowHeight(1);
             combo.Model().items.assign(4096, "");
             combo.ApplyModelToList();
         },
         4096 * partsengine::ComponentRecordCharge(partsengine::viewtype::kParts, 0)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> image;
        int64_t written = 0;
        {
            // The block ends the source and its counting scope before the loads below open
            // limiting scopes of their own.
            partsengine::CPartsListMap source(nullptr, &context);
            const auto component = source.GetOrCreateComponent(1);
            component->CreateView(c.type, 1);
            ASSERT_NE(component->GetView(), nullptr);
            c.set(*component->GetView());
            fileimage::CFileImageMaker maker;
            // Opened without a limit, so it only adds up what SaveAll charges. It has to stand
            // before the save starts, and its total is read while it still stands.
            const partsengine::CStateChargeScope counting;
            ASSERT_TRUE(source.SaveAll(maker));
            written = counting.Total();
            image = maker.GetVector();
        }
        EXPECT_GE(written, c.least);
        // The same image at the exact total and at one byte less. The first must load, which shows
        // that reader and writer charge alike; the second must be refused, which shows that no
        // charge is left out on reading.
        for (const int64_t limit : {written, written - 1}) {
            SCOPED_TRACE(limit);
            testsupport::CLogCapture capture;
            partsengine::CPartsListMap target(nullptr, &context);
            fileimage::CFileImageAnalyser reader(image.data(), image.size());
            // The limit holds for as long as this object lives, so it must be declared before Load
            // and outlast it.
            const partsengine::CStateChargeScope scope(limit);
            EXPECT_EQ(target.Load(partsengine::kGUIDataVersion, reader), limit == written);
            // A position of 0 means that the refusal is the very first thing logged, naming the
            // type of the view refused; npos means that a load within the limit logs no such line.
            EXPECT_EQ(capture.All().find("component record: a view of type " + std::to_string(c.type)),
                      limit == written ? std::string::npos : 0u);
        }
    }
    partsengine::ResetViewTypes();
}

// A script's build of a template charges its controls what they draw once
// read, as a GUI state load charges their records: a panel of 4000 x 2000
// (a face of 192 MB) builds within the share of a small template, a second
// passes it and the build is refused with the control's line and the
// template's.
TEST(ControlDrawCharge, AControlOfATemplateIsChargedWhatItDrawsBeforeItsFirstUpdate) {
    // The order matters: test views are registered for all types first, then the real controls
    // take over their own types. The other way round, the panel here would be a test view and
    // would not be charged as a panel.
    partstools::RegisterTestViewsForAllTypes();
    partsengine::RegisterControlViews();
    // One panel must pass and two must fail, so the refusal comes from the sum of the charges and
    // not from the panel itself.
    for (const int32_t panels : {1, 2}) {
        SCOPED_TRACE(testing::Message() << panels << " panels");
        partstools::SActivityTemplateSpec spec;
        for (int32_t i = 0; i < panels; ++i) {
            partstools::SActivityComponentSpec panel{"P" + std::to_string(i), "パネル"};
            panel.kindLines = {"尺寸 = [4000, 2000]"};
            spec.components.push_back(panel);
        }
        testsupport::CLogCapture capture;
        partsengine::CGUIEngine engine;
        partsengine::CGUIScene& scene = engine.GetMainScene();
        EXPECT_EQ(scene.GetActivities().LoadFromText("t", partstools::WriteActivityTemplate(spec), &scene, false),
                  panels == 1);
        const std::string log = capture.All();
        // Refused means that the log opens with the control's line; the template's line comes
        // after it.
        EXPECT_EQ(log.find("component data: a view of type 14, 4000 x 2000, refused"),
                  panels == 1 ? std::string::npos : 0u)
            << log;
        // With two panels the first and the last match must be the same place, so the template's
        // line is not repeated. With one panel there must be none.
        EXPECT_EQ(log.find("activity template "), panels == 1 ? std::string::npos : log.rfind("activity template "));
        // A refused template must not stay behind under its name half built.
        EXPECT_EQ(scene.GetActivities().Find("t") != nullptr, panels == 1);
    }
    partsengine::ResetViewTypes();
}

// Fixes the dump of a new model character by character, then reads EX with missing, short and
// out-of-range values. The default font size of 24 agrees with the default height: 30 less 6.
TEST(TextBoxModel, NewModelDumpAndEXDefaults) {
    EXPECT_EQ(DumpUtf8(CGUITextBoxModel()),
              "尺寸 = [200, 30]\r\n字体类型 = 0\r\n字体尺寸 = 24\r\n字体色 = [0, 0, 0]\r\n字体粗细 = 0.000000\r\n"
              "字体描边 = 0.000000\r\n字体描边颜色 = [0, 0, 0]\r\n读取专用 = 0\r\n文本 = \"\"\r\n"
              "最大文字数 = 2000\r\n背景色 = [255, 255, 255]\r\n读取专用背景色 = [150, 150, 150]\r\n"
              "框色 = [100, 100, 100]\r\n选择色 = [200, 200, 200]\r\nＣＧ名 = \"\"\r\n文字间距 = 0\r\n"
              "输入状态 = 1\r\n");
    // The limit of 4 comes after the text here and still cuts "abcdef" to "abcd", so the order of
    // the entries does not matter. The font size and the frame colour are left out, and the
    // background has two of its three values.
    const auto ex = BoxEX("T\n* 尺寸 = [80, 40]\n* 字体色 = [300, 20, -5]\n* 读取专用 = 2\n* 文本 = \"abcdef\"\n"
                          "* 最大文字数 = 4\n* 背景色 = [1, 2]\n* 输入状态 = 0\n");
    ASSERT_TRUE(ex.IsValid());
    CGUITextBoxModel m;
    m.changed = false;
    ASSERT_TRUE(m.LoadEX(common::CEXTreeReader(common::FindEXData(ex, "T"))));
    EXPECT_EQ(m.textProperty.GetSize(), 34) << "the height read less 6";
    // Font colours are clamped to 0 to 255: 300 becomes 255 and -5 becomes 0. The box's own
    // colours are not, as the round trip below shows with 300 and -1.
    EXPECT_EQ(m.textProperty.GetColor().r, 255);
    EXPECT_EQ(m.textProperty.GetColor().b, 0);
    // The EX value is 2, and a switch is on only when it is 1.
    EXPECT_FALSE(m.readOnly);
    EXPECT_EQ(m.text, "abcd");
    // The third value is not given, so the default of 255 stays.
    EXPECT_EQ(m.backgroundColor, (partsengine::STextBoxColor{1, 2, 255}));
    EXPECT_EQ(m.frameColor, (partsengine::STextBoxColor{100, 100, 100}));
    EXPECT_FALSE(m.inputState);
    EXPECT_TRUE(m.changed);
    // A dump read back as EX gives the same image.
    CGUITextBoxModel filled;
    // The height of 40 alone would give a font size of 34. The dump also has a line for the size,
    // 18, and that value must win for the images to be equal.
    FillShared(filled);
    filled.SetCGName("cg");
    std::string dump;
    filled.Dump("* ", dump);
    // The dump is in the code page already, so only the heading goes through Cp. Converting the
    // whole would treat code page bytes as UTF-8.
    std::string dumpEX = Cp("T\n") + dump;
    const auto again = exfile::CreateTextEXReader(dumpEX.data(), dumpEX.size());
    ASSERT_TRUE(again.IsValid());
    CGUITextBoxModel read;
    read.LoadEX(common::CEXTreeReader(common::FindEXData(again, "T")));
    EXPECT_EQ(Saved(read), Saved(filled));
}

// One CG name gives the names of the bars and backgrounds. The test then loads a text longer than
// maxChars, which this model keeps whole, and tries the cuts of its image.
TEST(MultiTextBoxModel, DerivedNamesAndUncutLoad) {
    CGUIMultiTextBoxModel m;
    m.changed = false;
    m.SetCGName("N");
    EXPECT_EQ(m.horizontalBarCGName, Cp("N／横滚动"));
    EXPECT_EQ(m.verticalBarCGName, Cp("N／縦滚动"));
    EXPECT_EQ(m.backgroundCGName, Cp("N／背景"));
    EXPECT_EQ(m.smallBackgroundCGName, Cp("N／背景小"));
    EXPECT_TRUE(m.changed);
    m.changed = false;
    // Setting the name it already has is no change, so the flag stays down.
    m.SetCGName("N");
    EXPECT_FALSE(m.changed);
    // An empty name empties the derived names too; they must not become a bare suffix such as
    // "／背景".
    m.SetCGName("");
    EXPECT_EQ(m.verticalBarCGName, "");
    EXPECT_EQ(m.smallBackgroundCGName, "");

    CGUIMultiTextBoxModel source;
    FillShared(source);
    // Eighteen characters with a line feed, against the limit of five from FillShared.
    source.text = "a\nlonger than five";
    source.verticalScroll = 48;
    source.horizontalScroll = 7;
    source.horizontalBarEnabled = false;
    source.SetCGName("M");
    source.charSpace = 1;
    source.lineSpace = 2;
    source.paddingTop = 4;
    source.paddingRight = 9;
    // Set to something other than the default of 0, so that the check after loading shows that the
    // mode is not part of the image.
    source.displayMode = 1;
    const std::vector<uint8_t> image = Saved(source);
    CGUIMultiTextBoxModel back;
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    ASSERT_TRUE(back.Load(reader));
    EXPECT_EQ(reader.GetRemaining(), 0u);
    ExpectShared(back);
    EXPECT_EQ(back.text, "a\nlonger than five") << "loads whole";
    EXPECT_EQ(back.verticalScroll, 48);
    EXPECT_FALSE(back.horizontalBarEnabled);
    EXPECT_EQ(back.backgroundCGName, Cp("M／背景"));
    EXPECT_EQ(back.paddingRight, 9);
    EXPECT_EQ(back.displayMode, 0) << "not saved";
    // Saving again must give the same bytes. This covers the saved fields not checked one by one,
    // such as the horizontal scroll, the line space and the top padding.
    EXPECT_EQ(Saved(back), image);
    for (size_t n = 0; n < image.size(); ++n) {
        CGUIMultiTextBoxModel cut;
        fileimage::CFileImageAnalyser r(image.data(), n);
        ASSERT_FALSE(cut.Load(r)) << n;
        // The height is the second int32, so it needs 8 bytes; with fewer the default of 256
        // stays.
        EXPECT_EQ(cut.height, n >= 8 ? 40 : 256) << n;
    }
}

TEST(MultiTextBoxModel, NewModelDumpAndEXSwitches) {
    EXPECT_EQ(DumpUtf8(CGUIMultiTextBoxModel()),
              "尺寸 = [256, 256]\r\n字体类型 = 0\r\n字体尺寸 = 16\r\n字体色 = [0, 0, 0]\r\n字体粗细 = 0.000000\r\n"
              "字体描边 = 0.000000\r\n字体描边颜色 = [0, 0, 0]\r\n读取专用 = 0\r\n文本 = \"\"\r\n"
              "最大文字数 = 2000\r\n背景色 = [255, 255, 255]\r\n读取专用背景色 = [150, 150, 150]\r\n"
              "框色 = [100, 100, 100]\r\n选择色 = [200, 200, 200]\r\n滚动位置 = [0, 0]\r\n滚动条显示 = [1, 1]\r\n"
              "ＣＧ名 = \"\"\r\n文字间距 = 0\r\n行间距 = 0\r\nパディング = [3, 3, 3, 3]\r\n");
    // The bar switches are 0 and 2, and both must read as off. The padding gives two of its four
    // values, so the left one keeps its default of 3.
    const auto ex = BoxEX("T\n* 滚动条显示 = [0, 2]\n* 文本 = \"abcdef\"\n* 最大文字数 = 2\n* 尺寸 = [10, 20]\n"
                          "* ＣＧ名 = \"c\"\n* パディング = [1, 2]\n");
    ASSERT_TRUE(ex.IsValid());
    CGUIMultiTextBoxModel m;
    ASSERT_TRUE(m.LoadEX(common::CEXTreeReader(common::FindEXData(ex, "T"))));
    EXPECT_FALSE(m.verticalBarEnabled);
    EXPECT_FALSE(m.horizontalBarEnabled);
    EXPECT_EQ(m.text, "abcdef") << "not cut";
    // The height does not set the font size here: the single-line model would take 20 less 6, this
    // one keeps 16.
    EXPECT_EQ(m.textProperty.GetSize(), 16);
    EXPECT_EQ(m.verticalBarCGName, Cp("c／縦滚动"));
    EXPECT_EQ(m.paddingBottom, 2);
    EXPECT_EQ(m.paddingLeft, 3);
}

// ---- the single-line box on a component of the engine's current layer

class TextBoxViewTest : public CSpritesFixture {
protected:
    // The view types must be registered before CreateView, which looks type 4 up among them. The
    // observer is added last, so that it does not hear the making of the view.
    void SetUp() override {
        CSpritesFixture::SetUp();
        host.inputString = &input;
        partsengine::RegisterPartsView();
        partsengine::RegisterTextBoxView();
        engine = std::make_unique<partsengine::CGUIEngine>();
        ASSERT_TRUE(engine->Init());
        engine->GetMainScene().GetStack().GetTopController();
        owner = engine->GetMainScene().GetComponent(5);
        owner->CreateView(4, 1);
        owner->AddObserver(&heard);
    }
    // Goes back through SetUp in reverse: the component and the engine go while their view types
    // are still registered, and the base fixture goes last.
    void TearDown() override {
        owner.reset();
        engine.reset();
        partsengine::ResetViewTypes();
        CSpritesFixture::TearDown();
    }
    // Looked up afresh on each call, because CreateView and Load replace the view and a kept
    // reference would dangle. The component must hold a text box at that moment.
    CGUITextBoxView& View() { return *owner->ViewAs<CGUITextBoxView>(); }
    // Runs one update with the given time passed. The default of 0 lets the box take in new text
    // and keys without moving the caret's blink on.
    void Update(int32_t time = 0) {
        partsengine::SDrawState state;
        View().Update(time, state, 0, 0);
    }
    // Sends one key event straight to the view, past the engine's own routing. Type 15 is the
    // trigger, 16 down, 17 press, and other values count as up; the tests use 18. Editing keys act
    // on 17, modifiers on 16 and 18.
    void Key(int32_t type, int32_t key) {
        switch (type) {
        case 15: { partsengine::SKeyTriggerEventArgs a(key); View().OnEvent(nullptr, &a); return; }
        case 16: { partsengine::SKeyDownEventArgs a(key); View().OnEvent(nullptr, &a); return; }
        case 17: { partsengine::SKeyPressEventArgs a(key); View().OnEvent(nullptr, &a); return; }
        default: { partsengine::SKeyUpEventArgs a(key); View().OnEvent(nullptr, &a); return; }
        }
    }
    // The update comes first so that the editor has the model's text before the box takes the
    // focus; keys sent afterwards then work on that text.
    void Focus() {
        Update();
        View().SetFocus(true);
        View().BeginTextInput();
    }
    // Codes heard since the last call, key events left out.
    std::vector<int32_t> Reports() {
        // Emptying the list on each call makes a check cover just the steps since the last one.
        // Key codes 15 to 18 are dropped because the tests send those themselves.
        std::vector<int32_t> out;
        for (const int32_t c : heard.codes)
            if (c < 15 || c > 18) out.push_back(c);
        heard.codes.clear();
        return out;
    }

    // Takes the place of the host's input method. Tests set its composing and candidates flags,
    // feed it text with Type and read back its calls and the caret position it was given.
    partstest::CFakeInputString input;
    partstest::CMainEXFileScope mainEX;
    std::unique_ptr<partsengine::CGUIEngine> engine;
    std::shared_ptr<partsengine::CGUIComponent> owner;
    partstest::CNotingObserver heard;
};

// Height 30 gives 24, and 31 gives 26 and not 25. A bold weight of 1.5 brings height 30 down to
// 20. Heights of 6 and 2 leave no room and stop at 1, and 4096 stops at the largest font size.
TEST_F(TextBoxViewTest, TextSizeFollowsTheHeight) {
    const struct {
        int32_t height;
        float bold;
        int32_t size;
    } rows[] = {{30, 0.0f, 24}, {31, 0.0f, 26}, {30, 1.5f, 20}, {6, 0.0f, 1}, {2, 3.0f, 1},
                {1030, 0.0f, 1024}, {4096, 0.0f, partsengine::kMaxTextFontSize}};
    for (const auto& r : rows) {
        View().Model().height = r.height;
        View().Model().textProperty.SetBoldWeight(r.bold);
        EXPECT_EQ(View().DrawProperty().GetSize(), r.size) << r.height;
    }
    View().Model().width = -5;
    // Started at 1, so that the 0 below must have been written by GetSize: a negative width is
    // reported as none.
    int32_t w = 1, h = 1;
    View().GetSize(w, h, 1);
    EXPECT_EQ(w, 0);
}

TEST_F(TextBoxViewTest, CaretStaysInsideAndBlinks) {
    View().Model().width = 50;
    View().Model().SetText(std::string(10, 'a'));
    Focus();
    Key(17, 35);  // End
    Update();
    // 24-point one-byte characters advance 12: the caret would be at 120.
    EXPECT_EQ(View().GetScroll(), 50 - 7 - 120);
    // The text starts 3 right of the edge, so the caret is at 3 + 120 - 77 = 46, which is 50 - 4.
    EXPECT_EQ(View().Caret().GetPosX(), 46.0f) << "w - 4 right of the box's left edge";
    EXPECT_TRUE(View().Caret().GetModel().Show);
    // The caret changes at 500 of passed time, added up over updates: 499 leaves it shown, 1 more
    // hides it, and a further 500 shows it again.
    Update(499);
    EXPECT_TRUE(View().Caret().GetModel().Show);
    Update(1);
    EXPECT_FALSE(View().Caret().GetModel().Show);
    Update(500);
    EXPECT_TRUE(View().Caret().GetModel().Show);
    Key(17, 36);  // Home
    Update();
    EXPECT_EQ(View().GetScroll(), 0);
    // The input method gets the caret's place and the drawn size. At Home that is the text's own
    // start, 3.
    EXPECT_EQ(input.positionX, 3);
    EXPECT_EQ(input.fontSize, 24);
    // Another controller on top makes the box's own inactive. The box still has the focus, yet the
    // caret must go.
    engine->GetMainScene().GetStack().PushController(900, 901, 5);
    Update();
    EXPECT_FALSE(View().Caret().GetModel().Show) << "not in the active controller";
}

TEST_F(TextBoxViewTest, TypedTextMovesTheCaretAndTheScrollInTheSameUpdate) {
    // The caret, the scroll and the composition's place follow the text the
    // update takes, not the text it had: one frame later would draw the
    // caret over the new text's first character for a frame.
    const struct {
        int32_t width;
        const char* typed;
        int32_t scroll;
        float caretX;
    } rows[] = {{200, "abc", 0, 3.0f + 36.0f}, {50, "aaaaaaaaaa", 50 - 7 - 120, 46.0f}};
    // Both rows start from an empty text. In the wide box "abc" puts the caret at 3 + 3 * 12 = 39
    // with no scroll; in the narrow one ten characters reach 120 and scroll by -77.
    for (const auto& r : rows) {
        View().Model().width = r.width;
        View().Model().SetText("");
        Focus();
        Update();
        // Typed text waits in the input method until an update takes it, so the single update
        // after this must both take it and place the caret.
        input.Type(r.typed);
        Update();
        EXPECT_EQ(View().Model().text, r.typed);
        EXPECT_EQ(View().GetScroll(), r.scroll) << r.typed;
        EXPECT_EQ(View().Caret().GetPosX(), r.caretX) << r.typed;
        EXPECT_GT(input.positionX, 3) << r.typed << ": the composition still at the empty box's caret";
    }
}

TEST_F(TextBoxViewTest, TheFrameChecksSecondPassRaisesNoHoverEvent) {
    // The check's whole pass of a frame is no later update: the hover steps
    // (enter, on-cursor, leave) belong to the frame's own update alone.
    namespace ev = partsengine::guievent;
    // The first update reports a code of its own. It is heard and thrown away here, so that the
    // rows see hover events alone.
    Update();
    Reports();
    // The mouse events go to the background part, not to the box, and the box turns them into its
    // own events at its next update.
    const auto hover = [this](bool on) {
        partsengine::SMouseOnCursorEventArgs onCursor(0, 0, 10);
        partsengine::SMouseLeaveEventArgs leave(0, 0);
        View().Background().OnEvent(nullptr, on ? static_cast<partsengine::IEventArgs*>(&onCursor) : &leave);
    };
    // The scope lasts for this one update and ends with the lambda, so the plain Update calls
    // below count as the frame's own.
    const auto checked = [this] {
        const dalvet::framecheck::CWholePassScope whole;
        Update();
    };
    const struct {
        bool on;
        std::vector<int32_t> heard;
    } rows[] = {{true, {ev::kMouseEnter, ev::kMouseOnCursor}}, {true, {ev::kMouseOnCursor}}, {false, {ev::kMouseLeave}}};
    // Each row runs a checking pass on both sides of the real update. The one before must neither
    // report the step nor use it up, since the real update still has to report it; the one after
    // must not repeat it.
    for (const auto& r : rows) {
        hover(r.on);
        checked();
        EXPECT_TRUE(Reports().empty()) << r.heard.size();
        Update();
        EXPECT_EQ(Reports(), r.heard);
        checked();
        EXPECT_TRUE(Reports().empty()) << r.heard.size();
    }
}

TEST_F(TextBoxViewTest, EnterFixesAfterTheChange) {
    Update();
    EXPECT_EQ(Reports(), std::vector<int32_t>{24});
    Key(15, 13);
    Key(18, 13);
    Update();
    EXPECT_EQ(Reports(), std::vector<int32_t>{26}) << "unchanged text: Fixed at once";
    Key(15, 13);
    Key(18, 13);
    // The text changes between Enter and the update. Changed (22) is then reported alone and Fixed
    // (26) waits for the next update, so a listener hears of the new text before it is fixed. A
    // third update is silent.
    View().Model().SetText("x");
    Update();
    EXPECT_EQ(Reports(), std::vector<int32_t>{22});
    Update();
    EXPECT_EQ(Reports(), std::vector<int32_t>{26});
    Update();
    EXPECT_TRUE(Reports().empty());
    // Losing the focus fixes without Enter.
    View().EndTextInput();
    // Reported at once by EndTextInput, with no update in between.
    EXPECT_EQ(Reports(), std::vector<int32_t>{26});
}

TEST_F(TextBoxViewTest, TypingAndKeysOfEditableAndReadOnlyBoxes) {
    Focus();
    input.Type("abc");
    Update();
    EXPECT_EQ(View().Model().text, "abc");
    EXPECT_EQ(input.Typed(), "");
    Key(17, 8);  // Backspace
    Update();
    EXPECT_EQ(View().Model().text, "ab");
    Key(17, 37);  // Left
    Key(17, 46);  // Delete
    // Left and Delete work at once, without an update: the caret goes from behind "ab" to before
    // the b, and Delete takes the b.
    EXPECT_EQ(View().Model().text, "a");
    // Keys wait while the input method composes; Shift's release does not.
    input.composing = true;
    Key(17, 8);
    Key(16, 16);
    EXPECT_FALSE(View().Editor().shiftHeld);
    input.composing = false;
    Key(16, 16);
    input.candidates = true;
    Key(18, 16);
    EXPECT_FALSE(View().Editor().shiftHeld);
    input.candidates = false;
    // The Backspace sent while composing was dropped and not kept for later.
    EXPECT_EQ(View().Model().text, "a");

    View().Model().readOnly = true;
    // Read-only stops the user's edits, not the program's: SetText still replaces the text.
    View().Model().SetText("abc");
    Update();
    Key(17, 35);
    platform::SetClipboardText("zz");
    // Ctrl stays down for the rest of the test, which makes 88 and 86 cut and paste, and later 65
    // and 67 select and copy. The "zz" on the clipboard would show up if the paste went through.
    Key(16, 17);  // Ctrl
    for (const int32_t key : {8, 46, 88, 86}) Key(17, key);
    input.Type("q");
    Update();
    EXPECT_EQ(View().Model().text, "abc") << "Backspace, Delete, Ctrl+X, Ctrl+V and typing do nothing";
    // A read-only box still takes typed text out of the input method and drops it. Left there, it
    // would come out once the box became editable.
    EXPECT_EQ(input.Typed(), "");
    Key(17, 65);  // Ctrl+A
    // Selecting and copying change nothing in the text, so they work in a read-only box too.
    Key(17, 67);  // Ctrl+C
    EXPECT_EQ(platform::GetClipboardText(), "abc");
}

TEST_F(TextBoxViewTest, ModifierReleasesReachTheBoxWhileTheInputMethodIsBusy) {
    // A release lost while composing would leave the modifier held: Ctrl
    // held turns the next typed A into Select All and the typed a then
    // replaces the whole text.
    const struct {
        int32_t modifier;
        bool candidates;
    } rows[] = {{16, false}, {16, true}, {17, false}, {17, true}};
    for (const auto& r : rows) {
        View().Model().SetText("hello world");
        Focus();
        Update();
        Key(17, 35);  // End
        Key(16, r.modifier);
        (r.candidates ? input.candidates : input.composing) = true;
        // The release arrives while the input method is busy, and the box must take it although it
        // ignores other keys then.
        Key(18, r.modifier);
        input.candidates = input.composing = false;
        EXPECT_FALSE(View().Editor().shiftHeld) << r.modifier;
        EXPECT_FALSE(View().Editor().ctrlHeld) << r.modifier;
        Key(16, 65);
        Key(17, 65);  // A
        Key(18, 65);
        input.Type("a");
        Update();
        // End put the caret behind the text, so the typed a is added there. A modifier still held
        // would have changed what the A key does.
        EXPECT_EQ(View().Model().text, "hello worlda") << r.modifier << " candidates " << r.candidates;
    }
}

TEST_F(TextBoxViewTest, BackspaceAndDeleteAroundALoneLeadByte) {
    View().Model().SetText("a\x81");
    Focus();
    // End stops before the lone lead byte, not behind it, so the character before the caret is the
    // "a" and not half a character.
    Key(17, 35);  // End
    Key(17, 8);   // Backspace
    EXPECT_EQ(View().Model().text, "a\x81") << "no whole character before the caret";
    Key(17, 36);  // Home
    Key(17, 39);  // Right
    EXPECT_EQ(View().Editor().before, "a");
    Key(17, 46);  // Delete
    EXPECT_EQ(View().Model().text, "a") << "the lone lead byte is one character";
}

TEST_F(TextBoxViewTest, HalfWidthKatakanaAreSingleCharactersInCodePage932) {
    // The edits run with code page 932 in force, where half-width katakana take one byte each; in
    // code page 936 the same byte values begin a two-byte character. The box is handed over as
    // callbacks, with keys sent as presses (17).
    ExpectEditsInCodePage932([this] {
        return EditHalfWidthKatakana(BoxUnderKeys(
            View(), input, [this] { Focus(); }, [this] { Update(); }, [this](int32_t key) { Key(17, key); }));
    });
}

TEST_F(TextBoxViewTest, TypingAndRightAtATrailingLoneLeadByteKeepIt) {
    // The byte takes no typed character as its trail, and Right does not
    // step over it (a click leaves the caret before it too).
    View().Model().SetText("a\x81");
    Focus();
    Update();
    Key(17, 39);  // Right
    // The second Right has only the lone byte ahead and must leave the caret where it is.
    Key(17, 39);
    EXPECT_EQ(View().Editor().before, "a");
    Update();
    EXPECT_EQ(View().Editor().before, "a") << "the caret kept its place";
    Key(17, 35);  // End
    input.Type("b");
    Update();
    // The b goes in before the lone byte even after End. Behind it, the two bytes would read as
    // one two-byte character and the typed letter would be lost.
    EXPECT_EQ(View().Model().text, "ab\x81");
}

TEST_F(TextBoxViewTest, SelectAllHighlightsTheWholeTextFromAnyCaret) {
    View().Model().SetText("abcdef");
    Focus();
    Update();
    Key(17, 39);  // Right
    Key(17, 39);
    Key(16, 16);
    Key(17, 35);  // Shift+End: c to f
    Key(18, 16);
    Update();
    auto* text = static_cast<partsengine::CGUIPartsView*>(View().TextPart().GetView());
    ASSERT_NE(text->GetTextSprite(1), nullptr);
    ASSERT_EQ(text->GetTextSprite(1)->Highlights().size(), 1u);
    // The selection runs from the caret's place after two Rights, 2, to the end at 6: four
    // characters.
    EXPECT_EQ(text->GetTextSprite(1)->Highlights()[0].count, 4);
    Key(16, 17);
    // The caret does not move here, only the other end of the selection. The highlight must still
    // be rebuilt from 0 with 6 characters; an update that watched the caret alone would keep the
    // old four.
    Key(17, 65);  // Ctrl+A with the caret still at the end
    Key(18, 17);
    Update();
    ASSERT_EQ(text->GetTextSprite(1)->Highlights().size(), 1u);
    EXPECT_EQ(text->GetTextSprite(1)->Highlights()[0].start, 0);
    EXPECT_EQ(text->GetTextSprite(1)->Highlights()[0].count, 6);
}

TEST_F(TextBoxViewTest, PasteKeepsTheFirstCharactersUpToTheLimit) {
    View().Model().maxChars = 5;
    Focus();
    // A tab becomes a space; what lies past the limit is left out.
    platform::SetClipboardText("abc\t" + std::string("de") + std::string(100000, 'z'));
    Key(16, 17);
    Key(17, 86);  // Ctrl+V
    Key(18, 17);
    // Three letters, the space made from the tab and the d fill the limit of five. The paste is
    // cut to fit and not refused as a whole, and it needs no update.
    EXPECT_EQ(View().Model().text, "abc d");
}

TEST_F(TextBoxViewTest, ShiftClickSelects) {
    View().Model().SetText("abcdef");
    Focus();
    Update();
    // 12 per character, a click counts past one 6 right of its left edge;
    // the text starts 3 right of the box.
    host.input.x = 3 + 7;
    // A click is sent as trigger, down and release of key 1, while its place comes from the host's
    // mouse position. Here it is 7 into the text, past the middle of the first character, so the
    // caret lands at 1.
    Key(15, 1);
    Key(16, 1);
    Key(18, 1);
    EXPECT_EQ(View().Editor().CaretIndex(), 1);
    // An anchor of -1 means no selection: a click released where it began must not leave an empty
    // one.
    EXPECT_EQ(View().Editor().anchor, -1) << "released on the anchor";
    Key(16, 16);
    host.input.x = 3 + 24 + 7;
    Key(15, 1);
    Key(16, 1);
    Key(18, 1);
    // The place is 31 into the text: two whole characters of 12 and 7 of the third, past its
    // middle, so the caret goes to 3. With Shift held the anchor stays at 1, where the first click
    // put it, and "bc" is selected.
    EXPECT_EQ(View().Editor().CaretIndex(), 3);
    EXPECT_EQ(View().Editor().anchor, 1);
    Key(16, 17);
    Key(17, 88);  // Ctrl+X
    EXPECT_EQ(platform::GetClipboardText(), "bc");
    EXPECT_EQ(View().Model().text, "adef");
}

TEST_F(TextBoxViewTest, FocusOpensOrClosesTheInputMethod) {
    View().Model().inputState = false;
    Focus();
    // Taking the focus enables the input method first and then sets it to the model's state, which
    // is closed here.
    EXPECT_EQ(input.calls, (std::vector<std::string>{"Enable", "Close"}));
    input.calls.clear();
    // With the focus held, a new state reaches the input method at once as well as the model.
    View().SetInputState(true);
    EXPECT_EQ(input.calls, std::vector<std::string>{"Open"});
    EXPECT_TRUE(View().Model().inputState);
    input.calls.clear();
    View().EndTextInput();
    EXPECT_EQ(input.calls, (std::vector<std::string>{"Close", "Disable"}));
    // With no input method the state must still be kept in the model, for the next time the box
    // takes the focus.
    host.inputString = nullptr;
    View().SetInputState(false);
    EXPECT_FALSE(View().Model().inputState);
}

TEST_F(TextBoxViewTest, LoadedBoxReportsNothing) {
    View().Model().SetText("hello");
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(owner->Save(maker));
    // Takes the text box away, so that Load has to make the view again from the record; the type
    // check below shows that it did.
    owner->CreateView(-1, 1);
    fileimage::CFileImageAnalyser reader(maker.GetVector().data(), maker.GetVector().size());
    ASSERT_TRUE(owner->Load(partsengine::kGUIDataVersion, reader));
    ASSERT_EQ(owner->GetViewType(1), 4);
    EXPECT_EQ(View().Model().text, "hello");
    heard.codes.clear();
    // A loaded text is not a change made by the user: unlike SetText, it must raise no event at
    // the first update, though the editor takes the text in.
    Update();
    EXPECT_TRUE(heard.codes.empty());
    // The whole text lies after the caret, so a loaded box starts with its caret at the front.
    EXPECT_EQ(View().Editor().after, "hello");
}

TEST(TextBoxState, TheBoxComesBackThroughTheGUIState) {
    partstest::CPartsTestHost host;
    partstest::CMainEXFileScope mainEX;
    // Test views cover the types that the saved state may hold, and the real text box is
    // registered after them so that type 4 is the box under test.
    partstools::RegisterTestViewsForAllTypes();
    partsengine::RegisterTextBoxView();
    std::vector<uint8_t> model;
    {
        // The block destroys the engine and its views before the view types are reset.
        partsengine::CGUIEngine engine;
        ASSERT_TRUE(engine.Init());
        partsengine::CGUIScene& scene = engine.GetMainScene();
        scene.GetStack().GetTopController();
        const auto box = scene.GetComponent(10);
        box->CreateView(4, 1);
        CGUITextBoxView* view = box->ViewAs<CGUITextBoxView>();
        ASSERT_NE(view, nullptr);
        FillShared(view->Model());
        view->Model().SetCGName("cg");
        model = Saved(view->Model());
        // Runs with and without compression. LoadGUIState is not told which, so it has to find out
        // from the array, and both must give back the same model image.
        for (const bool compress : {false, true}) {
            testsupport::CFakeIntArray array;
            ASSERT_TRUE(engine.SaveGUIState(&array, compress));
            // A second engine, so that the box found in it can only have come from the saved
            // state.
            partsengine::CGUIEngine loaded;
            ASSERT_TRUE(loaded.LoadGUIState(&array)) << compress;
            const auto back = loaded.GetMainScene().GetComponent(10);
            ASSERT_NE(back->ViewAs<CGUITextBoxView>(), nullptr);
            EXPECT_EQ(Saved(back->ViewAs<CGUITextBoxView>()->Model()), model) << compress;
        }
    }
    partsengine::ResetViewTypes();
}

}  // namespace
}  // namespace spritestest
