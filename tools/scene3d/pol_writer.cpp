/*
 * Writes POL models in the layouts of several versions and makes sample models to go with them.
 * WritePol hands one CPolImage the materials, objects and bones in that order, and the version
 * given to its constructor decides which fields appear and how wide some are. Count overrides
 * replace only the count words, never the data behind them. MakeSamplePolModel gives a small model
 * fitted to a version, MakeLargePolModel a repeatable one of a chosen size.
 */
#include "tools/scene3d/pol_writer.h"

#include <bit>
#include <cmath>

#include "foundation/fileimage.h"

namespace scene3dtools {

namespace {

// Appends to a single growing image, so the order of calls is the file layout. The version is
// fixed at construction because nearly every section depends on it.
class CPolImage {
public:
    explicit CPolImage(int32_t version) : m_version(version) {}

    void Int(int32_t v) { m_image.WriteInt32(v); }
    void Float(float f) { m_image.WriteInt32(std::bit_cast<int32_t>(f)); }
    void String(const std::string& s) { m_image.WriteString(s); }
    // Writes the given count if there is one, else the true size. Callers then write the elements
    // really held, so an override makes the two disagree on purpose.
    void Count(const std::optional<int32_t>& given, size_t actual) {
        Int(given.value_or(static_cast<int32_t>(actual)));
    }

    void Textures(const SPolMaterial& m) {
        Count(m.textureCount, m.textures.size());
        for (const SPolTexture& t : m.textures) {
            String(t.name);
            Int(t.kind);
            // Below version 3 the scales are dropped, and a texture is just its name and kind.
            if (m_version >= 3) {
                Float(t.scaleU);
                Float(t.scaleV);
            }
        }
    }

    // Writes a material before its children, depth first, with no limit on the depth.
    void MaterialTree(const SPolMaterial& m) {
        String(m.name);
        Int(m.flag);
        Textures(m);
        Count(m.childCount, m.children.size());
        for (const SPolMaterial& child : m.children) MaterialTree(child);
    }

    void Materials(const SPolModel& model) {
        Count(model.materialCount, model.materials.size());
        for (const SPolMaterial& m : model.materials) {
            // From version 4 on materials nest freely and carry a flag. Older layouts have exactly
            // two levels and no flag, so deeper children of a sub-material are left out.
            if (m_version >= 4) {
                MaterialTree(m);
                continue;
            }
            String(m.name);
            Textures(m);
            Count(m.childCount, m.children.size());
            for (const SPolMaterial& sub : m.children) {
                String(sub.name);
                Textures(sub);
            }
        }
    }

    void UVs(const std::optional<int32_t>& given, const std::vector<SPolUV>& uvs) {
        Count(given, uvs.size());
        for (const SPolUV& uv : uvs) {
            Float(uv.u);
            Float(uv.v);
        }
    }

    void Triple(const int32_t (&t)[3]) {
        for (const int32_t v : t) Int(v);
    }

    // Writes the part shared by main objects and trailing entries. The caller writes the word in
    // front of it, the tag or the entry mark.
    void ObjectBody(const SPolObject& o) {
        String(o.name);
        Int(o.materialIndex);
        Count(o.vertexCount, o.vertices.size());
        for (const SPolVertex& v : o.vertices) {
            Float(v.x);
            Float(v.y);
            Float(v.z);
            // The override goes through the same width choice as a true count: 32 bits up to
            // version 1, 16 bits after, where higher bits are lost.
            const int32_t weights = v.weightCount.value_or(static_cast<int32_t>(v.weights.size()));
            if (m_version <= 1)
                Int(weights);
            else
                m_image.WriteUInt16(static_cast<uint16_t>(weights));
            for (const SPolWeight& w : v.weights) {
                if (m_version <= 1)
                    Int(w.boneId);
                else
                    m_image.WriteUInt16(static_cast<uint16_t>(w.boneId));
                Float(w.weight);
            }
        }
        UVs(o.uv1Count, o.uv1);
        if (m_version >= 1) UVs(o.uv2Count, o.uv2);
        if (m_version >= 3) UVs(o.uv3Count, o.uv3);
        // Colours are three floats each up to version 1 and one packed word each after. Only the
        // list matching the version is written, so a model must fill the right one.
        if (m_version <= 1) {
            Count(o.colourCount, o.floatColours.size());
            for (const SPolFloatColour& c : o.floatColours) {
                Float(c.r);
                Float(c.g);
                Float(c.b);
            }
        } else {
            Count(o.colourCount, o.colours.size());
            for (const uint32_t c : o.colours) Int(static_cast<int32_t>(c));
        }
        const auto bytes = [this](const std::optional<int32_t>& given, const std::vector<uint8_t>& list) {
            Count(given, list.size());
            m_image.WriteBytes(list.data(), static_cast<int64_t>(list.size()));
        };
        if (m_version >= 2) bytes(o.alphaCount, o.alphas);
        if (m_version >= 3) bytes(o.blendCount, o.blends);

        // A triangle holds indices into an optional list only if that list is in the version and
        // not empty. The test looks at the data, not at an overridden count, so the triangle size
        // stays tied to what was really written.
        const bool withUV2 = m_version >= 1 && !o.uv2.empty();
        const bool withUV3 = m_version >= 3 && !o.uv3.empty();
        const bool withAlpha = m_version >= 2 && !o.alphas.empty();
        const bool withBlend = m_version >= 3 && !o.blends.empty();
        Count(o.triangleCount, o.triangles.size());
        for (const SPolTriangle& t : o.triangles) {
            Triple(t.vertices);
            Triple(t.uv1);
            if (withUV2) Triple(t.uv2);
            if (withUV3) Triple(t.uv3);
            Triple(t.colours);
            if (withAlpha) Triple(t.alphas);
            if (withBlend) Triple(t.blends);
            for (const float n : t.normals) Float(n);
            Int(t.subMaterial);
        }
    }

