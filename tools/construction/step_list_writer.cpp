/*
 * Reads step lists written by hand and writes them out again as EX text, as an EX tree or as a
 * compiled image. Reading cuts a line into words, finds the command code from the first and sets
 * one field of a fresh step from each of the others. Writing takes its keys and values from the
 * step's own DumpText: the text form copies the dumped lines, while the tree form splits them and
 * gives each value a type. The last functions build filled surfaces and wrap their text into an
 * activity template.
 */
#include "tools/construction/step_list_writer.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "foundation/strings.h"
#include "parts/core/game_texts.h"
#include "parts/core/parts_names.h"
#include "parts/sprites/construction_sprite.h"
#include "parts/sprites/parts_sprite_texts.h"
#include "tools/parts/activity_template_writer.h"

namespace constructiontools {

namespace {

using partsengine::CConstructionProcess;
using partsengine::EStepField;

struct SFieldName {
    EStepField field;
    const char* name;
};

// Keys are compared exactly, case included. ArcStart and ArcSweep are the two whose written names
// differ from the enumerators: Start and Sweep.
constexpr SFieldName kFieldNames[] = {
    {EStepField::X, "X"},
    {EStepField::Y, "Y"},
    {EStepField::X2, "X2"},
    {EStepField::Y2, "Y2"},
    {EStepField::W, "W"},
    {EStepField::H, "H"},
    {EStepField::SX, "SX"},
    {EStepField::SY, "SY"},
    {EStepField::SW, "SW"},
    {EStepField::SH, "SH"},
    {EStepField::R, "R"},
    {EStepField::G, "G"},
    {EStepField::B, "B"},
    {EStepField::A, "A"},
    {EStepField::R2, "R2"},
    {EStepField::G2, "G2"},
    {EStepField::B2, "B2"},
    {EStepField::A2, "A2"},
    {EStepField::Whole, "Whole"},
    {EStepField::Blur, "Blur"},
    {EStepField::CGName, "CGName"},
    {EStepField::Text, "Text"},
    {EStepField::TextProperty, "TextProperty"},
    {EStepField::CharSpacing, "CharSpacing"},
    {EStepField::LineSpacing, "LineSpacing"},
    {EStepField::LineWidth, "LineWidth"},
    {EStepField::EndRounding, "EndRounding"},
    {EStepField::CornerRounding, "CornerRounding"},
    {EStepField::Rotation, "Rotation"},
    {EStepField::Interpolation, "Interpolation"},
    {EStepField::Points, "Points"},
    {EStepField::Radius, "Radius"},
    {EStepField::Radius1, "Radius1"},
    {EStepField::Radius2, "Radius2"},
    {EStepField::ArcStart, "Start"},
    {EStepField::ArcSweep, "Sweep"},
};

// The position is the command code, so the order matters: Fill at index 3 gives code 3. FindCode
// looks here for 0 to 3 and asks the runtime's table from 4 on.
const char* const kUnnamedSetters[] = {"CreateSurface", "CreatePixelOnlySurface", "CreateCGSurface", "Fill"};

// Takes the whole text or nothing, and leaves out untouched on failure. The empty text needs its
// own test because strtoll then stops at the terminator, just as after a good number. Values too
// large even for long long come back as its limits, so the range test refuses them as it does
// 2147483648.
bool ParseInt(const std::string& text, int32_t& out) {
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int32_t>(value);
    return true;
}

// Only splits and appends; the callers check the items as numbers. An empty text gives no items
// and a comma at the end adds none, so "1,2," gives two, while "1,,2" gives an empty one in the
// middle.
bool ParseInts(const std::string& text, std::vector<std::string>& parts) {
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) parts.push_back(part);
    return true;
}

// A number is taken as the code without a look at the table, so a list can hold codes that have no
// setter name. INT32_MIN stands for a word that is neither a number nor a known name.
int32_t FindCode(const std::string& word) {
    int32_t code = 0;
    if (ParseInt(word, code)) return code;
    for (int32_t c = 0; c < 4; ++c)
        if (word == kUnnamedSetters[c]) return c;
    for (int32_t c = 4; c <= partsengine::kLastConstructionCommand; ++c)
        if (word == partsengine::GetConstructionSetterName(c)) return c;
    return INT32_MIN;
}

// Works in two passes: the first switch takes the fields whose value is not a single integer, the
// second those that share one ParseInt. On false the step may be partly changed, which does no
// harm in ParseStepList, as it gives up before adding the step.
bool SetField(CConstructionProcess& s, EStepField field, const std::string& value) {
    int32_t v = 0;
    switch (field) {
    case EStepField::CGName: s.cgName = value; return true;
    case EStepField::Text: s.text = value; return true;
    case EStepField::Points: {
        std::vector<std::string> parts;
        ParseInts(value, parts);
        // The given points replace those the step had, so a repeated Points item wins over the
        // earlier one, and an empty value leaves no points.
        s.points.clear();
        for (const std::string& p : parts) {
            if (!ParseInt(p, v)) return false;
            s.points.push_back(v);
        }
        return true;
    }
    case EStepField::TextProperty: {
        std::vector<std::string> parts;
        ParseInts(value, parts);
        if (parts.size() != 10) return false;
        int32_t n[10] = {};
        // Items 5 and 6 are the floats, read by strtof below, so they are kept out of the integer
        // check; a value such as 0.5 would fail it. Their places in n stay 0 and are not used.
        for (size_t i = 0; i < 10; ++i)
            if (i != 5 && i != 6 && !ParseInt(parts[i], n[i])) return false;
        s.textProperty = textsurface::CTextSurfaceProperty(n[0], n[1], n[2], n[3], n[4], std::strtof(parts[5].c_str(), nullptr),
                                                           std::strtof(parts[6].c_str(), nullptr), n[7], n[8], n[9]);
        return true;
    }
    default: break;
    }
    if (!ParseInt(value, v)) return false;
    switch (field) {
    case EStepField::X: s.dest.x = v; break;
    case EStepField::Y: s.dest.y = v; break;
    case EStepField::X2: s.dest.x2 = v; break;
    case EStepField::Y2: s.dest.y2 = v; break;
    case EStepField::W: s.dest.w = v; break;
    case EStepField::H: s.dest.h = v; break;
    case EStepField::SX: s.source.sx = v; break;
    case EStepField::SY: s.source.sy = v; break;
    case EStepField::SW: s.source.sw = v; break;
    case EStepField::SH: s.source.sh = v; break;
    case EStepField::R: s.color1.r = v; break;
    case EStepField::G: s.color1.g = v; break;
    case EStepField::B: s.color1.b = v; break;
    case EStepField::A: s.color1.a = v; break;
    case EStepField::R2: s.color2.r = v; break;
    case EStepField::G2: s.color2.g = v; break;
    case EStepField::B2: s.color2.b = v; break;
    case EStepField::A2: s.color2.a = v; break;
    // For the flags only 1 means true; any other integer reads as false.
    case EStepField::Whole: s.whole = v == 1; break;
    case EStepField::Blur: s.blur = v; break;
    case EStepField::CharSpacing: s.charSpacing = v; break;
    case EStepField::LineSpacing: s.lineSpacing = v; break;
    case EStepField::LineWidth: s.lineWidth = v; break;
    case EStepField::EndRounding: s.endRounding = v == 1; break;
    case EStepField::CornerRounding: s.cornerRounding = v == 1; break;
    case EStepField::Rotation: s.rotation = v; break;
    case EStepField::Interpolation: s.interpolation = static_cast<uint8_t>(v); break;
    // Sets both radii, so the order of items counts: "Radius=5 Radius2=9" gives 5 and 9, but
    // "Radius2=9 Radius=5" gives 5 and 5.
    case EStepField::Radius: s.radius1 = s.radius2 = v; break;
    case EStepField::Radius1: s.radius1 = v; break;
    case EStepField::Radius2: s.radius2 = v; break;
    case EStepField::ArcStart: s.arcStart = v; break;
    case EStepField::ArcSweep: s.arcSweep = v; break;
    default: return false;
    }
    return true;
}

// Splits at spaces outside double quotes; quotes are removed, and inside
// them a backslash and n is a line feed, a backslash and any other character
// that character.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // any remembers that the word had a quote, so that "" on its own counts as an empty word,
    // while a run of spaces gives no words. Quotes may open inside a word: Text="a b" becomes the
    // single word Text=a b.
    bool quoted = false, any = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Outside quotes, or as the last character of the line, a backslash is an ordinary
        // character. The escape is tested before the quote, so that \" does not end the quoted
        // part.
        if (quoted && c == '\\' && i + 1 < line.size()) {
            ++i;
            word += line[i] == 'n' ? '\n' : line[i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any || !word.empty()) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
        }
    }
    if (any || !word.empty()) words.push_back(word);
    return words;
}

}  // namespace

