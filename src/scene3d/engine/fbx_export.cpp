/*
 * Builds the export as one string in memory and returns it. ExportFBX gathers positions, indices
 * and a name, then the Write functions append their sections in file order to one CFbxText, whose
 * depth counter turns Open and Close into braces and tab indents. Sections refer to each other by
 * the id constants: WriteObjects gives the geometry, model, stack and layer their ids, and
 * WriteConnections repeats those ids to link them. Each function must close what it opens, or the
 * sections after it end up nested inside its block.
 */
#include "scene3d/engine/fbx_export.h"

#include <cinttypes>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/text/codepage.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/scene/instance.h"

namespace varrowengine {

namespace {

// The ids and times of the template: outside tools only need them to agree
// within the file.
constexpr const char* kGeometryId = "1741798752";
constexpr const char* kModelId = "1120774880";
constexpr const char* kStackId = "1679416496";
constexpr const char* kLayerId = "1751517344";
// Written in the global settings, the animation stack and the take, so the three agree on where
// the animation ends.
constexpr const char* kTakeEnd = "153953860000";
constexpr const char* kSavedTime = "27/11/2017 01:27:46.176";

// The property names of the displacement settings the template carries over
// from the tool that first wrote it.
constexpr const char* kDisplacementUtf8[] = {
    "mr ディスプレイスメント グローバル设置を使用",
    "mr ディスプレイスメント ビュー従属",
    "mr ディスプレイスメント方法",
    "mr ディスプレイスメント スムージング オン",
    "mr ディスプレイスメント エッジの長さ",
    "mr ディスプレイスメント最大ディスプレイスメント",
    "mr ディスプレイスメント パラメトリック サブディビジョン 等级",
};

// A line writer that keeps the current nesting depth, so callers pass text without any
// indentation.
class CFbxText {
public:
    // Mutable on purpose: WriteList patches the end of the text and ExportFBX moves the whole
    // string out.
    std::string& Text() { return m_text; }

    // The indent goes in even for an empty line, so Line("") inside one open block yields a tab
    // and a newline. The depth must not be negative here, since the cast would turn it into a huge
    // tab count.
    void Line(std::string_view line) {
        m_text.append(size_t(m_depth), '\t');
        m_text.append(line);
        m_text.push_back('\n');
    }
    // A section block: "Name:  {".
    void Open(std::string_view name) { OpenWith(name, " "); }
    // A block with values: "Name: values {".
    void Open(std::string_view name, std::string_view values) {
        // Open("ObjectType", "\"Model\"") comes out as ObjectType: "Model" {, while the form
        // without values leaves two blanks before the brace.
        std::string between = " ";
        between.append(values);
        OpenWith(name, between);
    }
    void Close() {
        // Lowered before the brace is written, so that the brace lines up with the line that
        // opened the block.
        --m_depth;
        Line("}");
    }
    // The value is written as it stands, so a string value has to come through Quote first.
    void Value(std::string_view key, std::string_view value) {
        std::string line(key);
        line.append(": ");
        line.append(value);
        Line(line);
    }
    // P: "name", "type", "label", "flags" then the values; a label left out
    // follows from the type.
    void Property(std::string_view name, std::string_view type, std::string_view values,
                  std::string_view flags = "", const char* label = nullptr) {
        std::string line = "P: ";
        // Only a null label is looked up by type; passing "" would keep it empty.
        line += Quote(name) + ", " + Quote(type) + ", " + Quote(label ? label : LabelOf(type)) + ", " + Quote(flags);
        // Nothing is put between the flags and the values, so the values must bring their own
        // leading comma: "UpAxis", "int" and ",1" give P: "UpAxis", "int", "Integer", "",1. Empty
        // values end the line after the flags.
        line.append(values);
        Line(line);
    }
    // The comment heading of a section.
    void Heading(std::string_view title, int dashes) {
        // The title must bring its own semicolon, as only the dashed line gets one here; the dash
        // count does not include it.
        Line(title);
        Line(";" + std::string(size_t(dashes), '-'));
        Line("");
    }