    void Objects(const SPolModel& model) {
        Count(model.objectCount, model.objects.size());
        for (const SPolObject& o : model.objects) {
            Int(o.tag);
            // A tag of -1 marks an empty slot: nothing follows the tag, yet the slot still counts
            // as an object.
            if (o.tag == -1) continue;
            ObjectBody(o);
            // Up to version 1 each real object is followed by a mark, a count and further object
            // bodies. Those entries are written one level deep: their own trailing lists are
            // ignored.
            if (m_version > 1) continue;
            Int(o.trailingMark);
            Count(o.trailingCount, o.trailing.size());
            for (const SPolObject& t : o.trailing) {
                Int(o.trailingEntryMark);
                ObjectBody(t);
            }
        }
    }

    void Bones(const SPolModel& model) {
        Count(model.boneCount, model.bones.size());
        for (const SPolBone& b : model.bones) {
            String(b.name);
            Int(b.id);
            Int(b.parentId);
            for (const float f : {b.x, b.y, b.z, b.qw, b.qx, b.qy, b.qz}) Float(f);
        }
    }

    std::string Take() { return std::string(m_image.GetVector().begin(), m_image.GetVector().end()); }

    fileimage::CFileImageMaker& Image() { return m_image; }

private:
    const int32_t m_version;
    fileimage::CFileImageMaker m_image;
};

// Indices fit the lists SampleObject makes: four vertices, UVs and colours, but two alphas and two
// blends, hence the remainder by 2. Corner 2 gives uv2 6, uv3 10, alpha 0 and blend 1. Indices for
// lists a version lacks are set all the same, and ObjectBody leaves them out.
SPolTriangle SampleTriangle(int32_t a, int32_t b, int32_t c, int32_t subMaterial) {
    SPolTriangle t;
    const int32_t corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        t.vertices[k] = corners[k];
        t.uv1[k] = corners[k];
        t.uv2[k] = 4 + corners[k];  // set 2 follows the four entries of set 1
        t.uv3[k] = 8 + corners[k];
        t.colours[k] = corners[k];
        t.alphas[k] = corners[k] % 2;
        t.blends[k] = (corners[k] + 1) % 2;
    }
    t.subMaterial = subMaterial;
    return t;
}

// Makes a square of four vertices and two triangles, each corner at a different height, and fills
// just the lists its version stores.
SPolObject SampleObject(int32_t version, const std::string& name, int32_t material, float height) {
    SPolObject o;
    o.name = name;
    o.materialIndex = material;
    const float corners[4][2] = {{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 10.0f}, {0.0f, 10.0f}};
    for (int i = 0; i < 4; ++i) {
        SPolVertex v{corners[i][0], height + static_cast<float>(i), corners[i][1], {}, {}};
        // Weights sum to 1. Corners 0 and 2 use bones 10 and 20, corners 1 and 3 bones 10 and 30,
        // all of them ids of the sample model's bones.
        v.weights = {{10, 0.5f}, {20 + 10 * (i % 2), 0.5f}};
        o.vertices.push_back(v);
        o.uv1.push_back({0.25f + 0.125f * static_cast<float>(i), -0.5f});
        if (version >= 1) o.uv2.push_back({0.5f, -0.25f * static_cast<float>(i + 1)});
        if (version >= 3) o.uv3.push_back({0.1f * static_cast<float>(i), -0.9f});
        if (version <= 1)
            o.floatColours.push_back({1.0f, 0.5f * static_cast<float>(i % 3), 0.0f});
        else
            o.colours.push_back(0x80102030u + static_cast<uint32_t>(i) * 0x01010101u);
    }
    if (version >= 2) o.alphas = {0x40, 0xC0};
    if (version >= 3) o.blends = {0x11, 0x22};
    o.triangles = {SampleTriangle(0, 1, 2, 0), SampleTriangle(0, 2, 3, 1)};
    return o;
}

}  // namespace

std::string WritePol(const SPolModel& model) {
    CPolImage image(model.version);
    image.String(model.tag);
    image.Int(model.version);
    image.Materials(model);
    image.Objects(model);
    image.Bones(model);
    image.Image().WriteStringBytes(model.trailingBytes);
    std::string out = image.Take();
    // Cuts last, so the limit counts the trailing bytes too; a limit past the end changes nothing.
    if (model.truncateTo && *model.truncateTo < out.size()) out.resize(*model.truncateTo);
    return out;
}

