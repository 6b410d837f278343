// Particle effect definitions written as the EX text of an effect's tree in
// the 3D definition file: the loop frames and the emitter list, one sub-tree
// an emitter, with the values and key tables a test names (so that the
// reader's defaults show where one is missing). Keys are given in UTF-8 and
// written in the game's code page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace scene3dtools {

struct SEmitterText {
    // Written quoted, so that any text can stand as the emitter's id.
    std::string nodeName;
    // Key (UTF-8) and the value's EX text, in the order written; setting a
    // key again replaces its value.
    std::vector<std::pair<std::string, std::string>> values;
    struct STable {
        std::string key;
        // Cells in order: the first two are written as int columns (frame
        // and interpolation), the rest as float columns.
        std::vector<std::vector<double>> rows;
    };
    std::vector<STable> tables;

    explicit SEmitterText(std::string node = "0") : nodeName(std::move(node)) {}
    SEmitterText& Int(const std::string& key, int32_t value);
    SEmitterText& Float(const std::string& key, float value);
    SEmitterText& String(const std::string& key, const std::string& utf8);
    SEmitterText& Array(const std::string& key, const std::vector<double>& elements);
    SEmitterText& IntArray(const std::string& key, const std::vector<int32_t>& elements);
    // Every row as long as the first.
    SEmitterText& Keys(const std::string& key, std::vector<std::vector<double>> rows);
};

struct SEffectText {
    std::optional<int32_t> loopStart;
    std::optional<int32_t> loopEnd;
    // No "エミッタ列表" at all when false (and when there are no emitters).
    bool writeList = true;
    std::vector<SEmitterText> emitters;
};

// The effect's tree as a whole definition text.
std::string WriteEffectEXText(const SEffectText& effect);

}  // namespace scene3dtools
