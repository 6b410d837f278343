/*
 * Parses POL model images of several versions into materials, objects and bones, and writes such
 * images from plain triangle lists. Read takes the sections in file order, since nothing in the
 * image tells where a later one starts, and links weights to bones at the end. Material, texture,
 * vertex and triangle counts are held against the bytes left and then charged to running totals
 * before memory is made for them. Those totals are bounded by the reader's own limits and by the
 * room its caller gave. After a failed read, the refusal fields tell a model that is too large
 * from a broken image.
 */
#include "scene3d/data/pol_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "foundation/fileimage.h"
#include "foundation/float_to_int.h"
#include "foundation/format.h"
#include "scene3d/data/resource_texts.h"
#include "scene3d/data/value_io.h"
#include "scene3d/error_report.h"
#include "scene3d/vector_math.h"

namespace varrowengine {

namespace {

constexpr char kPolTag[] = "POL";
// A weight list holds at most this many weights after the limit.
constexpr size_t kWeightLimit = 4;
// Weight sums between these two are kept as the file gives them. Only sums outside are rescaled.
constexpr float kWeightSumLow = 0.95f;
constexpr float kWeightSumHigh = 1.05f;
// Smallest records, for the tests of counts against the bytes left.
constexpr size_t kPolUvBytes = 8;
constexpr size_t kPolFloatColourBytes = 12;
constexpr size_t kPolPackedColourBytes = 4;
constexpr size_t kPolTripleBytes = 12;
// Seven index triples of 12 bytes (vertices, three UV sets, colours, alphas, blends), three
// normals of 12 and the sub-material: 84 + 36 + 4.
constexpr size_t kPolFullTriangleBytes = 124;
// Id and parent id, 8 bytes, position, 12, and rotation, 16. ReadBones tests for this much once
// and then reads without checks.
constexpr size_t kPolBoneBytes = 36;  // after the name
// A material of versions 4 and 5: its name's 0 byte, the flag, the texture
// count and the child count.
constexpr size_t kTreeMaterialBytes = 1 + 4 + 4 + 4;
// The trailing object block of versions 0 and 1 starts with this, and each
// of its entries with 0.
constexpr int32_t kTrailingBlockMark = 1;
constexpr int32_t kEmptyObjectTag = -1;
constexpr int32_t kObjectTag = 0;
// Written for script-made geometry: model units back to file units.
constexpr float kPolFileUnitsPerModelUnit = 39.37008f;

// There is enough left for count records of at least recordBytes each,
// computed so that no product can wrap.
bool PolCountFits(const fileimage::CFileImageAnalyser& image, uint64_t count, size_t recordBytes) {
    // Rounding down loses nothing: with 100 bytes left, 8 records of 12 bytes pass and 9 do not.
    // recordBytes must not be 0.
    return count <= image.GetRemaining() / recordBytes;
}

bool ReadPolInt16(fileimage::CFileImageAnalyser& image, int16_t& out) {
    uint8_t bytes[2];
    if (!image.ReadBytes(bytes, 2)) return false;
    // Put together low byte first, whatever the machine's own order. Going through uint16_t gives
    // the sign: bytes FF FF become -1.
    out = static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
    return true;
}

// A count that must not be negative.
bool ReadPolCount(fileimage::CFileImageAnalyser& image, size_t recordBytes, size_t& count) {
    int32_t value = 0;
    if (!image.ReadInt32(value) || value < 0 || !PolCountFits(image, static_cast<uint64_t>(value), recordBytes))
        return false;
    // Written only on success, so the caller's value is unchanged after a failure.
    count = static_cast<size_t>(value);
    return true;
}

// A colour channel of versions 0 and 1, kept to a byte whatever the float.
// Values past the int range are clamped before the conversion, which would
// give them the int's least value and so 0; what is no number stays 0.
uint32_t PolChannelByte(float value) {
    // A channel of 1.2 scales to 306 and gives 255, and one of -0.5 scales to -127.5 and gives 0.
    const float scaled = value * 255.0f;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint32_t>(std::clamp(common::FloatToInt(scaled), 0, 255));
}

// Ascending, with NaN after every number, so that a hostile value cannot
// break the sort's ordering.
bool PolKeyLess(float a, float b) { return a < b || (!std::isnan(a) && std::isnan(b)); }

// Weights 0.5 and 0.3 add up to 0.8 and become 0.625 and 0.375, while a sum of 0.98 is left alone.
// A sum of zero, below zero or NaN fails the first test, so nothing is divided by it.
void NormaliseWeights(std::vector<SPOLWeight>& weights) {
    float sum = 0.0f;
    for (const SPOLWeight& w : weights) sum += w.weight;
    if (sum > 0.0f && (sum < kWeightSumLow || sum > kWeightSumHigh)) {
        const float inverse = 1.0f / sum;
        for (SPOLWeight& w : weights) w.weight *= inverse;
    }
}

// The four largest weights (file order among equals), brought to a sum of 1.
void LimitWeights(std::vector<SPOLWeight>& weights) {
    // Lists of up to four keep their file order and whatever sum NormaliseWeights left them.
    if (weights.size() <= kWeightLimit) return;
    // The swapped arguments make the order descending. Weights 0.4, 0.3, 0.2, 0.05, 0.05 lose the
    // last one, and the rest, with a sum of 0.95, become about 0.421, 0.316, 0.211 and 0.053.
    std::stable_sort(weights.begin(), weights.end(),
                     [](const SPOLWeight& a, const SPOLWeight& b) { return PolKeyLess(b.weight, a.weight); });
    weights.resize(kWeightLimit);
    float sum = 0.0f;
    for (const SPOLWeight& w : weights) sum += w.weight;
    // Four weights of no positive sum stay as they are rather than turning
    // infinite or NaN.
    if (!(sum > 0.0f)) return;
    for (SPOLWeight& w : weights) w.weight /= sum;
}

bool IndexInList(int32_t index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

// What one entry of the material tree costs in memory beyond its name: the
// record, its place in its parent's list and the allocation's own header.
constexpr size_t kMaterialEntryBytes = sizeof(SPOLMaterial) + 2 * sizeof(std::unique_ptr<SPOLMaterial>) + 16;
// The file name is not in this figure. ChargeName adds it once it has been read and its length is
// known.
constexpr size_t kTextureEntryBytes = sizeof(SPOLTexture);

}  // namespace

// The limit grows in proportion to the stored size: two and a half units allow two and a half
// times kMaxVertexWeight. Sizes up to one unit get the full base limit.
size_t CPOLReader::WeightLimitFor(uint64_t storedBytes) {
    constexpr uint64_t kMost = std::numeric_limits<int32_t>::max();
    if (storedBytes <= kWeightStoredUnit) return kMaxVertexWeight;
    // Whole units and the rest apart, so that no stored size overflows.
    const uint64_t units = storedBytes / kWeightStoredUnit;
    const uint64_t rest = storedBytes % kWeightStoredUnit;
    // Tested by division before the product below is formed, so that product cannot overflow. The
    // final min then catches the last step past the cap that the share of rest may bring.
    if (units > kMost / kMaxVertexWeight) return static_cast<size_t>(kMost);
    const uint64_t limit = units * kMaxVertexWeight + rest * kMaxVertexWeight / kWeightStoredUnit;
    return static_cast<size_t>(std::min(limit, kMost));
}

// Sets two independent bounds: a weight limit derived from the stored size, and the room, which is
// compared with the memory the result would hold.
CPOLReader::CPOLReader(float scale, uint64_t storedBytes, uint64_t roomBytes)
    : m_scale(scale), m_weightLimit(WeightLimitFor(storedBytes)), m_roomBytes(roomBytes) {}

// Brings weight and material tree onto one scale, the one the room is given in, so that both draw
// on the same room.
uint64_t CPOLReader::HeldCharge(uint64_t weight, uint64_t treeBytes) {
    return weight * kHeldBytesPerWeight + treeBytes * kHeldBytesPerTreeByte;
}

uint64_t CPOLReader::GetHeldCharge() const {
    // After a refusal for room this includes the count that did not fit, so the caller learns how
    // much would have been needed.
    return m_refusedForRoom ? m_refusedCharge : HeldCharge(m_weightTotal, m_materialTreeBytes);
}

// How many more units fit under both a limit's own remainder and the shared room. With a room of
// 1,000, 400 held and 100 per unit, 6 fit, so an own remainder of 10 gives 6 and one of 4 gives 4.
// Once the room is used up the answer is 0, and the subtraction is not reached.
size_t CPOLReader::LeftWithin(size_t own, uint64_t heldPerUnit) const {
    const uint64_t held = HeldCharge(m_weightTotal, m_materialTreeBytes);
    const uint64_t room = held < m_roomBytes ? (m_roomBytes - held) / heldPerUnit : 0;
    return room < own ? static_cast<size_t>(room) : own;
}

// The subtraction cannot wrap, because ChargeWeight is where the total grows and it adds only what
// fits within the limit.
size_t CPOLReader::WeightLeft() const { return LeftWithin(m_weightLimit - m_weightTotal, kHeldBytesPerWeight); }

size_t CPOLReader::TreeBytesLeft() const {
    return LeftWithin(kMaterialTreeBudget - m_materialTreeBytes, kHeldBytesPerTreeByte);
}

// Must be called before the memory is made, with 1 as the unit for vertices and kTriangleWeight
// for triangles. Either the whole count is added or none of it.
bool CPOLReader::ChargeWeight(size_t count, size_t unitWeight) {
    // The bytes bound the count far below an overflow of its weight.
    if (count <= WeightLeft() / unitWeight) {
        m_weightTotal += count * unitWeight;
        return true;
    }
    const size_t weight = m_weightTotal + count * unitWeight;
    // Decides which bound is reported. If the reader's own limit would have taken the count, the
    // room was the obstacle. If both are passed, the own limit is the one recorded, since more
    // room would not help.
    if (count <= (m_weightLimit - m_weightTotal) / unitWeight) {
        m_refusedForRoom = true;
        m_refusedCharge = HeldCharge(weight, m_materialTreeBytes);
    } else {
        m_refusedWeight = weight;
    }
    return false;
}

CPOLReader::~CPOLReader() = default;

// A false result can leave materials and objects read before the failure in the lists, so they are
// not to be used then. The refusal fields are reset at the start and speak of this read alone.
bool CPOLReader::Read(const void* data, size_t size) {
    m_materials.clear();
    m_objects.clear();
    m_materialTreeBytes = 0;
    m_materialTreeRefused = false;
    m_refusedBoneCount = 0;
    m_refusedObjectCount = 0;
    m_weightTotal = 0;
    m_refusedWeight = 0;
    m_refusedForRoom = false;
    m_refusedCharge = 0;
    fileimage::CFileImageAnalyser image(data, size);
    std::string tag;
    int32_t version = 0;
    if (!image.ReadString(tag) || tag != kPolTag || !image.ReadInt32(version)) return false;
    // The unsigned comparison refuses negative versions in the same test, as -1 becomes the
    // largest 32-bit value.
    if (static_cast<uint32_t>(version) > static_cast<uint32_t>(kLastVersion)) return false;
    m_version = version;
    if (!ReadMaterials(image) || !ReadObjects(image) || !ReadBones(image)) return false;
    // A model without bones may have vertices without weights, as the images made at the end of
    // this file do.
    if (!m_bones.empty() && !CheckBoneAssociation()) return false;
    // Has to wait until here because the bones stand after the objects that refer to them by id.
    ResolveBoneIndexes();
    return true;
}

int32_t CPOLReader::FindBoneIndex(int32_t id) const { return m_boneIds.Find(id); }

// fileBytes is the least a record takes in the image, entryBytes what it takes in memory. A count
// that fails the first test sets no refusal field, which marks the image as broken.
bool CPOLReader::ChargeMaterialTree(const fileimage::CFileImageAnalyser& image, uint64_t count, size_t fileBytes,
                                    size_t entryBytes) {
    // A count the bytes cannot hold is a broken image, not a large one.
    return PolCountFits(image, count, fileBytes) && ChargeTreeEntries(count, entryBytes);
}

// The material tree's counterpart of ChargeWeight. Counts and names draw on one budget, so many
// small entries and a few very long names are bounded alike.
bool CPOLReader::ChargeTreeEntries(uint64_t count, size_t entryBytes) {
    if (count <= TreeBytesLeft() / entryBytes) {
        m_materialTreeBytes += static_cast<size_t>(count) * entryBytes;
        return true;
    }
    // As with the weights, a count the budget itself cannot take is recorded as a refused tree,
    // even when the room is short as well.
    if (count <= (kMaterialTreeBudget - m_materialTreeBytes) / entryBytes) {
        m_refusedForRoom = true;
        m_refusedCharge = HeldCharge(m_weightTotal, m_materialTreeBytes + count * entryBytes);
    } else {
        m_materialTreeRefused = true;
    }
    return false;
}

// One byte of budget for each byte of the name. It runs after the string is read, when its length
// is first known.
bool CPOLReader::ChargeName(const std::string& name) { return ChargeTreeEntries(name.size(), 1); }

// ---- materials

bool CPOLReader::ReadTextures(fileimage::CFileImageAnalyser& image, std::vector<SPOLTexture>& textures) {
    // The two scales are in the file from version 3 on. Older textures keep the scales a new
    // SPOLTexture starts with, and take 5 bytes at least instead of 13.
    const bool scaled = m_version >= 3;
    size_t count = 0;
    // A name of at least its 0 byte, the kind and the scales.
    const size_t leastBytes = 1 + 4 + (scaled ? 8 : 0);
    if (!ReadPolCount(image, leastBytes, count) || !ChargeMaterialTree(image, count, leastBytes, kTextureEntryBytes))
        return false;
    // The count has passed both the test against the bytes and the charge, so reserving for it is
    // bounded.
    textures.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        SPOLTexture& t = textures.emplace_back();
        if (!image.ReadString(t.fileName) || !ChargeName(t.fileName) || !image.ReadInt32(t.kind)) return false;
        if (scaled && !(image.ReadFloat(t.scaleU) && image.ReadFloat(t.scaleV))) return false;
    }
    return true;
}

// Reads one material and, by calling itself, the tree below it: name, flag, textures, child count,
// then each child in full before the next. Roots come in at depth 1.
bool CPOLReader::ReadMaterialTree(fileimage::CFileImageAnalyser& image, int32_t depth, SPOLMaterial& material) {
    // Bounds the recursion. One more level costs the file as little as 13 bytes, so without this
    // test a small image could use up the stack.
    if (depth > kMaxMaterialDepth) return false;
    int32_t flag = 0;
    int32_t childCount = 0;
    if (!image.ReadString(material.name) || !ChargeName(material.name) || !image.ReadInt32(flag) ||
        !ReadTextures(image, material.textures) || !image.ReadInt32(childCount))
        return false;
    // A negative count is no children.
    if (childCount > 0 &&
        !ChargeMaterialTree(image, static_cast<uint64_t>(childCount), kTreeMaterialBytes, kMaterialEntryBytes))
        return false;
    material.flag = flag != 0;
    // Children are made one at a time as their bytes come: a count says
    // nothing about how much is there.
    for (int32_t i = 0; i < childCount; ++i) {
        auto child = std::make_unique<SPOLMaterial>();
        if (!ReadMaterialTree(image, depth + 1, *child)) return false;
        // Joined to the parent only when complete. If a child fails, it is freed here and the
        // failure passes up through every level.
        material.children.push_back(std::move(child));
    }
    return true;
}

bool CPOLReader::ReadMaterials(fileimage::CFileImageAnalyser& image) {
    int32_t count = 0;
    if (!image.ReadInt32(count)) return false;
    // From version 4 on materials are trees of any shape within the depth limit. Before that they
    // are a flat list with one level of sub-materials, which the code below stores as children so
    // that both layouts end in the same structure.
    if (m_version >= 4) {
        // A negative count fails the image here, while in the older layout below it is taken as no
        // materials.
        if (count < 0 || !ChargeMaterialTree(image, static_cast<uint64_t>(count), kTreeMaterialBytes,
                                             kMaterialEntryBytes))
            return false;
        for (int32_t i = 0; i < count; ++i) {
            auto material = std::make_unique<SPOLMaterial>();
            if (!ReadMaterialTree(image, 1, *material)) return false;
            m_materials.push_back(std::move(material));
        }
        return true;
    }
    // A name's 0 byte, the texture count and the sub-material count; a
    // sub-material has no count of its own.
    constexpr size_t kListMaterialBytes = 1 + 4 + 4;
    constexpr size_t kSubMaterialBytes = 1 + 4;
    if (count > 0 && !ChargeMaterialTree(image, static_cast<uint64_t>(count), kListMaterialBytes, kMaterialEntryBytes))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        auto material = std::make_unique<SPOLMaterial>();
        int32_t subCount = 0;
        if (!image.ReadString(material->name) || !ChargeName(material->name) ||
            !ReadTextures(image, material->textures) || !image.ReadInt32(subCount))
            return false;
        // The older layout stores no flag, so having sub-materials stands in for it. A negative
        // count sets it too, although no child is then read.
        material->flag = subCount != 0;
        if (subCount > 0 &&
            !ChargeMaterialTree(image, static_cast<uint64_t>(subCount), kSubMaterialBytes, kMaterialEntryBytes))
            return false;
        for (int32_t k = 0; k < subCount; ++k) {
            auto sub = std::make_unique<SPOLMaterial>();
            if (!image.ReadString(sub->name) || !ChargeName(sub->name) || !ReadTextures(image, sub->textures))
                return false;
            material->children.push_back(std::move(sub));
        }
        m_materials.push_back(std::move(material));
    }
    return true;
}

