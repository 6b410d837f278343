// Writes the common component model's save record at any data version from
// 34 to 48, with the layout each version had: the reader's version gates are
// tested against records this writer makes, not against the reader's own
// writer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fileimage {
class CFileImageMaker;
}

namespace partstools {

// Every field of the record, in record order. The one-byte fields that
// versions below 39 widened to int32 are written as the int32 of `wide*`
// there (so a test can put bytes above the low one).
struct SModelRecordSpec {
    int32_t reservedA = -1;
    int32_t reservedB = -1;
    bool focusable = true;
    bool savable = true;
    bool extraFlag = false;
    float posX = 0.0f;
    float posY = 0.0f;
    int32_t posZ = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t originType = 1;
    bool reverseTB = false;
    bool reverseLR = false;
    bool show = true;
    bool showOnEditor = true;
    bool messageWindowShowLink = false;
    bool messageWindowEffectLink = false;
    int32_t alpha = 255;
    std::array<int32_t, 3> addColor{};
    bool subColorMode = false;
    std::array<int32_t, 3> mulColor{255, 255, 255};
    int32_t drawFilterType = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    std::array<float, 3> angle{};
    std::array<int32_t, 4> area{};
    bool clipEnable = false;
    std::array<int32_t, 4> clip{};
    std::array<int32_t, 4> margin{};
    // Alpha clipper, on-cursor show, scroll X, scroll Y, scroll alpha, check box.
    std::array<int32_t, 6> links{};
    int32_t textureFilterType = 1;
    int32_t textureAddressType = 0;
    bool mipMap = false;
    int32_t parentNumber = 0;
    std::vector<int32_t> children;
    // Written in place of the child count when set (children.size() otherwise).
    bool overrideChildCount = false;
    int32_t childCount = 0;
    bool clickable = false;
    bool onCursorPassThrough = false;
    bool drag = false;
    uint8_t swipe = 0;
    bool gazePointUpdate = false;
    std::array<bool, 4> anchor{};
    bool pixelHitTest = false;
    bool posByRate = false;
    int32_t updateLock = 0;
    bool wheelEnable = false;
    std::array<std::string, 4> soundNames;
    std::string remark;
    bool textureSuspend = false;
    bool speedUp = true;
};

// Appends the record of that data version.
void WriteModelRecord(fileimage::CFileImageMaker& maker, const SModelRecordSpec& spec, int32_t version);
std::vector<uint8_t> ModelRecord(const SModelRecordSpec& spec, int32_t version);

}  // namespace partstools