// Steps are added as their lines are read and the list is not cleared first. After a failure it
// therefore still holds the steps of the lines before the bad one; error is written only on
// failure.
bool ParseStepList(const std::string& text, partsengine::CConstructionProcessList& list, std::string& error) {
    std::stringstream in(text);
    std::string line;
    // Skipped lines are counted too, so the number in the message is the line's place in the text.
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        // A new step for each line, so fields the line does not name keep their defaults and
        // nothing carries over from the line before.
        CConstructionProcess step;
        step.command = FindCode(words[0]);
        if (step.command == INT32_MIN) {
            error = "line " + std::to_string(number) + ": no command " + words[0];
            return false;
        }
        for (size_t i = 1; i < words.size(); ++i) {
            // The first equals sign splits the item, so a text may contain more of them.
            const size_t equals = words[i].find('=');
            const std::string key = words[i].substr(0, equals);
            const SFieldName* found = nullptr;
            for (const SFieldName& f : kFieldNames)
                if (key == f.name) found = &f;
            // The npos test must come before SetField: npos + 1 wraps to 0, and a bare "Text"
            // would then be stored as its own value.
            if (equals == std::string::npos || !found || !SetField(step, found->field, words[i].substr(equals + 1))) {
                error = "line " + std::to_string(number) + ": cannot read " + words[i];
                return false;
            }
        }
        list.Add(step);
    }
    return true;
}

