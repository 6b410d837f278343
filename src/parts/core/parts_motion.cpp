/*
 * Turns key-framed motion tables into stored motions and writes their state at a given time into a
 * component's model. LoadPartsMotions walks the motion tree, builds a CPartsMotion from each table
 * row by row, and hands it to the store under the table's name. On playback the store looks up the
 * name, and CPartsMotion::Apply converts elapsed milliseconds to a frame position. The key for
 * that position, taken as stored or blended from two neighbours, then goes through ApplyMotionKey.
 * Loading insists on consecutive frame numbers, so a key is found by subtracting StartFrame
 * instead of searching.
 */
#include "parts/core/parts_motion.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "exdata/ex_interfaces.h"
#include "exdata/ex_shells.h"
#include "exdata/main_ex_file.h"
#include "foundation/float_to_int.h"
#include "foundation/logline.h"
#include "foundation/values.h"
#include "parts/core/engine_texts.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_names.h"

namespace partsengine {

namespace {

// The table's column names are the field names.
struct SMotionFloatColumn {
    const char* name;
    float SMotionFrame::*field;
};
struct SMotionIntColumn {
    const char* name;
    int32_t SMotionFrame::*field;
};

// Walked both when a row is read and when two keys are blended, so a float field added here is
// loaded and interpolated at once.
constexpr SMotionFloatColumn kMotionFloatColumns[] = {
    {"PosX", &SMotionFrame::PosX},     {"PosY", &SMotionFrame::PosY},     {"ScaleX", &SMotionFrame::ScaleX},
    {"ScaleY", &SMotionFrame::ScaleY}, {"AngleX", &SMotionFrame::AngleX}, {"AngleY", &SMotionFrame::AngleY},
    {"AngleZ", &SMotionFrame::AngleZ},
};
// Used for reading rows only. An integer field added here also needs an entry in
// kMotionBlendedInts or a copy in InterpolateMotionFrame, or a blended key takes it from neither
// neighbour.
constexpr SMotionIntColumn kMotionIntColumns[] = {
    {"AreaX", &SMotionFrame::AreaX},
    {"AreaY", &SMotionFrame::AreaY},
    {"AreaWidth", &SMotionFrame::AreaWidth},
    {"AreaHeight", &SMotionFrame::AreaHeight},
    {"OriginX", &SMotionFrame::OriginX},
    {"OriginY", &SMotionFrame::OriginY},
    {"OriginType", &SMotionFrame::OriginType},
    {"ReverseTB", &SMotionFrame::ReverseTB},
    {"ReverseLR", &SMotionFrame::ReverseLR},
    {"MulColorR", &SMotionFrame::MulColorR},
    {"MulColorG", &SMotionFrame::MulColorG},
    {"MulColorB", &SMotionFrame::MulColorB},
    {"AddColorR", &SMotionFrame::AddColorR},
    {"AddColorG", &SMotionFrame::AddColorG},
    {"AddColorB", &SMotionFrame::AddColorB},
    {"DrawFilterType", &SMotionFrame::DrawFilterType},
    {"TextureFilterType", &SMotionFrame::TextureFilterType},
    {"Alpha", &SMotionFrame::Alpha},
};

// The integer fields that blend; the mode fields (origin type, flips,
// filters) step instead.
constexpr int32_t SMotionFrame::*kMotionBlendedInts[] = {
    &SMotionFrame::AreaX,     &SMotionFrame::AreaY,     &SMotionFrame::AreaWidth, &SMotionFrame::AreaHeight,
    &SMotionFrame::OriginX,   &SMotionFrame::OriginY,   &SMotionFrame::MulColorR, &SMotionFrame::MulColorG,
    &SMotionFrame::MulColorB, &SMotionFrame::AddColorR, &SMotionFrame::AddColorG, &SMotionFrame::AddColorB,
    &SMotionFrame::Alpha,
};

// Truncated toward zero and held to the int range: a huge elapsed time at a
// huge frame rate lands past the last key instead of wrapping around.
int32_t SaturatedFrame(float g) {
    // Both bounds are powers of two that a float holds exactly, while INT32_MAX itself would round
    // up. The tests come first because casting a float outside the int range is undefined.
    if (g >= 2147483648.0f) return INT32_MAX;
    if (g <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(g);
}

void LogMotionLine(EEngineText id) { WriteLogLine(EngineText(id)); }

}  // namespace

bool SMotionFrame::Load(int32_t row, IEXTableReader* table) {
    // Refused before any field is written, so a bad row leaves the frame as it was.
    if (!table || row < 0 || row >= table->GetRowCount()) return false;
    // The field's own current value is passed as the default, so what a fresh SMotionFrame holds
    // stands wherever the reader falls back to it.
    for (const SMotionFloatColumn& column : kMotionFloatColumns)
        this->*column.field = table->GetFloat(row, table->FindColumn(column.name), this->*column.field);
    for (const SMotionIntColumn& column : kMotionIntColumns)
        this->*column.field = table->GetInt(row, table->FindColumn(column.name), this->*column.field);
    return true;
}

bool CPartsMotion::Load(IEXTableReader* table) {
    // A negative count becomes 0, since the cast to size_t below would turn it into a huge length.
    // A null table also gives 0 rows, so the loop that dereferences it does not run.
    const int32_t rows = table ? std::max(table->GetRowCount(), 0) : 0;
    StartFrame = 0;
    // Replaces the keys of an earlier load. After a failure further down the vector keeps its full
    // length, with unread rows at their defaults; LoadPartsMotions returns without storing such a
    // motion.
    Frames.assign(static_cast<size_t>(rows), SMotionFrame());
    const int32_t frameColumn = table ? table->FindColumn("Frame") : -1;
    for (int32_t i = 0; i < rows; ++i) {
        // The default of -1 sends a row without a usable frame number into the negative branch
        // below.
        const int32_t frame = table->GetInt(i, frameColumn, -1);
        if (frame < 0) {
            LogMotionLine(EEngineText::MotionFrameNegative);
            return false;
        }
        if (i == 0) StartFrame = frame;
        // Widened to 64 bits so that StartFrame + i cannot overflow. Frames 5, 6, 8 fail at i = 2,
        // where 7 is expected.
        if (int64_t(frame) != int64_t(StartFrame) + i) {
            LogMotionLine(EEngineText::MotionFrameNotConsecutive);
            return false;
        }
        if (!Frames[size_t(i)].Load(i, table)) return false;
    }
    return true;
}

// At 50 fps a frame lasts 20 ms, so 150 ms gives g = 7.5. With StartFrame 5 that is h = 7, index 2
// and fraction 0.5, halfway between the third and fourth keys.
void CPartsMotion::Apply(int32_t elapsed, int32_t fps, CGUIComponent& component) const {
    if (Frames.empty()) return;
    // Single precision throughout: 1000 ms at 60 fps must give frame 60.
    float g = 0.0f;
    // A frame rate of 0 leaves g at 0 instead of dividing by zero.
    if (fps != 0) {
        const float frameTime = 1000.0f / static_cast<float>(fps);
        g = static_cast<float>(elapsed) / frameTime;
    }
    const int32_t h = SaturatedFrame(g);
    const int64_t last = int64_t(Frames.size()) - 1;
    // Keys carry absolute frame numbers, hence the subtraction, done in 64 bits because h may be
    // INT32_MIN. The clamp keeps the index inside Frames, which is known not to be empty here.
    const auto index = static_cast<size_t>(std::clamp(int64_t(h) - StartFrame, int64_t(0), last));
    const float fraction = g - static_cast<float>(h);
    // The last key has no right neighbour, so from there on it is applied unblended.
    if (fraction != 0.0f && index + 1 < Frames.size())
        ApplyMotionKey(InterpolateMotionFrame(Frames[index], Frames[index + 1], fraction), component);
    else
        ApplyMotionKey(Frames[index], component);
}

SMotionFrame InterpolateMotionFrame(const SMotionFrame& a, const SMotionFrame& b, float t) {
    SMotionFrame key;
    for (const SMotionFloatColumn& column : kMotionFloatColumns)
        key.*column.field = (b.*column.field - a.*column.field) * t + a.*column.field;
    // Converted to float before subtracting, so distant values cannot overflow an int. Alpha from
    // 0 to 255 at t = 0.5 gives 127.5, stored as 127.
    for (int32_t SMotionFrame::*field : kMotionBlendedInts) {
        const auto from = static_cast<float>(a.*field);
        key.*field = common::FloatToInt((static_cast<float>(b.*field) - from) * t + from);
    }
    // A value between two modes or flags has no meaning, so the earlier key's choice holds until
    // the next key is reached.
    key.OriginType = a.OriginType;
    key.ReverseTB = a.ReverseTB;
    key.ReverseLR = a.ReverseLR;
    key.DrawFilterType = a.DrawFilterType;
    key.TextureFilterType = a.TextureFilterType;
    return key;
}

void ApplyMotionKey(const SMotionFrame& key, CGUIComponent& component) {
    CGUIModel& model = component.GetModel();
    model.PosX = key.PosX;
    model.PosY = key.PosY;
    model.OriginX = key.OriginX;
    model.OriginY = key.OriginY;
    // The narrowing keeps the low 8 bits: 256 would arrive as 0.
    model.OriginType = static_cast<uint8_t>(key.OriginType);
    model.Alpha = key.Alpha >= 255 ? 255 : (key.Alpha < 1 ? 0 : key.Alpha);
    // Both colours get a fixed alpha of 255; the key's own Alpha reaches the model through
    // model.Alpha alone.
    model.SetAddColor(common::SColor(key.AddColorR, key.AddColorG, key.AddColorB, 255));
    model.SetMultiplyColor(common::SColor(key.MulColorR, key.MulColorG, key.MulColorB, 255));
    model.DrawFilterType = static_cast<uint8_t>(key.DrawFilterType);
    model.TextureFilterType = static_cast<uint8_t>(key.TextureFilterType);
    model.ScaleX = key.ScaleX;
    model.ScaleY = key.ScaleY;
    model.AngleX = key.AngleX;
    model.AngleY = key.AngleY;
    model.AngleZ = key.AngleZ;
    model.AreaX = key.AreaX;
    model.AreaY = key.AreaY;
    model.AreaWidth = key.AreaWidth;
    model.AreaHeight = key.AreaHeight;
    model.ReverseTB = key.ReverseTB != 0;
    model.ReverseLR = key.ReverseLR != 0;
}

bool CPartsMotionStore::Load() { return LoadPartsMotions(*this); }

// A motion that is found but has no frames still returns true, although the component stays
// unchanged.
bool CPartsMotionStore::Apply(CGUIComponent& component, const std::string& name, int32_t time, int32_t fps) const {
    const CPartsMotion* motion = Find(name);
    if (!motion) return false;
    motion->Apply(time, fps, component);
    return true;
}

// The pointer refers to the entry inside the map: Clear ends its life, and a Set of the same name
// assigns over the motion it points at.
const CPartsMotion* CPartsMotionStore::Find(const std::string& name) const {
    const auto found = m_motions.find(name);
    return found == m_motions.end() ? nullptr : &found->second;
}

void CPartsMotionStore::Set(const std::string& name, CPartsMotion motion) {
    m_motions.insert_or_assign(name, std::move(motion));
}

bool LoadPartsMotions(CPartsMotionStore& store) {
    const common::CInterfacePtr<IEXReaderList> main = mainexfile::GetMainEXFile();
    if (!main.IsValid()) return false;
    const common::CEXTreeReader tree(main->Find(PartsMotionDefinitionName().c_str()));
    if (!tree.Get()) return true;
    const int32_t count = tree.Get()->GetValueCount();
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = tree.GetValueName(i);
        // A fresh motion for each table, moved into the store only once its whole table has
        // passed, so this path never stores a half-read one.
        CPartsMotion motion;
        if (!motion.Load(tree.Get()->GetTable(name.c_str()))) {
            WriteLogLine(EngineText(EEngineText::MotionLoadFailed) + name);
            return false;
        }
        store.Set(name, std::move(motion));
    }
    return true;
}

}  // namespace partsengine
