// The spin box: its model (save image with every cut, dump, EX read, the
// limits and what a NaN does), the "%f" reading of typed text, and the box on
// a component: the text shown, steps by wheel, keys and buttons, typing and
// finished input, the sizes handed to the children, the input method and the
// read-only box.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/controls/button_view.h"
#include "parts/controls/fake_input_string.h"
#include "parts/controls/spin_box_model.h"
#include "parts/controls/spin_box_view.h"
#include "parts/controls/text_box_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_engine.h"
#include "parts/core/main_ex_scope.h"
#include "parts/core/noting_observer.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/sprites_fixture.h"
#include "platform/text/codepage.h"
#include "support/fake_int_array.h"
#include "tools/parts/test_views.h"

namespace spritestest {
namespace {

using partsengine::CGUISpinBoxModel;
using partsengine::CGUISpinBoxView;
using testsupport::Cp;

// A NaN is unequal even to itself, so a plain comparison of old and new would see a change each
// time. Several tests below check that neither the model nor the view falls into that.
constexpr float kSpinNaN = std::numeric_limits<float>::quiet_NaN();

// The model's image as bytes, used to compare whole models at once.
std::vector<uint8_t> SavedSpin(const CGUISpinBoxModel& model) {
    fileimage::CFileImageMaker maker;
    EXPECT_TRUE(model.Save(maker));
    return maker.GetVector();
}

// The image with the float of the field (0 value .. 4 increment) replaced.
std::vector<uint8_t> WithSpinFloat(std::vector<uint8_t> image, int field, float v) {
    // The floats follow 48 bytes of size and font and the read-only byte, so the maximum, field 2,
    // starts at 48 + 1 + 8 = 57. The bytes are written lowest first, as the image stores them.
    const size_t at = 48 + 1 + size_t(field) * 4;
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    for (size_t i = 0; i < 4; ++i) image[at + i] = uint8_t(bits >> (8 * i));
    return image;
}

// Fills a model with values that differ from a new one's, then checks the image three ways: whole,
// cut at each length, and with single floats replaced. The limits are set before the value,
// because StoreValue clamps to the limits in force at that time.
TEST(SpinBoxModel, ImageRoundTripEveryCutAndLoadedLimits) {
    CGUISpinBoxModel source;
    source.SetSize(120, 31);
    textsurface::CTextSurfaceProperty font;
    font.SetFontType(1);
    font.SetSize(18);
    font.SetColor(common::SColor(1, 2, 3, 255));
    font.SetBoldWeight(1.5f);
    source.SetTextProperty(font);
    source.SetReadOnly(true);
    source.SetMinValue(-5.0f);
    source.SetMaxValue(50.0f);
    source.StoreValue(7.25f);
    source.SetDefaultValue(3.0f);
    source.SetIncrement(0.25f);
    source.SetDecimals(2);
    source.SetBackgroundColor({30, 40, 9});
    source.SetSelectionColor({10, 11, 12});
    source.SetCGName("sp");
    source.SetCharSpace(-1);
    const std::vector<uint8_t> image = SavedSpin(source);
    // Twelve int32 and floats of size and font, the byte, five floats, the
    // decimals, twelve colour ints, "sp", the spacing.
    ASSERT_EQ(image.size(), size_t(48 + 1 + 20 + 4 + 48 + 3 + 4));
    CGUISpinBoxModel back;
    back.changed = false;
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    ASSERT_TRUE(back.Load(partsengine::kGUIDataVersion, reader));
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_TRUE(back.changed);
    EXPECT_EQ(SavedSpin(back), image);
    EXPECT_EQ(back.value, 7.25f);
    EXPECT_EQ(back.textProperty.GetColor().b, 3);
    EXPECT_EQ(back.cgName, "sp");
    // Unlike a load that is all or nothing, a cut one keeps the fields read before the end: with
    // four bytes or more the width is already 120, with fewer it is still the 200 of a new model.
    for (size_t n = 0; n < image.size(); ++n) {
        CGUISpinBoxModel cut;
        fileimage::CFileImageAnalyser r(image.data(), n);
        ASSERT_FALSE(cut.Load(partsengine::kGUIDataVersion, r)) << n;
        EXPECT_EQ(cut.width, n >= 4 ? 120 : 200) << n;
    }

    // What a hostile or old image holds is brought within the limits.
    const struct {
        const char* what;
        int field;
        float stored;
        float value, maxValue, minValue;
    } rows[] = {
        {"a value above the maximum", 0, 80.0f, 50.0f, 50.0f, -5.0f},
        {"a value below the minimum", 0, -80.0f, -5.0f, 50.0f, -5.0f},
        {"a NaN value takes the default", 0, kSpinNaN, 3.0f, 50.0f, -5.0f},
        {"a maximum beyond the widest", 2, 2e6f, 7.25f, 999999.0f, -5.0f},
        {"a NaN maximum is the widest", 2, kSpinNaN, 7.25f, 999999.0f, -5.0f},
        {"a NaN minimum is the widest", 3, kSpinNaN, 7.25f, 50.0f, -999999.0f},
        {"a minimum above the maximum raises the value", 3, 60.0f, 60.0f, 50.0f, 60.0f},
    };
    // Each row starts from the same image, with value 7.25, default 3, maximum 50 and minimum -5,
    // and replaces one float. In the last row the minimum becomes 60, and the value rises to it
    // although that is above the maximum of 50.
    for (const auto& r : rows) {
        const std::vector<uint8_t> hostile = WithSpinFloat(image, r.field, r.stored);
        CGUISpinBoxModel m;
        fileimage::CFileImageAnalyser hr(hostile.data(), hostile.size());
        ASSERT_TRUE(m.Load(partsengine::kGUIDataVersion, hr)) << r.what;
        EXPECT_EQ(m.value, r.value) << r.what;
        EXPECT_EQ(m.maxValue, r.maxValue) << r.what;
        EXPECT_EQ(m.minValue, r.minValue) << r.what;
    }
    // Colours come back within 0..255.
    CGUISpinBoxModel bright;
    // The setter does not clamp colours; they come within range on the way through the image, 300
    // as 255 and -4 as 0.
    bright.SetFrameColor({300, -4, 9});
    EXPECT_EQ(bright.frameColor, (partsengine::STextBoxColor{300, -4, 9})) << "stored as given";
    const std::vector<uint8_t> brightImage = SavedSpin(bright);
    fileimage::CFileImageAnalyser brightReader(brightImage.data(), brightImage.size());
    ASSERT_TRUE(bright.Load(partsengine::kGUIDataVersion, brightReader));
    EXPECT_EQ(bright.frameColor, (partsengine::STextBoxColor{255, 0, 9}));
    // A NaN value with a NaN default becomes 0.
    CGUISpinBoxModel m;
    // With both fields NaN there is no default to fall back on, and 0 is taken; it lies within
    // -5..50, so the clamp leaves it.
    const std::vector<uint8_t> both = WithSpinFloat(WithSpinFloat(image, 0, kSpinNaN), 1, kSpinNaN);
    fileimage::CFileImageAnalyser br(both.data(), both.size());
    ASSERT_TRUE(m.Load(partsengine::kGUIDataVersion, br));
    EXPECT_EQ(m.value, 0.0f);
}

// Pins the dump of a new model, and with it the defaults, then reads an EX text with gaps and bad
// values, and last sends a dump back through the reader.
TEST(SpinBoxModel, NewModelDumpAndEX) {
    std::string out, utf8;
    ASSERT_TRUE(CGUISpinBoxModel().DumpText("", out));
    // The dump is in the game's code page, while the literals here are UTF-8, so it is converted
    // before the comparison.
    ASSERT_TRUE(platform::text::CodePageToUtf8(out, utf8));
    EXPECT_EQ(utf8,
              "尺寸 = [200, 30]\r\n字体类型 = 0\r\n字体尺寸 = 16\r\n字体色 = [0, 0, 0]\r\n字体粗细 = 0.000000\r\n"
              "字体描边 = 0.000000\r\n字体描边颜色 = [0, 0, 0]\r\n读取专用 = 0\r\n值 = 0.000000\r\n"
              "默认值 = 0.000000\r\n最大值 = 999999.000000\r\n最小值 = -999999.000000\r\n増分值 = 1.000000\r\n"
              "小数点以下の显示桁数 = 0\r\n背景色 = [255, 255, 255]\r\n读取专用背景色 = [150, 150, 150]\r\n"
              "框色 = [100, 100, 100]\r\n选择色 = [200, 200, 200]\r\nＣＧ名 = \"\"\r\n文字间距 = 0\r\n");

    // Only some keys are given, and some pairs and colours are short. What is absent keeps the new
    // model's value, so [80] leaves the height at 30 and [1, 300] leaves blue at 255. The limits
    // apply after reading: the value 12.5 rises to the minimum of 20.
    const std::string source = Cp("S\n* 尺寸 = [80]\n* 读取专用 = 2\n* 值 = 12.5\n* 最大值 = 2000000.0\n"
                                  "* 最小值 = 20.0\n* 背景色 = [1, 300]\n* ＣＧ名 = \"c\"\n");
    const auto ex = exfile::CreateTextEXReader(source.data(), source.size());
    ASSERT_TRUE(ex.IsValid());
    CGUISpinBoxModel m;
    m.changed = false;
    ASSERT_TRUE(m.ReadEX(common::CEXTreeReader(common::FindEXData(ex, "S"))));
    EXPECT_TRUE(m.changed);
    EXPECT_EQ(m.width, 80);
    EXPECT_EQ(m.height, 30) << "the missing half of the pair";
    EXPECT_EQ(m.textProperty.GetSize(), 16);
    EXPECT_FALSE(m.readOnly) << "only 1 is true";
    EXPECT_EQ(m.maxValue, 999999.0f);
    EXPECT_EQ(m.minValue, 20.0f);
    EXPECT_EQ(m.value, 20.0f) << "raised to the minimum";
    EXPECT_EQ(m.increment, 1.0f);
    EXPECT_EQ(m.backgroundColor, (partsengine::STextBoxColor{1, 255, 255}));
    EXPECT_EQ(m.frameColor, (partsengine::STextBoxColor{100, 100, 100}));
    EXPECT_EQ(m.GetUpButtonCGName(), Cp("c／上按钮"));
    EXPECT_EQ(m.GetDownButtonCGName(), Cp("c／下按钮"));
    EXPECT_EQ(m.GetBackgroundCGName(), Cp("c／背景"));

    // A dump read back as EX gives the same image.
    CGUISpinBoxModel filled;
    // The floats chosen, such as -3.5 and 0.5, are exact in the six decimals of the dump, so the
    // images can be compared byte for byte after the trip through text.
    filled.SetSize(90, 20);
    filled.SetReadOnly(true);
    filled.SetMinValue(-3.5f);
    filled.StoreValue(-1.5f);
    filled.SetIncrement(0.5f);
    filled.SetDecimals(1);
    filled.SetFrameColor({1, 2, 3});
    filled.SetCGName("x");
    std::string dump;
    // The prefix "* " turns each dumped line into an entry of the EX text; with the heading S in
    // front, the dump can be parsed as it is.
    filled.DumpText("* ", dump);
    const std::string dumpEX = Cp("S\n") + dump;
    const auto again = exfile::CreateTextEXReader(dumpEX.data(), dumpEX.size());
    ASSERT_TRUE(again.IsValid());
    CGUISpinBoxModel read;
    read.ReadEX(common::CEXTreeReader(common::FindEXData(again, "S")));
    EXPECT_EQ(SavedSpin(read), SavedSpin(filled));
}

// One model goes through the steps in order, so each check builds on the value left before it.
// Limits are held within 999999 either way and a NaN limit becomes the widest one, while a NaN
// value is refused and leaves both the value and the changed mark alone.
TEST(SpinBoxModel, LimitsAndNaNs) {
    CGUISpinBoxModel m;
    m.changed = false;
    m.SetMaxValue(2e6f);
    EXPECT_EQ(m.maxValue, 999999.0f);
    EXPECT_FALSE(m.changed) << "the same limit as before";
    m.StoreValue(10.0f);
    m.SetMinValue(20.0f);
    EXPECT_EQ(m.value, 20.0f) << "raised to the new minimum";
    m.SetMinValue(-1e9f);
    EXPECT_EQ(m.minValue, -999999.0f);
    m.SetMaxValue(kSpinNaN);
    m.SetMinValue(kSpinNaN);
    EXPECT_EQ(m.maxValue, 999999.0f);
    EXPECT_EQ(m.minValue, -999999.0f);
    m.changed = false;
    EXPECT_FALSE(m.StoreValue(kSpinNaN));
    EXPECT_EQ(m.value, 20.0f);
    EXPECT_FALSE(m.changed);
    // Infinity is not refused like NaN: it is clamped to the maximum and stored.
    EXPECT_TRUE(m.StoreValue(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(m.value, 999999.0f);
    m.SetIncrement(kSpinNaN);
    m.changed = false;
    // Setting NaN over NaN must count as equal, although == says otherwise.
    m.SetIncrement(kSpinNaN);
    EXPECT_FALSE(m.changed) << "the same NaN again is no change";

    // The clamp when the minimum lies above the maximum.
    CGUISpinBoxModel crossed;
    crossed.SetMaxValue(1.0f);
    crossed.SetMinValue(5.0f);
    // The minimum is tested first and only one limit is applied: 0 is below 5 and becomes 5, but 5
    // is not below 5 and is above 1, so it becomes 1. Clamping a result again can therefore change
    // it, which matters to a view that reads its own text back.
    EXPECT_EQ(crossed.Clamp(0.0f), 5.0f);
    EXPECT_EQ(crossed.Clamp(5.0f), 1.0f);
    EXPECT_EQ(crossed.Clamp(9.0f), 1.0f);
}

// -2.25 with one decimal lies exactly halfway and goes to the even digit, -2.2. A negative count
// acts as printf's omitted precision, six decimals, and a huge one is held at 64 so that the text
// stays short.
TEST(SpinBoxModel, DecimalsOfTheText) {
    const struct {
        int32_t decimals;
        float value;
        std::string text;
    } rows[] = {
        {0, 0.0f, "0"},
        {2, 0.0f, "0.00"},
        {1, -2.25f, "-2.2"},
        {-1, 1.5f, "1.500000"},
        {100000, 0.0f, "0." + std::string(64, '0')},
        {std::numeric_limits<int32_t>::min(), 0.0f, "0.000000"},
    };
    for (const auto& r : rows) {
        CGUISpinBoxModel m;
        m.decimals = r.decimals;
        m.value = r.value;
        EXPECT_EQ(m.FormatValue(), r.text) << r.decimals;
    }
}

// Leading blanks are skipped and the longest number at the front is read, the rest ignored: "3e+"
// has no exponent digits and gives 3, and "0x10" stops at the x and gives 0. The words inf and nan
// are not numbers here, though 1e400 still overflows to infinity.
TEST(SpinBoxModel, TypedNumbersReadAsPercentF) {
    const struct {
        const char* text;
        bool read;
        float value;
    } rows[] = {
        {"12", true, 12.0f},
        {"12abc", true, 12.0f},
        {"  \t-3.5x", true, -3.5f},
        {"+7", true, 7.0f},
        {".5", true, 0.5f},
        {"5.", true, 5.0f},
        {"1e3", true, 1000.0f},
        {"2E-1z", true, 0.2f},
        {"3e", true, 3.0f},
        {"3e+", true, 3.0f},
        {"1,5", true, 1.0f},
        {"0x10", true, 0.0f},
        {"1e400", true, std::numeric_limits<float>::infinity()},
        {"-1e400", true, -std::numeric_limits<float>::infinity()},
        {"1e-400", true, 0.0f},
        {"", false, 0.0f},
        {"abc", false, 0.0f},
        {"-", false, 0.0f},
        {".", false, 0.0f},
        {"inf", false, 0.0f},
        {"nan", false, 0.0f},
        {"e5", false, 0.0f},
    };
    for (const auto& r : rows) {
        // A value that no row produces, so an output written in spite of a failed read would show.
        float v = -42.0f;
        EXPECT_EQ(partsengine::ScanDecimalNumber(r.text, v), r.read) << r.text;
        EXPECT_EQ(v, r.read ? r.value : -42.0f) << r.text;
    }
}

// ---- the box on a component of the engine's current layer

class SpinBoxViewTest : public CSpritesFixture {
protected:
    void SetUp() override {
        CSpritesFixture::SetUp();
        // Set before the view is made, because making it already calls the input method.
        host.inputString = &input;
        // The spin box builds its children from the button and text box views, so those types are
        // registered along with its own.
        partsengine::RegisterPartsView();
        partsengine::RegisterButtonView();
        partsengine::RegisterTextBoxView();
        partsengine::RegisterSpinBoxView();
        engine = std::make_unique<partsengine::CGUIEngine>();
        ASSERT_TRUE(engine->Init());
        engine->GetMainScene().GetStack().GetTopController();
        owner = engine->GetMainScene().GetComponent(5);
        owner->CreateView(11, 1);
        owner->AddObserver(&heard);
    }
    void TearDown() override {
        // The component is let go before the engine that owns the scene, and the view types are
        // reset after both.
        owner.reset();
        engine.reset();
        partsengine::ResetViewTypes();
        CSpritesFixture::TearDown();
    }
    // Looks up the current view on each call; it holds as long as component 5 carries a spin box,
    // since the cast result is used without a check.
    CGUISpinBoxView& View() { return *dynamic_cast<CGUISpinBoxView*>(owner->GetView()); }
    CGUISpinBoxModel& Model() { return View().Model(); }
    partsengine::CGUITextBoxView& Box() {
        return *dynamic_cast<partsengine::CGUITextBoxView*>(View().TextBox().GetView());
    }
    partsengine::CGUIButtonView& Button(partsengine::CGUIComponent& c) {
        return *dynamic_cast<partsengine::CGUIButtonView*>(c.GetView());
    }
    // The text on show is the text box's own; the spin box writes its formatted value there.
    const std::string& Text() { return Box().Model().text; }
    void Update() {
        partsengine::SDrawState state;
        View().Update(0, state, 0, 0);
    }
    // The wheel counts for the spin box when it comes from the text box, so that is the sender
    // used.
    void Wheel(int32_t forward, int32_t backward) {
        partsengine::SMouseWheelEventArgs a(forward, backward);
        View().OnEvent(&View().TextBox(), &a);
    }
    void Press(partsengine::CGUIComponent& from, int32_t key) {
        partsengine::SKeyPressEventArgs a(key);
        View().OnEvent(&from, &a);
    }
    // The text box reports its text changed while typing, or the input
    // ended.
    void Typed(const std::string& text) {
        // The event carries no text, so the text has to be in the box's model before the event is
        // sent.
        Box().Model().SetText(text);
        partsengine::SChangedEventArgs a;
        View().OnEvent(&View().TextBox(), &a);
    }
    // The same for the end of input, where the value is read and the text is then written again in
    // its proper form.
    void Finished(const std::string& text) {
        Box().Model().SetText(text);
        partsengine::SFixedEventArgs a;
        View().OnEvent(&View().TextBox(), &a);
    }
    // Changed (22) and Fixed (26) heard since the last call.
    std::vector<int32_t> Reports() {
        std::vector<int32_t> out;
        for (const int32_t c : heard.codes)
            if (c == 22 || c == 26) out.push_back(c);
        heard.codes.clear();
        return out;
    }

    partstest::CFakeInputString input;
    partstest::CMainEXFileScope mainEX;
    std::unique_ptr<partsengine::CGUIEngine> engine;
    std::shared_ptr<partsengine::CGUIComponent> owner;
    partstest::CNotingObserver heard;
};

TEST_F(SpinBoxViewTest, MadeWithTheInputMethodClosedOnce) {
    // Making the box closes the input method exactly once, and no later update is needed for it.
    EXPECT_EQ(input.calls, std::vector<std::string>{"Close"});
    EXPECT_FALSE(Box().Model().inputState);
    EXPECT_EQ(owner->GetViewType(1), 11);
    EXPECT_EQ(View().UpButton().GetModel().OriginType, 3);
    EXPECT_EQ(View().DownButton().GetModel().OriginType, 9);
    EXPECT_EQ(Button(View().UpButton()).Model().text, Cp("▲"));
    EXPECT_EQ(Button(View().DownButton()).Model().textPosition, 5);
    Update();
    EXPECT_EQ(Text(), "0");
    // More decimals change the text only. Changed goes by the value, so none is raised for it.
    Model().SetDecimals(2);
    Update();
    EXPECT_EQ(Text(), "0.00");
    EXPECT_TRUE(Reports().empty()) << "the value never moved";
}

// Buttons are as wide as the box is high. Up gets half the height, down the rest, so 31 splits
// into 15 and 16. The font is the upper half less 2, 15 - 2 = 13, and the text box takes the width
// less the button plus 2 pixels of overlap, 200 - 31 + 2 = 171.
TEST_F(SpinBoxViewTest, ChildrenSizedFromTheHeight) {
    const struct {
        int32_t height;
        int32_t up, down, font, boxWidth;
    } rows[] = {{30, 15, 15, 13, 172}, {31, 15, 16, 13, 171}, {10, 5, 5, 3, 192}};
    for (const auto& r : rows) {
        Model().SetSize(200, r.height);
        Update();
        const auto& up = Button(View().UpButton()).Model();
        const auto& down = Button(View().DownButton()).Model();
        EXPECT_EQ(up.width, r.height) << r.height;
        EXPECT_EQ(up.height, r.up) << r.height;
        EXPECT_EQ(down.height, r.down) << r.height;
        EXPECT_EQ(up.textProperty.GetSize(), r.font) << r.height;
        EXPECT_EQ(Box().Model().width, r.boxWidth) << r.height;
        EXPECT_EQ(Box().Model().height, r.height) << r.height;
        // The buttons stand at the right edge, down at the bottom.
        EXPECT_EQ(View().UpButton().GetPosX(), 200.0f);
        EXPECT_EQ(View().DownButton().GetPosY(), float(r.height));
    }
    Model().SetCGName("s");
    Update();
    EXPECT_EQ(Button(View().UpButton()).Model().cgName, Cp("s／上按钮"));
    EXPECT_EQ(Box().Model().cgName, Cp("s／背景"));
}

// A step writes the text at once and raises Fixed (26) at once, while Changed (22) waits for the
// next update and comparison. That is why the order heard is 26, 22, and why moving from 0 over 1
// to 1.5 gives a single Changed.
TEST_F(SpinBoxViewTest, StepsByWheelKeysAndButtons) {
    Update();
    Model().SetIncrement(0.5f);
    View().SetValue(1.0f);
    Wheel(1, 0);
    EXPECT_EQ(Model().value, 1.5f);
    EXPECT_EQ(Text(), "2") << "no decimals: rounded";
    Update();
    EXPECT_EQ(Reports(), (std::vector<int32_t>{26, 22}));

    Model().SetIncrement(1.0f);
    Model().SetMinValue(0.0f);
    View().SetValue(1.0f);
    // Turning back from 1 ends at the minimum of 0 and not below it.
    Wheel(0, 3);
    EXPECT_EQ(Model().value, 0.0f);

    // The rows run on from one another, starting at 0. Keys 0x26 and 0x28 step only from the text
    // box and key 1 only from a button, so the last two rows leave the value at 0.
    const struct {
        partsengine::CGUIComponent* from;
        int32_t key;
        float value;
    } presses[] = {
        {&View().UpButton(), 1, 1.0f},   {&View().DownButton(), 1, 0.0f}, {&View().TextBox(), 0x26, 1.0f},
        {&View().TextBox(), 0x28, 0.0f}, {&View().TextBox(), 1, 0.0f},    {&View().UpButton(), 0x41, 0.0f},
    };
    for (const auto& p : presses) {
        Press(*p.from, p.key);
        EXPECT_EQ(Model().value, p.value) << p.key;
    }
    // At the maximum the step raises Fixed, and no Changed follows.
    Model().SetMaxValue(0.0f);
    Update();
    // Drops the events of the steps above, so that only the one at the limit is counted.
    Reports();
    Press(View().UpButton(), 1);
    Update();
    EXPECT_EQ(Reports(), std::vector<int32_t>{26});
}

// While typing, the value follows the text but the text is not rewritten, or the cursor would have
// nothing steady to type into. When input ends, Fixed is raised and the text is formatted anew,
// even if nothing in it could be read.
TEST_F(SpinBoxViewTest, TypingAndFinishedInput) {
    Update();
    Typed("12abc");
    EXPECT_EQ(Model().value, 12.0f);
    EXPECT_EQ(Text(), "12abc") << "typing is left alone";
    Update();
    EXPECT_EQ(Reports(), std::vector<int32_t>{22});
    Finished("abc");
    EXPECT_EQ(Model().value, 12.0f);
    EXPECT_EQ(Text(), "12") << "the current value shown again";
    EXPECT_EQ(Reports(), std::vector<int32_t>{26});

    Model().SetDefaultValue(5.0f);
    Model().SetMaxValue(3.0f);
    Model().SetMinValue(0.0f);
    // Empty text is not the same as unreadable text: it asks for the default, 5, which the maximum
    // brings to 3, whereas "abc" above kept the current value.
    Finished("");
    EXPECT_EQ(Model().value, 3.0f) << "the default, clamped";
    EXPECT_EQ(Text(), "3");
    Finished(" 1.75");
    // The value keeps its fraction; only the text is rounded, since the box shows no decimals.
    EXPECT_EQ(Model().value, 1.75f);
    EXPECT_EQ(Text(), "2");
    // A NaN default leaves the value.
    Model().SetDefaultValue(kSpinNaN);
    Finished("");
    EXPECT_EQ(Model().value, 1.75f);
}

// Tries each way to step while the input method is busy and again while the box is read-only.
TEST_F(SpinBoxViewTest, BusyInputMethodAndReadOnlyBoxTakeNoStep) {
    Update();
    View().SetValue(4.0f);
    Update();
    Reports();
    const auto everyStep = [&] {
        Wheel(2, 0);
        Press(View().TextBox(), 0x26);
        Press(View().TextBox(), 0x28);
        Press(View().UpButton(), 1);
        Press(View().DownButton(), 1);
    };
    for (const bool composing : {true, false}) {
        // One of the two states is set at a time, so each is shown to block the steps without the
        // other.
        input.composing = composing;
        input.candidates = !composing;
        everyStep();
        EXPECT_EQ(Model().value, 4.0f) << composing;
    }
    input.composing = input.candidates = false;
    Model().SetReadOnly(true);
    Update();
    everyStep();
    EXPECT_EQ(Model().value, 4.0f);
    Update();
    // Nothing has been dropped from the list since the value became 4. As a step raises Fixed even
    // when the value does not move, an empty list also rules out steps up and down that cancelled
    // each other.
    EXPECT_TRUE(Reports().empty());
    EXPECT_TRUE(Box().Model().readOnly);
    EXPECT_TRUE(View().UpButton().GetModel().ExtraFlag);
    EXPECT_TRUE(Button(View().DownButton()).Face().GetModel().ExtraFlag);
    // Read-only dims the buttons to 150 and sets ExtraFlag; the lines below check that both are
    // undone when the box becomes writable again.
    EXPECT_EQ(View().UpButton().GetModel().MulColorR, 150);
    Model().SetReadOnly(false);
    Update();
    EXPECT_FALSE(View().UpButton().GetModel().ExtraFlag);
    EXPECT_EQ(View().DownButton().GetModel().MulColorG, 255);
    // Without the bridge nothing is busy.
    host.inputString = nullptr;
    Wheel(1, 0);
    // The host then has no input method to ask, and the wheel steps from 4 to 5 as usual.
    EXPECT_EQ(Model().value, 5.0f);
}

// A step by NaN gives NaN, which is refused, so the value stays 0, yet the step still counts as
// input and raises Fixed. The three updates would each add a Changed if a NaN had reached the
// comparison with the last reported value.
TEST_F(SpinBoxViewTest, NaNsRaiseNoChangedOnEveryUpdate) {
    Update();
    Model().SetIncrement(kSpinNaN);
    Wheel(1, 0);
    View().SetValue(kSpinNaN);
    Model().SetMaxValue(kSpinNaN);
    Model().SetMinValue(kSpinNaN);
    for (int i = 0; i < 3; ++i) Update();
    EXPECT_EQ(Reports(), std::vector<int32_t>{26}) << "the step's Fixed alone";
    EXPECT_EQ(Model().value, 0.0f);
}

// With the minimum above the maximum the clamp sends either limit to the
// other: the box's own text, read back as typing after each update, must
// leave the value where the limits put it.
TEST_F(SpinBoxViewTest, CrossedLimitsHoldTheValueTheTextShows) {
    // In the first row 0 lies below the minimum of 5 and goes to 5; clamping that 5 again would
    // send it to 3. In the second the minimum takes 0 to 5 and the maximum then takes 5 to 3,
    // where another clamp would send it back to 5.
    const struct {
        float first, second;
        bool maximumFirst;
        float value;
    } rows[] = {{3.0f, 5.0f, true, 5.0f}, {5.0f, 3.0f, false, 3.0f}};
    for (const auto& r : rows) {
        // The limits are opened wide before the value is set, or the crossed ones of the row
        // before would move the 0.
        Model().SetMaxValue(partsengine::kSpinBoxLimit);
        Model().SetMinValue(-partsengine::kSpinBoxLimit);
        View().SetValue(0.0f);
        Update();
        Reports();
        if (r.maximumFirst) {
            Model().SetMaxValue(r.first);
            Model().SetMinValue(r.second);
        } else {
            Model().SetMinValue(r.first);
            Model().SetMaxValue(r.second);
        }
        for (int i = 0; i < 4; ++i) Update();
        EXPECT_EQ(Model().value, r.value) << r.first;
        EXPECT_EQ(Text(), std::to_string(int(r.value))) << r.first;
        // The same text comes in as if typed; it must not run through the clamp again and flip the
        // value.
        Typed(Text());
        Update();
        EXPECT_EQ(Model().value, r.value) << r.first;
        EXPECT_EQ(Reports(), std::vector<int32_t>{22}) << "one Changed for the one move";
    }
}

// The pointer on a part of one of the box's controls (the input box's
// background, a button's face): the box enters, shows its hover state and
// leaves at the very update its control does, not one behind it.
TEST_F(SpinBoxViewTest, HoverFollowsTheChildControlsInTheSameUpdate) {
    // Takes the first child of the text box and the faces of both buttons. These lie two levels
    // below the spin box, so the hover has to pass through the control between within a single
    // update.
    std::vector<partsengine::CGUIComponent*> parts;
    Box().Children().ForEachChild([&parts](partsengine::CGUIComponent& c) {
        if (parts.empty()) parts.push_back(&c);
    });
    parts.push_back(&Button(View().UpButton()).Face());
    parts.push_back(&Button(View().DownButton()).Face());
    // Picks out entering (0), leaving (2) and the cursor being on the box (6), in the order heard,
    // and empties the list for the next step.
    const auto hoverCodes = [this] {
        std::vector<int32_t> out;
        for (const int32_t c : heard.codes)
            if (c == 0 || c == 2 || c == 6) out.push_back(c);
        heard.codes.clear();
        return out;
    };
    Update();
    // Drops what the first update raised before any pointer event.
    hoverCodes();
    for (partsengine::CGUIComponent* part : parts) {
        partsengine::SMouseOnCursorEventArgs on(1, 2, 16);
        part->OnEvent(nullptr, &on);
        Update();
        EXPECT_EQ(hoverCodes(), (std::vector<int32_t>{0, 6})) << "entered";
        EXPECT_EQ(View().GetState(), 2);
        // The pointer event is sent again before the second update. Entering is not repeated; only
        // the 6 comes once more.
        part->OnEvent(nullptr, &on);
        Update();
        EXPECT_EQ(hoverCodes(), std::vector<int32_t>{6}) << "stays";
        partsengine::SMouseLeaveEventArgs leave(1, 2);
        part->OnEvent(nullptr, &leave);
        Update();
        EXPECT_EQ(hoverCodes(), std::vector<int32_t>{2}) << "left";
        EXPECT_EQ(View().GetState(), 1);
    }
}

// Saves one engine's GUI state into an array, loads it into a second engine and compares the two
// spin box models through their images.
TEST(SpinBoxState, TheBoxComesBackThroughTheGUIState) {
    partstest::CPartsTestHost host;
    partstest::CMainEXFileScope mainEX;
    // The test views cover all types and are registered first, so the real views registered after
    // them take over their own types; the casts to CGUISpinBoxView below depend on that.
    partstools::RegisterTestViewsForAllTypes();
    partsengine::RegisterPartsView();
    partsengine::RegisterButtonView();
    partsengine::RegisterTextBoxView();
    partsengine::RegisterSpinBoxView();
    {
        // The engines live in this inner block so that they are gone before the view types are
        // reset at the end.
        partsengine::CGUIEngine engine;
        ASSERT_TRUE(engine.Init());
        partsengine::CGUIScene& scene = engine.GetMainScene();
        scene.GetStack().GetTopController();
        const auto box = scene.GetComponent(10);
        box->CreateView(11, 1);
        auto* view = dynamic_cast<CGUISpinBoxView*>(box->GetView());
        ASSERT_NE(view, nullptr);
        view->Model().SetDecimals(3);
        view->SetValue(-2.5f);
        const std::vector<uint8_t> model = SavedSpin(view->Model());
        testsupport::CFakeIntArray array;
        ASSERT_TRUE(engine.SaveGUIState(&array, false));
        // This engine gets no Init() call here; the load is what brings component 10 into it.
        partsengine::CGUIEngine loaded;
        ASSERT_TRUE(loaded.LoadGUIState(&array));
        const auto back = loaded.GetMainScene().GetComponent(10);
        auto* backView = dynamic_cast<CGUISpinBoxView*>(back->GetView());
        ASSERT_NE(backView, nullptr);
        EXPECT_EQ(SavedSpin(backView->Model()), model);
        // A loaded box raises no Created, but Changed for its value.
        partstest::CNotingObserver heard;
        back->AddObserver(&heard);
        partsengine::SDrawState state;
        backView->Update(0, state, 0, 0);
        EXPECT_EQ(heard.codes, std::vector<int32_t>{22});
        // The observer is destroyed before the component it listens to, so it is taken off the
        // list first.
        back->RemoveObserver(&heard);
    }
    partsengine::ResetViewTypes();
}

}  // namespace
}  // namespace spritestest