// ---- objects

bool CPOLReader::ReadVertices(fileimage::CFileImageAnalyser& image, std::vector<SPOLVertex>& vertices) {
    // Versions 0 and 1 store the weight count and bone ids in 32 bits, later ones in 16. With the
    // 4-byte weight that makes 8 or 6 bytes per entry, and a smallest vertex of 16 or 14.
    const bool wideWeights = m_version <= 1;
    const size_t weightBytes = wideWeights ? 8 : 6;
    size_t count = 0;
    if (!ReadPolCount(image, 12 + (wideWeights ? 4 : 2), count)) return false;
    // Stands before the resize, because a vertex takes more memory than the few bytes it needs in
    // the file.
    if (!ChargeWeight(count, 1)) return false;
    vertices.resize(count);
    for (SPOLVertex& vertex : vertices) {
        Vector3 position;
        if (!ReadVector3(image, position)) return false;
        vertex.x = position.x * m_scale;
        vertex.y = position.y * m_scale;
        vertex.z = position.z * m_scale;
        uint64_t weightCount = 0;
        if (wideWeights) {
            uint32_t n = 0;
            if (!image.ReadUInt32(n)) return false;
            weightCount = n;
        } else {
            int16_t n = 0;
            if (!ReadPolInt16(image, n) || n < 0) return false;
            weightCount = static_cast<uint64_t>(n);
        }
        // The count comes straight from the file and may be anything up to 2^32 - 1 in the wide
        // layout, so it must be tested before the list is sized by it.
        if (!PolCountFits(image, weightCount, weightBytes)) return false;
        vertex.weights.resize(static_cast<size_t>(weightCount));
        for (SPOLWeight& w : vertex.weights) {
            if (wideWeights) {
                if (!image.ReadInt32(w.boneId)) return false;
            } else {
                int16_t id = 0;
                if (!ReadPolInt16(image, id)) return false;
                w.boneId = id;
            }
            if (!image.ReadFloat(w.weight)) return false;
        }
        // Runs on the full list. ReadObjects cuts it to four afterwards, so a weight's share is
        // settled before any are dropped.
        NormaliseWeights(vertex.weights);
    }
    return true;
}