SPolModel MakeSamplePolModel(int32_t version) {
    SPolModel model;
    model.version = version;
    SPolMaterial body{"body", 0, {{"body.png", 1}, {"body_a.png", 6}, {"light.png", 7}}, {}, {}, {}};
    SPolMaterial cloth{"cloth(sprite)", 1, {{"cloth_n.png", 8, 2.0f, 0.5f}, {"cloth_na.png", 11}}, {}, {}, {}};
    SPolMaterial belt{"belt", 0, {{"belt.png", 1}}, {}, {}, {}};
    SPolMaterial buckle{"buckle", 1, {}, {}, {}, {}};
    // The assignments below copy their elements, so the pin must join the buckle before the buckle
    // joins the cloth. It is a third level, which only version 4 and up can store.
    if (version >= 4) buckle.children.push_back({"pin", 0, {{"pin.png", 1}}, {}, {}, {}});
    cloth.children = {belt, buckle};
    model.materials = {body, cloth};

    SPolObject main = SampleObject(version, "body", 0, 0.0f);
    if (version <= 1) main.trailing.push_back(SampleObject(version, "discarded", 0, 100.0f));
    SPolObject empty;
    // Puts an empty slot between two real objects, so that a reader's handling of it shows in what
    // comes after.
    empty.tag = -1;
    SPolObject second = SampleObject(version, "cloth(alpha)(both)", 1, -5.0f);
    model.objects = {main, empty, second};

    model.bones = {
        {"(Root)", 10, -1, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
        {"arm", 20, 10, 1.0f, 2.0f, 3.0f, 0.70710677f, 0.70710677f, 0.0f, 0.0f},
        {"hand", 30, 20, 0.0f, 5.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
    };
    return model;
}

SPolModel MakeLargePolModel(const SLargePolModelOptions& options) {
    SPolModel model;
    model.version = 5;
    // At least one material, since the shares below divide by this number.
    const int32_t materials = options.materials < 1 ? 1 : options.materials;
    uint32_t seed = 12345;
    const auto next = [&seed] {
        // A linear congruential step, wrapping modulo 2^32. The fixed seed makes the same options
        // give the same model. The top 24 bits fit a float exactly, so the result lies from 0 up
        // to but not including 1.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int32_t b = 0; b < options.bones; ++b)
        model.bones.push_back({"bone" + std::to_string(b), b, b - 1, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f});
    for (int32_t m = 0; m < materials; ++m) {
        model.materials.push_back({"material" + std::to_string(m), 0, {}, {}, {}, {}});
        const bool last = m == materials - 1;
        // The last mesh takes the remainder: 10 vertices over 3 materials give 3, 3 and 4.
        const int32_t n = options.vertices / materials + (last ? options.vertices % materials : 0);
        const int32_t t = options.triangles / materials + (last ? options.triangles % materials : 0);
        SPolObject o;
        o.name = "mesh" + std::to_string(m);
        o.materialIndex = m;
        std::vector<float> normals;
        for (int32_t i = 0; i < n; ++i) {
            SPolVertex v;
            // Lays the vertices on a grid 256 wide with steps of 4: vertex 300 gets x 176 and z 4.
            v.x = static_cast<float>(i % 256) * 4.0f;
            v.y = next() * 200.0f;
            v.z = static_cast<float>(i / 256) * 4.0f;
            if (options.bones > 0)
                v.weights = {{i % options.bones, 0.7f}, {(i + 1) % options.bones, 0.3f}};
            o.vertices.push_back(v);
            o.uv1.push_back({0.05f + next() * 0.9f, -0.95f + next() * 0.9f});
            o.colours.push_back(0xFF000000u | (static_cast<uint32_t>(i) & 0xFFFFFFu));
            // The y part is 1 before scaling, so the length is at least 1 and the division cannot
            // fail.
            const float nx = next() - 0.5f, nz = next() - 0.5f;
            const float length = std::sqrt(nx * nx + 1.0f + nz * nz);
            normals.insert(normals.end(), {nx / length, 1.0f / length, nz / length});
        }
        // The test of n guards the remainder below: a mesh without vertices gets no triangles.
        for (int32_t i = 0; i < t && n > 0; ++i) {
            SPolTriangle tri;
            for (int k = 0; k < 3; ++k) {
                // Steps two vertices per triangle and wraps round: with n = 5 the first three are
                // 0 1 2, 2 3 4 and 4 0 1.
                const int32_t v = (2 * i + k) % n;
                tri.vertices[k] = tri.uv1[k] = tri.colours[k] = v;
                // Normals are stored flat, three floats a vertex, and copied into each corner,
                // because triangles hold normals by value and not by index.
                for (int c = 0; c < 3; ++c) tri.normals[3 * k + c] = normals[static_cast<size_t>(3 * v + c)];
            }
            o.triangles.push_back(tri);
        }
        model.objects.push_back(std::move(o));
    }
    return model;
}

}  // namespace scene3dtools
