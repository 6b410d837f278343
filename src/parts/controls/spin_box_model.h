// The spin box's model (component type 11): a float kept between a minimum
// and a maximum, the increment of one step, how many decimals the text
// shows and what it falls back to when the input is left empty, with the
// looks it hands on to its text box and its two buttons.
//
// No NaN ever becomes the value: a NaN limit stands for the widest limit,
// and a NaN offered as a new value leaves the old one, so that a value that
// is never equal to itself cannot make the view report a change on every
// update.
#pragma once

#include <cstdint>
#include <string>

#include "cg/text/text_property.h"
#include "parts/controls/text_box_model.h"

namespace common {
class CEXTreeReader;
}
namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

// The widest limits a spin box takes.
inline constexpr float kSpinBoxLimit = 999999.0f;

// The number the text begins with, read as scanf's "%f" reads: leading
// blanks skipped, then the longest prefix that forms a decimal number (sign,
// digits, point, exponent), always with '.' whatever the user's locale; no
// "inf" or "nan" words. Out of range gives an infinity or a zero of the
// sign. False when the text holds no such number.
bool ScanDecimalNumber(const std::string& text, float& value);

class CGUISpinBoxModel {
public:
    CGUISpinBoxModel();
    virtual ~CGUISpinBoxModel() = default;

    // Below the minimum gives the minimum, else at most the maximum (so with
    // the minimum above the maximum anything not below it is the maximum).
    float Clamp(float v) const;

    // The six font fields, compared and stored together.
    void SetTextProperty(const textsurface::CTextSurfaceProperty& property);
    void SetCGName(const std::string& name);
    // A value other than the value, clamped; a NaN leaves the value. True
    // when the value moved.
    bool StoreValue(float v);
    // The limit at most (at least) the widest, a NaN the widest itself; a
    // limit that changed clamps the value again.
    void SetMaxValue(float v);
    void SetMinValue(float v);
    // Stored as given.
    void SetDefaultValue(float v);
    void SetIncrement(float v);
    void SetDecimals(int32_t v);
    void SetReadOnly(bool v);
    void SetSize(int32_t w, int32_t h);
    void SetBackgroundColor(const STextBoxColor& c);
    void SetReadOnlyBackgroundColor(const STextBoxColor& c);
    void SetFrameColor(const STextBoxColor& c);
    void SetSelectionColor(const STextBoxColor& c);
    void SetCharSpace(int32_t v);

    // The value as the text box shows it: the decimals, at most 64 of them;
    // a negative count gives printf's six.
    std::string FormatValue() const;
    // The derived picture names, all empty for an empty CG name.
    std::string GetBackgroundCGName() const;
    std::string GetUpButtonCGName() const;
    std::string GetDownButtonCGName() const;

    // Always true.
    bool Save(fileimage::CFileImageMaker& maker) const;
    // False at the first short read, with what was read kept, or once the
    // CGs it shows pass what the load has left; a complete read applies the
    // limits and sets changed. The version is not consulted.
    bool Load(int32_t version, fileimage::CFileImageAnalyser& reader);
    bool DumpText(const std::string& indent, std::string& out) const;
    // Missing values take the defaults of a new model. False only in a
    // script's build of a template, once its CGs pass what it may make.
    bool ReadEX(const common::CEXTreeReader& tree);

    int32_t width = 200;
    int32_t height = 30;
    textsurface::CTextSurfaceProperty textProperty;
    bool readOnly = false;
    float value = 0.0f;
    float defaultValue = 0.0f;
    float maxValue = kSpinBoxLimit;
    float minValue = -kSpinBoxLimit;
    float increment = 1.0f;
    int32_t decimals = 0;
    // As the script gives them; the image and EX reads clamp them to 0..255.
    STextBoxColor backgroundColor{255, 255, 255};
    STextBoxColor readOnlyBackgroundColor{150, 150, 150};
    STextBoxColor frameColor{100, 100, 100};
    STextBoxColor selectionColor{200, 200, 200};
    std::string cgName;
    int32_t charSpace = 0;
    // Not saved.
    bool changed = true;

private:
    // The limits within the widest, then a value read from outside: a NaN
    // one takes the default, or 0 when that is NaN too.
    void ApplyLimits();
};

}  // namespace partsengine