bool CPOLReader::ReadTriangles(fileimage::CFileImageAnalyser& image, SPOLObject& object,
                               const std::vector<uint32_t>& colours, const std::vector<uint8_t>& alphas,
                               const std::vector<uint8_t>& blends, size_t uv2Count, size_t uv3Count) {
    // An index triple is in the file exactly when its list has entries. Testing anything else,
    // such as the object's hasUV3, would put every later field at the wrong place.
    const bool withUV2 = uv2Count > 0;
    const bool withUV3 = uv3Count > 0;
    const bool withAlpha = !alphas.empty();
    const bool withBlend = !blends.empty();
    // Gives the true size of a triangle in this object. With only the first UV set and colours,
    // four triples are absent and it takes 124 - 48 = 76 bytes.
    const size_t absent = (withUV2 ? 0 : 1) + (withUV3 ? 0 : 1) + (withAlpha ? 0 : 1) + (withBlend ? 0 : 1);
    size_t count = 0;
    if (!ReadPolCount(image, kPolFullTriangleBytes - kPolTripleBytes * absent, count)) return false;
    if (!ChargeWeight(count, kTriangleWeight)) return false;
    const size_t vertexCount = object.vertices.size();
    const size_t uvCount = object.uvs.size();
    // Every set's indexes may reach any entry of the combined list: the file
    // gives them already offset.
    const auto readTriple = [&image](int32_t (&out)[3]) {
        return image.ReadInt32(out[0]) && image.ReadInt32(out[1]) && image.ReadInt32(out[2]);
    };
    const auto triplesIn = [](const int32_t (&t)[3], size_t size) {
        return IndexInList(t[0], size) && IndexInList(t[1], size) && IndexInList(t[2], size);
    };
    object.triangles.resize(count);
    // All fields are read in file order first, and the indexes are tested before any of them is
    // used to reach into a list.
    for (SPOLTriangle& t : object.triangles) {
        int32_t colourIndex[3] = {}, alphaIndex[3] = {}, blendIndex[3] = {};
        if (!readTriple(t.vertices) || !readTriple(t.uv1)) return false;
        if (withUV2 && !readTriple(t.uv2)) return false;
        if (withUV3 && !readTriple(t.uv3)) return false;
        if (!readTriple(colourIndex)) return false;
        if (withAlpha && !readTriple(alphaIndex)) return false;
        if (withBlend && !readTriple(blendIndex)) return false;
        for (Vector3& n : t.normals)
            if (!ReadVector3(image, n)) return false;
        if (!image.ReadInt32(t.subMaterial)) return false;

        // Every index the triangle uses must name an entry of its list.
        if (!triplesIn(t.vertices, vertexCount) || !triplesIn(t.uv1, uvCount)) return false;
        if ((withUV2 && !triplesIn(t.uv2, uvCount)) || (withUV3 && !triplesIn(t.uv3, uvCount))) return false;
        // Colour indexes are in the file even when the object has no colours. They are then read
        // past and not tested, as nothing uses them.
        if (!colours.empty() && !triplesIn(colourIndex, colours.size())) return false;
        if ((withAlpha && !triplesIn(alphaIndex, alphas.size())) || (withBlend && !triplesIn(blendIndex, blends.size())))
            return false;

        for (int k = 0; k < 3; ++k) {
            if (!colours.empty()) t.colours[k] = colours[static_cast<size_t>(colourIndex[k])];
            // The alpha list replaces the colour's top byte: FF102030 with alpha 80 becomes
            // 80102030. The order matters, as taking the colour afterwards would undo it.
            if (withAlpha)
                t.colours[k] = (t.colours[k] & 0x00FFFFFFu) |
                               (static_cast<uint32_t>(alphas[static_cast<size_t>(alphaIndex[k])]) << 24);
            if (withBlend) t.blends[k] = blends[static_cast<size_t>(blendIndex[k])];
        }
        // The key is the lowest y of the three corners, after scaling. A NaN corner gives way to
        // any number, so the key is NaN only when all three are.
        float key = object.vertices[static_cast<size_t>(t.vertices[0])].y;
        for (int k = 1; k < 3; ++k) {
            const float y = object.vertices[static_cast<size_t>(t.vertices[k])].y;
            if (PolKeyLess(y, key)) key = y;
        }
        t.sortKey = key;
    }
    // Triangles leave in order of rising key, with equal ones as in the file. Their places in the
    // file are lost from here on.
    std::stable_sort(object.triangles.begin(), object.triangles.end(),
                     [](const SPOLTriangle& a, const SPOLTriangle& b) { return PolKeyLess(a.sortKey, b.sortKey); });
    return true;
}