    static std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }
    // A string in the form Property expects for its values, with the leading comma: Text("") gives
    // a comma, a blank and two quotes.
    static std::string Text(std::string_view s) { return ", " + Quote(s); }

private:
    void OpenWith(std::string_view name, std::string_view between) {
        std::string head(name);
        head.append(":");
        head.append(between);
        head.append(" {");
        Line(head);
        // Raised only after the head line, which still belongs to the outer level.
        ++m_depth;
    }
    // Types not listed, such as bool, enum and KString, get an empty label. The match is
    // case-sensitive.
    static const char* LabelOf(std::string_view type) {
        if (type == "double") return "Number";
        if (type == "Vector3D") return "Vector";
        if (type == "int") return "Integer";
        if (type == "ColorRGB") return "Color";
        if (type == "KTime") return "Time";
        return "";
    }

    std::string m_text;
    // The number of blocks now open; back at 0 between top-level sections.
    int m_depth = 0;
};

std::string FormatFloat(float value) {
    // Ample for the largest float: %f then prints 39 digits, a point and 6 decimals, plus a sign.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%f", double(value));
    return buffer;
}

// The comma goes before each value but the first, so 1, 2, 3 gives 1,2,3 and an empty vector gives
// an empty string.
template <typename T, typename Format>
std::string Join(const std::vector<T>& values, Format format) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out.push_back(',');
        out += format(values[i]);
    }
    return out;
}

void WriteHeader(CFbxText& fbx) {
    fbx.Line("; FBX 7.4.0 project file");
    fbx.Line("");
    fbx.Open("FBXHeaderExtension");
    fbx.Value("FBXHeaderVersion", "1003");
    fbx.Value("FBXVersion", "7400");
    fbx.Open("CreationTimeStamp");
    // Only the first pair names its type: the list takes its element type from it, and the bare
    // braces after it convert to that.
    for (const auto& [key, value] : {std::pair{"Version", "1000"}, {"Year", "2017"}, {"Month", "11"}, {"Day", "27"},
                                     {"Hour", "10"}, {"Minute", "27"}, {"Second", "46"}, {"Millisecond", "177"}})
        fbx.Value(key, value);
    fbx.Close();
    fbx.Value("Creator", CFbxText::Quote("FBX SDK/FBX Plugins version 2016.0"));
    fbx.Open("SceneInfo", "\"SceneInfo::GlobalInfo\", \"UserData\"");
    fbx.Value("Type", CFbxText::Quote("UserData"));
    fbx.Value("Version", "100");
    fbx.Open("MetaData");
    fbx.Value("Version", "100");
    for (const char* key : {"Title", "Subject", "Author", "Keywords", "Revision", "Comment"}) fbx.Value(key, "\"\"");
    fbx.Close();
    fbx.Open("Properties70");
    // The label is passed by hand because KString has none in LabelOf.
    fbx.Property("DocumentUrl", "KString", CFbxText::Text(""), "", "Url");
    fbx.Property("SrcDocumentUrl", "KString", CFbxText::Text(""), "", "Url");
    for (const char* stage : {"Original", "LastSaved"}) {
        const std::string s(stage);
        fbx.Property(s, "Compound", "");
        fbx.Property(s + "|ApplicationVendor", "KString", CFbxText::Text("Autodesk"));
        fbx.Property(s + "|ApplicationName", "KString", CFbxText::Text("3ds Max"));
        fbx.Property(s + "|ApplicationVersion", "KString", CFbxText::Text("2014"));
        fbx.Property(s + "|DateTime_GMT", "DateTime", CFbxText::Text(kSavedTime));
        if (s == "Original") fbx.Property(s + "|FileName", "KString", CFbxText::Text(""));
    }
    // The three closes end Properties70, SceneInfo and FBXHeaderExtension, in that order.
    fbx.Close();
    fbx.Close();
    fbx.Close();
}