namespace {

// One "key = value" line of a step's dump as the value the EX reader takes.
extools::SEXValue DumpValue(const std::string& value) {
    // The first character decides between string and array, and only then does a dot decide
    // between float and integer. Quoted text has to be tested first, because it may contain dots
    // or digits.
    if (value.size() >= 2 && value.front() == '"') {
        std::string text;
        for (size_t i = 1; i + 1 < value.size(); ++i) {
            // In a double-byte code page such as Shift-JIS the second byte can have the value of a
            // backslash. The pair is copied whole before the escape test, or such a character
            // would lose a byte.
            if (common::IsLeadByte(static_cast<unsigned char>(value[i])) && i + 2 < value.size()) {
                text += value.substr(i, 2);
                ++i;
            } else if (value[i] == '\\' && i + 2 < value.size()) {
                ++i;
                text += value[i] == 'n' ? '\n' : value[i];
            } else {
                text += value[i];
            }
        }
        return extools::SEXValue::String(text);
    }
    if (!value.empty() && value.front() == '[') {
        std::vector<extools::SEXValue> elements;
        // Drops the brackets; strtol skips a space after a comma. "[]" leaves nothing to split and
        // gives an empty array.
        std::stringstream in(value.substr(1, value.size() - 2));
        std::string part;
        while (std::getline(in, part, ','))
            elements.push_back(extools::SEXValue::Int(static_cast<int32_t>(std::strtol(part.c_str(), nullptr, 10))));
        return extools::SEXValue::Array(std::move(elements));
    }
    // The dot alone makes a float: "1.0" becomes a float and "1" an integer.
    if (value.find('.') != std::string::npos) return extools::SEXValue::Float(std::strtof(value.c_str(), nullptr));
    return extools::SEXValue::Int(static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10)));
}

}  // namespace

