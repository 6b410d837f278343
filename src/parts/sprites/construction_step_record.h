// The byte form of one construction step inside a construction sprite's save
// data: the command code, then the fields the command's layout lists. The
// layout binds saves across builds; older data versions stored a few
// commands with fewer or wider fields, and those are still read.
#pragma once

#include <cstdint>
#include <span>

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

class CConstructionProcess;

// The fields of a step as they are stored, each in its own width.
enum class EStepRecordField : uint8_t {
    X, Y, X2, Y2, W, H,
    SX, SY, SW, SH,
    R1, G1, B1, A1,
    R2, G2, B2, A2,
    Blur, Text,
    // The text property: font type, size, colour, bold weight, edge colour,
    // edge weight.
    Font, Size, FR, FG, FB, Bold, ER, EG, EB, Edge,
    CharSpacing, LineSpacing,
    CG, Global,
    RX, RY, LineWidth, Round1, Round2, Angle, Arc1, Arc2,
    // A byte (an int32 below data version 39).
    Interpolation,
    // An int32 count, then the values.
    Points,
};

// The current layout of a code; empty outside 0..132.
std::span<const EStepRecordField> GetStepRecordLayout(int32_t code);

// Writes the code and the fields of its current layout.
void WriteConstructionStep(fileimage::CFileImageMaker& maker, const CConstructionProcess& step);
// The step becomes a default step and then takes what is read, in the layout
// of the data version. A code outside 0..132 gives the default step (which
// the executor passes over) with nothing more read. False at a read past the
// end, with the step partly read.
bool ReadConstructionStep(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, CConstructionProcess& step);

}  // namespace partsengine