void WriteGlobalSettings(CFbxText& fbx) {
    fbx.Open("GlobalSettings");
    fbx.Value("Version", "1000");
    fbx.Open("Properties70");
    for (const auto& [name, value] : {std::pair{"UpAxis", ",1"}, {"UpAxisSign", ",1"}, {"FrontAxis", ",2"},
                                      {"FrontAxisSign", ",1"}, {"CoordAxis", ",0"}, {"CoordAxisSign", ",1"},
                                      {"OriginalUpAxis", ",2"}, {"OriginalUpAxisSign", ",1"}})
        fbx.Property(name, "int", value);
    // A factor of 1 means centimetres in FBX; the factors of 100 in ExportFBX and WriteObjects
    // rely on it.
    fbx.Property("UnitScaleFactor", "double", ",1");
    fbx.Property("OriginalUnitScaleFactor", "double", ",1");
    fbx.Property("AmbientColor", "ColorRGB", ",0,0,0");
    fbx.Property("DefaultCamera", "KString", CFbxText::Text("Producer Top"));
    fbx.Property("TimeMode", "enum", ",6");
    fbx.Property("TimeProtocol", "enum", ",2");
    fbx.Property("SnapOnFrameMode", "enum", ",0");
    fbx.Property("TimeSpanStart", "KTime", ",0");
    fbx.Property("TimeSpanStop", "KTime", std::string(",") + kTakeEnd);
    fbx.Property("CustomFrameRate", "double", ",-1");
    fbx.Property("TimeMarker", "Compound", "");
    fbx.Property("CurrentTimeMarker", "int", ",-1");
    fbx.Close();
    fbx.Close();
}

void WriteDocuments(CFbxText& fbx) {
    fbx.Heading("; Documents Description", 66);
    fbx.Open("Documents");
    fbx.Value("Count", "1");
    fbx.Open("Document", "1749931120, \"\", \"Scene\"");
    fbx.Open("Properties70");
    fbx.Property("SourceObject", "object", "");
    fbx.Property("ActiveAnimStackName", "KString", CFbxText::Text(""));
    fbx.Close();
    // Id 0 is the root that WriteConnections names as the model's parent.
    fbx.Value("RootNode", "0");
    fbx.Close();
    fbx.Close();
    fbx.Heading("; Document References", 66);
    fbx.Open("References");
    fbx.Close();
}