extools::SEXNode StepListEXNode(const partsengine::CConstructionProcessList& list, const std::set<std::string>& omit) {
    extools::SEXNode steps;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        // Empty, so that each dumped line begins with its key.
        const std::string indent;
        std::string lines;
        list.Get(i).DumpText(partsengine::SDumpWriter{&indent, &lines});
        extools::SEXNode step;
        std::stringstream in(lines);
        std::string line;
        while (std::getline(in, line)) {
            // A carriage return left here would become the last character of a string value, and
            // DumpValue would drop it in place of the closing quote.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The first " = " is the separator; a text value may contain another, which stays in
            // the value.
            const size_t equals = line.find(" = ");
            if (equals == std::string::npos) continue;
            const std::string key = line.substr(0, equals);
            if (!omit.count(key)) step.AddValue(key, DumpValue(line.substr(equals + 3)));
        }
        steps.Add("step" + std::to_string(i), std::move(step));
    }
    extools::SEXNode root;
    root.Add(partsengine::ToGameText("手順列表"), std::move(steps));
    return root;
}

std::string WriteStepListEXImage(const partsengine::CConstructionProcessList& list, const std::string& recordName,
                                 const std::set<std::string>& omit) {
    extools::CEXBinaryWriter writer;
    writer.Add(recordName, extools::SEXValue::Tree(StepListEXNode(list, omit)));
    return writer.Build();
}

std::string WriteStepListEXText(const partsengine::CConstructionProcessList& list, int depth,
                                const std::set<std::string>& omit) {
    // With depth 3 the title gets three stars, each step name four and each field five and a tab.
    const std::string stars(static_cast<size_t>(depth), '*');
    std::string out = stars + " " + partsengine::ToGameText("手順列表") + "\r\n";
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        out += stars + "* step" + std::to_string(i) + "\r\n";
        const std::string indent = stars + "**\t";
        std::string lines;
        list.Get(i).DumpText(partsengine::SDumpWriter{&indent, &lines});
        std::stringstream in(lines);
        std::string line;
        while (std::getline(in, line)) {
            // The key lies between the indent and " = ". This relies on the dump starting each
            // line with the indent given to it, as substr throws when its start is past the end of
            // the line.
            const std::string key = line.substr(indent.size(), line.find(" = ") - indent.size());
            // getline removed only the line feed, so it is put back and a carriage return before
            // it is kept.
            if (!omit.count(key)) out += line + "\n";
        }
    }
    return out;
}

std::string WriteConstructionStateEXText(const partsengine::CConstructionProcessList& list, int state, int depth) {
    using partsengine::ESpriteText;
    static const ESpriteText kStates[] = {ESpriteText::NormalStateName, ESpriteText::CursorOnStateName,
                                          ESpriteText::KeyDownStateName};
    const std::string stars(static_cast<size_t>(depth), '*');
    // state counts from 1 and must be 1 to 3, as it indexes kStates less one. At depth 3 the state
    // name has three stars, and the sprite type and the step list's title have four.
    return stars + " " + partsengine::SpriteText(kStates[state - 1]) + "\r\n" + stars + "* " +
           partsengine::SpriteText(ESpriteText::SpriteTypeKey) + " = \"" +
           partsengine::GetPartsTypeName(partsengine::kConstructionSpriteKind) + "\"\r\n" +
           WriteStepListEXText(list, depth + 1);
}

partsengine::CConstructionProcessList FilledSurfaceSteps(int32_t width, int32_t height, int32_t red) {
    partsengine::CConstructionProcessList steps;
    partsengine::CConstructionProcess step;
    step.command = 0;
    step.dest.w = width;
    step.dest.h = height;
    steps.Add(step);
    // Back to defaults, so the fill does not start from the surface step's command and size.
    step = partsengine::CConstructionProcess();
    step.SetFillWithAlpha(0, 0, width, height, red, 20, 30, 255, false);
    steps.Add(step);
    return steps;
}

std::string WriteFilledConstructionTemplate(int32_t count, int32_t width, int32_t height) {
    partstools::SActivityTemplateSpec spec;
    for (int32_t made = 0; made < count; ++made) {
        // Opens a new part at every third state, the first time at 0, so back() has a part to
        // return. With count 4, P0 gets states 1 to 3 with reds 0, 1 and 2, and P1 gets state 1
        // with red 3.
        if (made % 3 == 0) spec.components.push_back({"P" + std::to_string(made / 3), "低等级组件"});
        spec.components.back().kindText +=
            WriteConstructionStateEXText(FilledSurfaceSteps(width, height, made), made % 3 + 1, 3);
    }
    return partstools::WriteActivityTemplate(spec);
}

}  // namespace constructiontools