bool CPOLReader::ReadObjectBody(fileimage::CFileImageAnalyser& image, SPOLObject& object) {
    // Reads the fields in the order the file has them: name, material, vertices, UV sets, colours,
    // alphas, blends, triangles. The triangles come last because their layout and index tests
    // depend on all the lists before them.
    if (!image.ReadString(object.name) || !image.ReadInt32(object.materialIndex)) return false;
    if (!ReadVertices(image, object.vertices)) return false;

    size_t uvCounts[3] = {};
    // One UV set in version 0, two in versions 1 and 2, three from 3 on. They are appended to one
    // list: counts of 10 and 4 put the second set at entries 10 to 13.
    const int sets = m_version >= 3 ? 3 : (m_version >= 1 ? 2 : 1);
    for (int s = 0; s < sets; ++s) {
        if (!ReadPolCount(image, kPolUvBytes, uvCounts[s])) return false;
        const size_t first = object.uvs.size();
        object.uvs.resize(first + uvCounts[s]);
        for (size_t i = first; i < object.uvs.size(); ++i)
            if (!image.ReadFloat(object.uvs[i].u) || !image.ReadFloat(object.uvs[i].v)) return false;
    }

    std::vector<uint32_t> colours;
    size_t colourCount = 0;
    if (m_version <= 1) {
        if (!ReadPolCount(image, kPolFloatColourBytes, colourCount)) return false;
        colours.resize(colourCount);
        for (uint32_t& colour : colours) {
            float rgb[3] = {};
            if (!image.ReadFloat(rgb[0]) || !image.ReadFloat(rgb[1]) || !image.ReadFloat(rgb[2])) return false;
            // Packed with full alpha, as these versions have no alpha list: a red of 1 with no
            // green or blue becomes FFFF0000.
            colour = 0xFF000000u | (PolChannelByte(rgb[0]) << 16) | (PolChannelByte(rgb[1]) << 8) |
                     PolChannelByte(rgb[2]);
        }
    } else {
        if (!ReadPolCount(image, kPolPackedColourBytes, colourCount)) return false;
        colours.resize(colourCount);
        for (uint32_t& colour : colours)
            if (!image.ReadUInt32(colour)) return false;
    }

    std::vector<uint8_t> alphas, blends;
    // An empty list is valid and tells ReadTriangles that its indexes are not in the file.
    // Versions without the list leave it empty in the same way.
    const auto readBytes = [&image](std::vector<uint8_t>& bytes) {
        size_t n = 0;
        if (!ReadPolCount(image, 1, n)) return false;
        bytes.resize(n);
        return n == 0 || image.ReadBytes(bytes.data(), n);
    };
    if (m_version >= 2 && !readBytes(alphas)) return false;
    if (m_version >= 3 && !readBytes(blends)) return false;

    object.hasUV2 = uvCounts[1] > 0;
    // Without blends the third set is not offered to users of the object, though ReadTriangles
    // still has to read its indexes.
    object.hasUV3 = uvCounts[2] > 0 && !blends.empty();
    return ReadTriangles(image, object, colours, alphas, blends, uvCounts[1], uvCounts[2]);
}