// Writes only property lines: the caller must have Properties70 open. These are defaults, which
// the model's own properties in WriteObjects override, such as InheritType, 0 here and 1 there.
void WriteNodeTemplate(CFbxText& fbx) {
    const char* const vectors[] = {"RotationOffset", "RotationPivot", "ScalingOffset", "ScalingPivot"};
    fbx.Property("QuaternionInterpolate", "enum", ",0");
    for (const char* name : vectors) fbx.Property(name, "Vector3D", ",0,0,0");
    // Translation, rotation and scaling limits share one shape.
    auto limits = [&](const std::string& what, const char* maximum) {
        // Rotation has extra properties, and they go ahead of the shared ones.
        if (what == "Rotation") {
            fbx.Property("RotationOrder", "enum", ",0");
            fbx.Property("RotationSpaceForLimitOnly", "bool", ",0");
            for (const char* axis : {"X", "Y", "Z"}) fbx.Property(std::string("RotationStiffness") + axis, "double", ",0");
            fbx.Property("AxisLen", "double", ",10");
            fbx.Property("PreRotation", "Vector3D", ",0,0,0");
            fbx.Property("PostRotation", "Vector3D", ",0,0,0");
        }
        fbx.Property(what + "Active", "bool", ",0");
        fbx.Property(what + "Min", "Vector3D", ",0,0,0");
        fbx.Property(what + "Max", "Vector3D", maximum);
        // Six switches for each kind, from TranslationMinX to TranslationMaxZ for example.
        for (const char* end : {"Min", "Max"})
            for (const char* axis : {"X", "Y", "Z"}) fbx.Property(what + end + axis, "bool", ",0");
    };
    limits("Translation", ",0,0,0");
    limits("Rotation", ",0,0,0");
    fbx.Property("InheritType", "enum", ",0");
    // Scaling differs from the other two only in its maximum of 1,1,1.
    limits("Scaling", ",1,1,1");
    fbx.Property("GeometricTranslation", "Vector3D", ",0,0,0");
    fbx.Property("GeometricRotation", "Vector3D", ",0,0,0");
    fbx.Property("GeometricScaling", "Vector3D", ",1,1,1");
    for (const char* kind : {"MinDampRange", "MaxDampRange", "MinDampStrength", "MaxDampStrength", "PreferedAngle"})
        for (const char* axis : {"X", "Y", "Z"}) fbx.Property(std::string(kind) + axis, "double", ",0");
    fbx.Property("LookAtProperty", "object", "");
    fbx.Property("UpVectorProperty", "object", "");
    fbx.Property("Show", "bool", ",1");
    fbx.Property("NegativePercentShapeSupport", "bool", ",1");
    fbx.Property("DefaultAttributeIndex", "int", ",-1");
    fbx.Property("Freeze", "bool", ",0");
    fbx.Property("LODBox", "bool", ",0");
    fbx.Property("Lcl Translation", "Lcl Translation", ",0,0,0", "A");
    fbx.Property("Lcl Rotation", "Lcl Rotation", ",0,0,0", "A");
    fbx.Property("Lcl Scaling", "Lcl Scaling", ",1,1,1", "A");
    fbx.Property("Visibility", "Visibility", ",1", "A");
    fbx.Property("Visibility Inheritance", "Visibility Inheritance", ",1");
}

void WriteDefinitions(CFbxText& fbx) {
    fbx.Heading("; Object definitions", 66);
    fbx.Open("Definitions");
    fbx.Value("Version", "100");
    // Must equal the number of objectType calls below, GlobalSettings included; a new object type
    // needs both changed.
    fbx.Value("Count", "5");
    // The properties callback runs while the template's Properties70 is open, so its lines get the
    // right indent. With a null template name it is not called at all.
    auto objectType = [&](const char* type, const char* templateName, auto&& properties) {
        fbx.Open("ObjectType", CFbxText::Quote(type));
        fbx.Value("Count", "1");
        if (templateName) {
            fbx.Open("PropertyTemplate", CFbxText::Quote(templateName));
            fbx.Open("Properties70");
            properties();
            fbx.Close();
            fbx.Close();
        }
        fbx.Close();
    };
    objectType("GlobalSettings", nullptr, [] {});
    objectType("AnimationStack", "FbxAnimStack", [&] {
        fbx.Property("Description", "KString", CFbxText::Text(""));
        for (const char* name : {"LocalStart", "LocalStop", "ReferenceStart", "ReferenceStop"})
            fbx.Property(name, "KTime", ",0");
    });
    objectType("AnimationLayer", "FbxAnimLayer", [&] {
        fbx.Property("Weight", "Number", ",100", "A");
        for (const char* name : {"Mute", "Solo", "Lock"}) fbx.Property(name, "bool", ",0");
        fbx.Property("Color", "ColorRGB", ",0.8,0.8,0.8");
        for (const char* name : {"BlendMode", "RotationAccumulationMode", "ScaleAccumulationMode"})
            fbx.Property(name, "enum", ",0");
        fbx.Property("BlendModeBypass", "ULongLong", ",0");
    });
    objectType("Model", "FbxNode", [&] { WriteNodeTemplate(fbx); });
    objectType("Geometry", "FbxMesh", [&] {
        fbx.Property("Color", "ColorRGB", ",0.8,0.8,0.8");
        fbx.Property("BBoxMin", "Vector3D", ",0,0,0");
        fbx.Property("BBoxMax", "Vector3D", ",0,0,0");
        for (const char* name : {"Primary Visibility", "Casts Shadows", "Receive Shadows"})
            fbx.Property(name, "bool", ",1");
    });
    fbx.Close();
}

