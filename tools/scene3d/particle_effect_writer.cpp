/*
 * Builds the EX text of a particle effect from emitters filled through chained setters. The
 * setters turn values into finished EX text at once, while keys stay in UTF-8 until
 * WriteEffectEXText converts them to the code page. Tables are kept as numbers and formatted only
 * on writing. Within an emitter, the values come before the tables, whatever the order of the
 * calls.
 */
#include "tools/scene3d/particle_effect_writer.h"

#include <charconv>
#include <cmath>

#include "platform/text/codepage.h"
#include "tools/ex/ex_text_quote.h"

namespace scene3dtools {

namespace {

std::string Cp(const std::string& utf8) { return platform::text::Utf8ToCodePageLossy(utf8); }

// With a decimal point, so that the reader takes it as a float.
std::string FloatText(double value) {
    // to_chars gives the shortest text that reads back as the same double, at most 24 characters,
    // so the buffer cannot overflow.
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof(buffer), value).ptr;
    std::string text(buffer, end);
    // 1 becomes "1.0", while "0.5" and "1e+30" stay as they are; the n keeps "inf" and "nan" from
    // gaining a suffix.
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

// Cuts towards zero: 2.9 gives "2" and -2.9 gives "-2". The value must fit an int64_t.
std::string IntText(double value) { return std::to_string(static_cast<int64_t>(std::trunc(value))); }

// A key written twice in one node would not parse: a later value replaces
// the earlier one in its place.
void SetValue(std::vector<std::pair<std::string, std::string>>& values, const std::string& key, std::string text) {
    for (auto& [name, value] : values)
        if (name == key) {
            value = std::move(text);
            return;
        }
    values.emplace_back(key, std::move(text));
}

}  // namespace

SEmitterText& SEmitterText::Int(const std::string& key, int32_t value) {
    SetValue(values, key, std::to_string(value));
    return *this;
}

SEmitterText& SEmitterText::Float(const std::string& key, float value) {
    // The float is widened first, so 0.1f is written as 0.10000000149011612.
    SetValue(values, key, FloatText(value));
    return *this;
}

SEmitterText& SEmitterText::String(const std::string& key, const std::string& utf8) {
    SetValue(values, key, extools::QuotedEXText(Cp(utf8)));
    return *this;
}

SEmitterText& SEmitterText::Array(const std::string& key, const std::vector<double>& elements) {
    std::string text = "[";
    for (size_t i = 0; i < elements.size(); ++i) text += (i ? ", " : "") + FloatText(elements[i]);
    SetValue(values, key, text + "]");
    return *this;
}

SEmitterText& SEmitterText::IntArray(const std::string& key, const std::vector<int32_t>& elements) {
    std::string text = "[";
    for (size_t i = 0; i < elements.size(); ++i) text += (i ? ", " : "") + std::to_string(elements[i]);
    SetValue(values, key, text + "]");
    return *this;
}

SEmitterText& SEmitterText::Keys(const std::string& key, std::vector<std::vector<double>> rows) {
    // Adds a table without looking for an earlier one of the same key, unlike the value setters.
    tables.push_back(STable{key, std::move(rows)});
    return *this;
}

std::string WriteEffectEXText(const SEffectText& effect) {
    std::string text;
    if (effect.loopStart) text += Cp("循环开始フレーム") + " = " + std::to_string(*effect.loopStart) + "\r\n";
    if (effect.loopEnd) text += Cp("循环结束フレーム") + " = " + std::to_string(*effect.loopEnd) + "\r\n";
    if (!effect.writeList || effect.emitters.empty()) return text;
    text += Cp("エミッタ列表") + "\r\n";
    for (const SEmitterText& emitter : effect.emitters) {
        text += "* " + extools::QuotedEXText(emitter.nodeName) + "\r\n";
        for (const auto& [key, value] : emitter.values) text += "** " + Cp(key) + " = " + value + "\r\n";
        for (const SEmitterText::STable& table : emitter.tables) {
            // The first row fixes the column count for the whole table. Without rows the header
            // still declares three columns: "int c0, int c1, float c2".
            const size_t columns = table.rows.empty() ? 3 : table.rows.front().size();
            text += "** " + Cp(table.key) + "(";
            for (size_t c = 0; c < columns; ++c)
                text += (c ? ", " : "") + std::string(c < 2 ? "int c" : "float c") + std::to_string(c);
            text += ")\r\n{\r\n";
            for (const std::vector<double>& row : table.rows) {
                // Cells follow the header's types, so the row {0, 1, 2} becomes "0, 1, 2.0".
                for (size_t c = 0; c < row.size(); ++c) text += (c ? ", " : "") + (c < 2 ? IntText(row[c]) : FloatText(row[c]));
                text += "\r\n";
            }
            text += "}\r\n";
        }
    }
    return text;
}

}  // namespace scene3dtools