// The block gives no length, so its entries have to be parsed in full just to find where the next
// object starts. They are thrown away, but their vertices and triangles still count towards the
// weight limit. An empty block is 8 bytes, the mark and a count of 0.
bool CPOLReader::SkipTrailingBlock(fileimage::CFileImageAnalyser& image) {
    int32_t mark = 0;
    int32_t count = 0;
    if (!image.ReadInt32(mark) || mark != kTrailingBlockMark || !image.ReadInt32(count) || count < 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t entryMark = 0;
        if (!image.ReadInt32(entryMark) || entryMark != 0) return false;
        SPOLObject discarded;
        if (!ReadObjectBody(image, discarded)) return false;
    }
    return true;
}

// A negative count reads no objects. Slots tagged empty are passed over without an entry, so an
// object's place in m_objects can be lower than its slot in the file.
bool CPOLReader::ReadObjects(fileimage::CFileImageAnalyser& image) {
    int32_t count = 0;
    if (!image.ReadInt32(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t tag = 0;
        if (!image.ReadInt32(tag)) return false;
        if (tag == kEmptyObjectTag) continue;
        if (tag != kObjectTag) return false;
        if (m_objects.size() >= kMaxObjects) {
            // One more than the limit, not the file's own count, which also covers empty slots and
            // so does not tell how many objects there are.
            m_refusedObjectCount = m_objects.size() + 1;
            return false;
        }
        SPOLObject object;
        if (!ReadObjectBody(image, object)) return false;
        for (SPOLVertex& vertex : object.vertices) LimitWeights(vertex.weights);
        if (m_version <= 1 && !SkipTrailingBlock(image)) return false;
        // Keeps the squared distance from the origin of the farthest vertex, so no root is taken:
        // a vertex at 3, 4, 0 gives 25. std::max keeps its first argument when the comparison
        // fails, so a NaN does not replace the radius.
        for (const SPOLVertex& v : object.vertices)
            m_maxSquaredRadius = std::max(m_maxSquaredRadius, v.x * v.x + v.y * v.y + v.z * v.z);
        m_objects.push_back(std::move(object));
    }
    return true;
}

// ---- bones

bool CPOLReader::ReadBones(fileimage::CFileImageAnalyser& image) {
    size_t count = 0;
    // A count the bytes cannot hold is a broken image, not a large one.
    if (!ReadPolCount(image, 1 + kPolBoneBytes, count)) return false;
    // Only a count that passed the test against the bytes gets here, so the recorded number
    // belongs to an image that could really hold that many bones.
    if (count > kMaxBones) {
        m_refusedBoneCount = count;
        return false;
    }
    m_bones.reserve(m_bones.size() + count);
    for (size_t i = 0; i < count; ++i) {
        SPOLBone& bone = m_bones.emplace_back();
        if (!image.ReadString(bone.name) || image.GetRemaining() < kPolBoneBytes) return false;
        bone.id = image.ReadInt32Unchecked();
        bone.parentId = image.ReadInt32Unchecked();
        int32_t position[3] = {};
        ReadInt3(image, position);
        // The position was read as three integers, whose bits are the floats: 0x3F800000 is 1.0.
        // Converting the values instead of the bits would give wrong positions.
        bone.position = Vector3{std::bit_cast<float>(position[0]) * m_scale,
                                std::bit_cast<float>(position[1]) * m_scale,
                                std::bit_cast<float>(position[2]) * m_scale};
        // The file stores w first. These four reads must stay in this order.
        image.ReadFloat(bone.rotation.w);
        image.ReadFloat(bone.rotation.x);
        image.ReadFloat(bone.rotation.y);
        image.ReadFloat(bone.rotation.z);
    }
    std::vector<int32_t> ids(m_bones.size());
    for (size_t i = 0; i < m_bones.size(); ++i) ids[i] = m_bones[i].id;
    // The index must be complete before the first lookup, as a parent may follow its child in the
    // list. It is kept in the reader because ResolveBoneIndexes and callers of FindBoneIndex use
    // it later.
    m_boneIds.Build(ids);
    for (SPOLBone& bone : m_bones) bone.parentIndex = FindBoneIndex(bone.parentId);
    return true;
}

// Stops at the first vertex without weights and reports the name of its object, so one message
// appears however many vertices are affected. LimitWeights cannot cause this, as it never empties
// a list.
bool CPOLReader::CheckBoneAssociation() const {
    for (const SPOLObject& object : m_objects)
        for (const SPOLVertex& vertex : object.vertices)
            if (vertex.weights.empty())
                return ReportError(
                    common::Format(ResourceText(EResourceText::PolVertexWithoutBone), object.name.c_str()));
    return true;
}

// A weight whose id names no bone does not fail the read. It stays in the list with whatever
// FindBoneIndex returns for an unknown id, so users of boneIndex have to allow for that.
void CPOLReader::ResolveBoneIndexes() {
    for (SPOLObject& object : m_objects)
        for (SPOLVertex& vertex : object.vertices)
            for (SPOLWeight& w : vertex.weights) w.boneIndex = FindBoneIndex(w.boneId);
}

// ---- the image of script-made geometry

uint64_t TrianglePolWeight(uint64_t positions, bool withCollision) {
    // A count of array elements: far below an overflow.
    const uint64_t objectWeight = positions + positions / 3 * CPOLReader::kTriangleWeight;
    // Follows what the reader will charge, 1 for a vertex and kTriangleWeight for a triangle, and
    // must change along with it. Six positions come to 6 + 2 * kTriangleWeight, and twice that
    // with the collision object.
    return withCollision ? 2 * objectWeight : objectWeight;
}

// Writes a version 4 image field by field in the order Read expects, so any change to that layout
// has to be made here as well. Every three positions form a triangle. One or two left over are
// still written as vertices, but no triangle uses them.
std::vector<uint8_t> MakeTrianglePolImage(const std::vector<Vector3>& positions, const std::vector<Vector4>& colours,
                                          bool withCollision) {
    static const char* const kObjectNames[] = {"mainmesh", "collision"};
    fileimage::CFileImageMaker image;
    const size_t n = positions.size();
    const size_t triangles = n / 3;
    // A position takes 14 bytes as a vertex and 4 as a colour, and a triangle 76. The constants
    // cover names and counts.
    image.Reserve(64 + (withCollision ? 2 : 1) * (n * 18 + triangles * 76 + 64));
    image.WriteString(kPolTag);
    image.WriteInt32(4);
    image.WriteInt32(1);
    image.WriteString("material");
    // The one material has a zero flag, no textures and no children.
    image.WriteInt32(0);
    image.WriteInt32(0);
    image.WriteInt32(0);
    const auto writeFloat = [&image](float f) { image.WriteInt32(std::bit_cast<int32_t>(f)); };
    const int objects = withCollision ? 2 : 1;
    image.WriteInt32(objects);
    for (int o = 0; o < objects; ++o) {
        image.WriteInt32(kObjectTag);
        image.WriteString(kObjectNames[o]);
        image.WriteInt32(0);
        image.WriteInt32(static_cast<int32_t>(n));
        for (const Vector3& p : positions) {
            // Undoes the scaling of a reader made with 0.0254, which multiplies positions on the
            // way in.
            writeFloat(p.x * kPolFileUnitsPerModelUnit);
            writeFloat(p.y * kPolFileUnitsPerModelUnit);
            writeFloat(p.z * kPolFileUnitsPerModelUnit);
            // No weights, which the reader accepts because the image ends with a bone count of 0.
            image.WriteUInt16(0);
        }
        image.WriteInt32(3);
        // Three UV entries of 0, 0. The triangles below all point at the first one, as their UV
        // indexes have to name an entry that exists.
        for (int i = 0; i < 6; ++i) writeFloat(0.0f);
        // The second and third UV sets are empty, and so are the alpha and blend lists further
        // down, which is why the triangles carry no indexes for them.
        image.WriteInt32(0);
        image.WriteInt32(0);
        image.WriteInt32(static_cast<int32_t>(n));
        // One colour for each position, so the vertex index can serve as the colour index too.
        // Positions beyond the end of colours get 0.
        for (size_t i = 0; i < n; ++i) image.WriteInt32(static_cast<int32_t>(i < colours.size() ? colours[i].ToARGB() : 0u));
        image.WriteInt32(0);
        image.WriteInt32(0);
        image.WriteInt32(static_cast<int32_t>(triangles));
        for (size_t k = 0; k < triangles; ++k) {
            const auto first = static_cast<int32_t>(3 * k);
            for (int i = 0; i < 3; ++i) image.WriteInt32(first + i);
            for (int i = 0; i < 3; ++i) image.WriteInt32(0);
            for (int i = 0; i < 3; ++i) image.WriteInt32(first + i);
            const Vector3& p0 = positions[3 * k];
            // The second edge comes first in the product: corners (0,0,0), (1,0,0), (0,1,0) give a
            // normal of (0,0,-1). Swapping the edges would turn all the normals round.
            const Vector3 normal =
                Cross(Subtract(positions[3 * k + 2], p0), Subtract(positions[3 * k + 1], p0));
            Vector3 unit;
            normal.Normalize(unit);
            // All three corners get the same normal, so each triangle is shaded flat.
            for (int i = 0; i < 3; ++i) {
                writeFloat(unit.x);
                writeFloat(unit.y);
                writeFloat(unit.z);
            }
            image.WriteInt32(0);
        }
    }
    image.WriteInt32(0);
    return image.GetVector();
}

}  // namespace varrowengine