// The count is that of the numbers in the list and must match what values holds, as it is written
// ahead of them.
void WriteList(CFbxText& fbx, const char* key, size_t count, const std::string& values) {
    fbx.Open(key, "*" + std::to_string(count));
    fbx.Value("a", values);
    fbx.Close();
    // The list block closes with a blank after its brace.
    fbx.Text().insert(fbx.Text().size() - 1, " ");
}

// The instance's position goes into the model's translation, not into the vertices: 1, 2, 3
// becomes 100.000000,200.000000,-300.000000. Rotation and scaling stay at the template's defaults
// because ExportFBX has already worked them into the positions.
void WriteObjects(CFbxText& fbx, const std::vector<float>& positions, const std::vector<int32_t>& indices,
                  const std::string& modelName, const Vector3& position) {
    fbx.Heading("; Object properties", 66);
    fbx.Open("Objects");
    fbx.Open("Geometry", std::string(kGeometryId) + ", \"Geometry::\", \"Mesh\"");
    // Counts single floats, not points: three points give *9.
    WriteList(fbx, "Vertices", positions.size(), Join(positions, FormatFloat));
    // FBX marks a polygon's last index by its bitwise complement, so triangle 0, 1, 2 reads
    // 0,1,-3. The indices are written unchanged, so they must arrive in that form.
    WriteList(fbx, "PolygonVertexIndex", indices.size(), Join(indices, [](int32_t i) { return std::to_string(i); }));
    fbx.Value("GeometryVersion", "124");
    fbx.Close();

    fbx.Open("Model", std::string(kModelId) + ", " + CFbxText::Quote("Model::" + modelName) + ", \"Mesh\"");
    fbx.Value("Version", "232");
    fbx.Open("Properties70");
    fbx.Property("PreRotation", "Vector3D", ",0,0,0");
    fbx.Property("RotationActive", "bool", ",1");
    fbx.Property("InheritType", "enum", ",1");
    fbx.Property("ScalingMax", "Vector3D", ",0,0,0");
    fbx.Property("DefaultAttributeIndex", "int", ",0");
    // Our z points into the screen; the file's out of it.
    fbx.Property("Lcl Translation", "Lcl Translation",
                 "," + FormatFloat(position.x * 100.0f) + "," + FormatFloat(position.y * 100.0f) + "," +
                     FormatFloat(position.z * -100.0f),
                 "A");
    // Both arrays run parallel to kDisplacementUtf8, so a name added there needs a type and a
    // value here. The capitalised types match nothing in LabelOf, which leaves their labels empty.
    const char* const types[] = {"Bool", "Bool", "Integer", "Bool", "Number", "Number", "Integer"};
    const char* const values[] = {",1", ",1", ",6,6,6", ",1", ",2,2,2", ",20,20,20", ",5,5,5"};
    // The names are UTF-8 in the source, but the exported text is in the runtime's code page,
    // hence the conversion.
    for (size_t i = 0; i < std::size(kDisplacementUtf8); ++i)
        fbx.Property(platform::text::Utf8ToCodePageLossy(kDisplacementUtf8[i]), types[i], values[i], "AU");
    fbx.Property("MaxHandle", "int", ",2", "UH");
    fbx.Close();
    fbx.Value("Shading", "T");
    fbx.Value("Culling", CFbxText::Quote("CullingOff"));
    fbx.Close();

    fbx.Open("AnimationStack", std::string(kStackId) + ", \"AnimStack::Take 001\", \"\"");
    fbx.Open("Properties70");
    // Only the stops are written; the starts keep the template's 0.
    fbx.Property("LocalStop", "KTime", std::string(",") + kTakeEnd);
    fbx.Property("ReferenceStop", "KTime", std::string(",") + kTakeEnd);
    fbx.Close();
    fbx.Close();
    fbx.Open("AnimationLayer", std::string(kLayerId) + ", \"AnimLayer::BaseLayer\", \"\"");
    fbx.Close();
    fbx.Close();
}

