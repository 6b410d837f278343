// One VarrowEngine call as its handler sees it: its row, its arguments read
// by position (a missing argument reads as its kind's empty value, a
// reference of another kind as null), the engine object and the result it
// writes. The plug-in and instance lookups every group shares live here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math3d.h"
#include "foundation/strings.h"
#include "scene3d/engine/varrow_engine_library.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"

namespace varrowengine {

class CApp;
class CInstance;
class CPluginScene;

// The six arrays of CreatePolyData: positions from three float arrays,
// colours (0 to 255) from three int arrays, one element of each a vertex.
struct SScriptTriangles {
    vant3vm::IVMArray* xs;
    vant3vm::IVMArray* ys;
    vant3vm::IVMArray* zs;
    vant3vm::IVMArray* rs;
    vant3vm::IVMArray* gs;
    vant3vm::IVMArray* bs;
};

// Their vertices and colours (a missing element reads 0). False, and
// nothing copied, when the colours are not as many as the positions or the
// model would pass what one may weigh, which is reported
// (CResourceManager::ScriptTrianglesWithinWeight).
bool ReadScriptTriangles(const SScriptTriangles& arrays, bool collision, std::vector<Vector3>& vertices,
                         std::vector<Vector4>& colours);

struct SVarrowCall : vant3vm::SHLLCall {
    const SVarrowFunctionRow* row = nullptr;
    CApp* app = nullptr;

    // Three float arguments from n on.
    Vector3 Vector(size_t n) const { return Vector3{Float(n), Float(n + 1), Float(n + 2)}; }
    // The same, w fourth.
    Vector4 Vector(size_t n, float w) const { return Vector4{Float(n), Float(n + 1), Float(n + 2), w}; }

    void ReturnStrings(const std::vector<std::string>& texts) {
        result->SetStringArray(texts);
        written = true;
    }

    // Writes through reference argument n; nothing when it names no variable.
    void WriteInt(size_t n, int32_t value) const {
        if (int32_t* out = vant3vm::IntRefArg(args, n)) *out = value;
    }
    void WriteBool(size_t n, bool value) const {
        if (int32_t* out = vant3vm::BoolRefArg(args, n)) *out = value ? 1 : 0;
    }
    void WriteFloat(size_t n, float value) const {
        if (float* out = vant3vm::FloatRefArg(args, n)) *out = value;
    }
    void WriteString(size_t n, const std::string& text) const {
        if (IString* out = vant3vm::StringObjectArg(args, n)) out->SetString(text.c_str());
    }
    // Three float references from n on.
    void WriteFloats(size_t n, float x, float y, float z) const {
        WriteFloat(n, x);
        WriteFloat(n + 1, y);
        WriteFloat(n + 2, z);
    }
    // x, y and z through three float references from n on.
    void WriteVector(size_t n, const Vector3& v) const { WriteFloats(n, v.x, v.y, v.z); }
    void WriteVector(size_t n, const Vector4& v) const { WriteFloats(n, v.x, v.y, v.z); }

    // The scene of the plug-in numbered by int argument n; null when that
    // plug-in is not valid.
    CPluginScene* Scene(size_t n) const;
    // The instance numbered by int arguments 0 (plug-in) and 1 (instance).
    CInstance* Instance() const;
};

// Whether n indexes a list of that many entries.
inline bool InRange(int32_t n, size_t count) { return n >= 0 && static_cast<size_t>(n) < count; }

// The group handlers; each serves every row of its group.
void HandleEngine(SVarrowCall& call);
void HandleInstance(SVarrowCall& call);
void HandleScene(SVarrowCall& call);
void HandleBones(SVarrowCall& call);
void HandleQueries(SVarrowCall& call);

}  // namespace varrowengine
