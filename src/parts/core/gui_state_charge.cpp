#include "parts/core/gui_state_charge.h"

#include <algorithm>
#include <array>

#include "parts/core/view_factory.h"

namespace partsengine {

namespace {

CStateChargeScope* g_innermostCharge = nullptr;
CStateRecordRoom* g_innermostRecord = nullptr;

struct SViewKindCharge {
    // A component with a fresh view of the type, loaded from its smallest
    // record: the component, its view with the view's own parts and
    // sprites, and its share of the load's lists (measured with the
    // sanitizers' allocator, with room for the plain build's rounding).
    int64_t made;
    // That smallest record's size: bytes past it are charged per byte.
    int64_t recordBytes;
};

// By view type: button, check box, the scroll bars, text box, list box,
// combo box, multi-line text box, layout box, radio button box, message
// window, spin box, the slider bars, panel, form, form group, user
// component, parts view. A form holds scroll bars and grips of its own.
constexpr std::array<SViewKindCharge, kViewTypeCount> kViewKindCharges = {{
    {10112, 280},
    {17408, 286},
    {32576, 261},
    {32576, 261},
    {24832, 315},
    {57088, 284},
    {84352, 341},
    {90048, 344},
    {2176, 231},
    {2176, 211},
    {26496, 372},
    {47104, 333},
    {24640, 245},
    {24640, 245},
    {9600, 247},
    {173440, 272},
    {2176, 211},
    {2176, 212},
    {7488, 297},
}};

// A registry page holds 256 component slots; a block is its table of pages.
constexpr int64_t kRegistryPageCharge = 4160;
constexpr int64_t kRegistryBlockCharge = 512;
// A message in its queue, and each parameter (a kind and a string).
constexpr int64_t kMessageCharge = 64;
constexpr int64_t kMessageParameterCharge = 48;
// An activity's names and keys become map and set entries: an empty name
// and its number (five bytes) an entry of its name map and index.
constexpr int64_t kActivityChargePerByte = 96;
// The template is read and parsed once for each entry.
constexpr int64_t kActivityTemplateChargePerByte = 4;
// The rule's share of a template's stored bytes (256 MB for 1 MB), above
// the floor every smaller file may make; a template is read whole, its EX
// body at most 64 MiB, so at most four times the floor.
constexpr uint64_t kTemplateChargePerStoredByte = 256;
constexpr uint64_t kMostTemplateCharge = 4 * common::kLoadCostFloor;
// A number apart from its neighbours becomes a node of the run map.
constexpr int64_t kScriptNumbersChargePerByte = 16;

}  // namespace

CStateChargeScope::CStateChargeScope(int64_t limit, bool templateBuild)
    : m_budget(limit < 0 ? common::CLoadBudget::kUnlimited : uint64_t(limit)),
      m_outer(g_innermostCharge),
      m_templateBuild(templateBuild) {
    g_innermostCharge = this;
}

CStateChargeScope::~CStateChargeScope() { g_innermostCharge = m_outer; }

bool IsStateCharging() { return g_innermostCharge != nullptr; }

bool IsTemplateBuildCharging() { return g_innermostCharge != nullptr && g_innermostCharge->m_templateBuild; }

int64_t TemplateBuildLimit(int64_t storedBytes) {
    return int64_t(common::ProportionalLimit(uint64_t(std::max<int64_t>(storedBytes, 0)), kTemplateChargePerStoredByte,
                                             common::kLoadCostFloor, kMostTemplateCharge));
}

bool ChargeState(int64_t bytes) {
    CStateChargeScope* scope = g_innermostCharge;
    return !scope || scope->m_budget.Charge(uint64_t(std::max<int64_t>(bytes, 0)));
}

bool ChargeStateOnce(const std::string& key, int64_t bytes) {
    CStateChargeScope* scope = g_innermostCharge;
    if (!scope || scope->m_sharedKeys.count(key) != 0) return true;
    if (!scope->m_budget.Charge(uint64_t(std::max<int64_t>(bytes, 0)))) return false;
    scope->m_sharedKeys.insert(key);
    return true;
}

bool IsStateChargedOnce(const std::string& key) {
    const CStateChargeScope* scope = g_innermostCharge;
    return scope && scope->m_sharedKeys.count(key) != 0;
}

bool StateChargeRoom(int64_t bytes) {
    CStateChargeScope* scope = g_innermostCharge;
    return !scope || scope->m_budget.HasRoom(uint64_t(std::max<int64_t>(bytes, 0)));
}

int64_t StateChargeLeft() {
    const CStateChargeScope* scope = g_innermostCharge;
    if (!scope) return INT64_MAX;
    if (scope->m_budget.IsExceeded()) return 0;
    return int64_t(std::min<uint64_t>(scope->m_budget.GetRemaining(), INT64_MAX));
}

CStateRecordRoom::CStateRecordRoom(const fileimage::CFileImageAnalyser& reader, ChargeFor charge, int64_t argument)
    : m_start(reader.GetRemaining()), m_charge(charge), m_argument(argument), m_outer(g_innermostRecord) {
    g_innermostRecord = this;
}

CStateRecordRoom::~CStateRecordRoom() { g_innermostRecord = m_outer; }

class CStateCopyGuard final : public fileimage::ICopyGuard {
public:
    bool AllowCopy(size_t length, size_t remainingAfter) override {
        const CStateRecordRoom* record = g_innermostRecord;
        if (!record) return ChargeState(StateCopyCharge(int64_t(std::min<size_t>(length, INT64_MAX))));
        // Its bytes read so far, this string and its terminator included.
        const int64_t through = remainingAfter <= record->m_start ? int64_t(record->m_start - remainingAfter) : 0;
        return StateChargeRoom(record->m_charge(record->m_argument, through));
    }
};

fileimage::ICopyGuard* StateCopyGuard() {
    static CStateCopyGuard guard;
    return &guard;
}

int64_t StateCopyCharge(int64_t length) {
    return int64_t(common::StringHeapCost(uint64_t(std::max<int64_t>(length, 0))));
}

int64_t ComponentRecordCharge(int32_t viewType, int64_t recordBytes) {
    // A type past the table is refused by the reader before its view is made.
    const SViewKindCharge& kind = kViewKindCharges[size_t(std::clamp(viewType, 0, kViewTypeCount - 1))];
    return kind.made + kStateChargePerListByte * std::max<int64_t>(recordBytes - kind.recordBytes, 0);
}

int64_t LeastComponentRecordCharge(int64_t recordBytes) {
    int64_t least = INT64_MAX;
    for (int32_t type = 0; type < kViewTypeCount; ++type)
        least = std::min(least, ComponentRecordCharge(type, recordBytes));
    return least;
}

int64_t ComponentSlotCharge(bool newBlock, bool newPage) {
    return (newBlock ? kRegistryBlockCharge : 0) + (newPage ? kRegistryPageCharge : 0);
}

int64_t MessageRecordCharge(int64_t variables, int64_t recordBytes) {
    return kMessageCharge + kMessageParameterCharge * variables + recordBytes;
}

int64_t ActivityEntryCharge(int64_t recordBytes, int64_t templateBytes, int64_t madeCharge) {
    return kActivityChargePerByte * recordBytes + kActivityTemplateChargePerByte * templateBytes + madeCharge;
}

int64_t ScriptNumbersCharge(int64_t recordBytes) { return kScriptNumbersChargePerByte * recordBytes; }

}  // namespace partsengine