void WriteConnections(CFbxText& fbx) {
    fbx.Heading("; Object connections", 66);
    fbx.Open("Connections");
    // In each pair of ids the child comes first, then its parent: model to root, layer to stack,
    // geometry to model. The names are only FBX comments, so Box001 need not match the exported
    // model's name.
    const std::pair<const char*, std::string> connections[] = {
        {";Model::Box001, Model::RootNode", std::string(kModelId) + ",0"},
        {";AnimLayer::BaseLayer, AnimStack::Take 001", std::string(kLayerId) + "," + kStackId},
        {";Geometry::, Model::Box001", std::string(kGeometryId) + "," + kModelId},
    };
    for (const auto& [comment, ids] : connections) {
        fbx.Line("");
        fbx.Line(comment);
        fbx.Value("C", "\"OO\"," + ids);
    }
    fbx.Close();
}

// Has to be the last section, as ExportFBX trims the newline after its closing brace. Take 001 is
// also the stack's name in WriteObjects.
void WriteTakes(CFbxText& fbx) {
    fbx.Heading(";Takes section", 52);
    fbx.Open("Takes");
    fbx.Value("Current", "\"\"");
    fbx.Open("Take", "\"Take 001\"");
    fbx.Value("FileName", CFbxText::Quote("Take_001.tak"));
    fbx.Value("LocalTime", std::string("0,") + kTakeEnd);
    fbx.Value("ReferenceTime", std::string("0,") + kTakeEnd);
    fbx.Close();
    fbx.Close();
}

}  // namespace

std::string ExportFBX(const CInstance& instance, int32_t number) {
    // Tested before the poly data is fetched, so that a model still loading gives an empty text,
    // just like one without data.
    if (instance.IsPolyLoading()) return {};
    const common::CInterfacePtr<CPolyData> polyData = instance.GetPolyData();
    if (!polyData.IsValid()) return {};

    // The world transform without its translation, in the file's centimetres.
    Matrix4 scale, hundred, matrix;
    scale.MakeScaling(Vector3{instance.GetScale(0), instance.GetScale(1), instance.GetScale(2)});
    hundred.MakeScaling(Vector3{100.0f, 100.0f, 100.0f});
    // The order is base, scale, rotation, then the factor of 100. Scale and rotation must not be
    // swapped: with unequal scale factors the shape would come out different.
    matrix.Multiply(instance.GetBaseMatrix(), scale);
    matrix.Multiply(matrix, instance.GetRotationMatrix());
    matrix.Multiply(matrix, hundred);
    const std::vector<float> positions = polyData->GetTransformedPositions(matrix);
    const std::vector<int32_t> indices = polyData->GetPolygonVertexIndices();

    std::string modelName = instance.GetName();
    // With number 3, the name a\b becomes a_b3; the number follows without a separator.
    for (char& c : modelName)
        if (c == '\\') c = '_';
    modelName += std::to_string(number);

    CFbxText fbx;
    WriteHeader(fbx);
    WriteGlobalSettings(fbx);
    WriteDocuments(fbx);
    WriteDefinitions(fbx);
    WriteObjects(fbx, positions, indices, modelName, instance.GetPosition());
    WriteConnections(fbx);
    WriteTakes(fbx);
    // Takes the string out of the writer, so nothing may be appended through fbx after this.
    std::string text = std::move(fbx.Text());
    // The last line, Takes' closing brace, ends the file without a newline.
    text.pop_back();
    return text;
}

}  // namespace varrowengine
