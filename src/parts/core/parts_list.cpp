/*
 * Keeps numbered components in blocks of fixed slots and writes or reads them all as one image. A
 * number picks the block, then the page, then the slot; asking for a missing component creates it,
 * counts it and makes it known to the message observer and the controller stack. The blocks change
 * the map's component count and system numbers directly, so they must not outlive the map.
 * ForEachComponent, RemoveComponents and Clear raise m_walks while they go over the blocks,
 * because a visit can make or release components; until it drops to 0, blocks may be added but
 * emptied ones stay.
 */
#include "parts/core/parts_list.h"

#include <algorithm>
#include <climits>
#include <set>
#include <unordered_map>
#include <utility>

#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/main_system.h"
#include "parts/core/controller_link.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_state_charge.h"
#include "vm/vm.h"

namespace partsengine {

namespace {

constexpr const char* kInvalidNumberUtf8[] = {"无効な组件编号【 %d 】です\n"};

const std::string& InvalidNumberText() {
    static const CGameTexts<1> text(kInvalidNumberUtf8);
    return text[0];
}

// A script error through the script machine's error box; nothing when no
// main system, machine or box is there.
void ReportScriptError(const std::string& text) {
    IVM* vm = mainsystem::QueryService<IVM>(kIID_IVM);
    auto* box = vm ? static_cast<IErrorMsgBox*>(vm->QueryInterface(kIID_IErrorMsgBox)) : nullptr;
    if (box) box->Show(text.c_str());
}

// True from 1000010000 up to and including 1001009999.
bool IsSystemNumber(int32_t number) {
    return number >= kFirstSystemNumber && int64_t(number) < int64_t(kFirstSystemNumber) + kSystemNumberCount;
}

}  // namespace

// ---- one block

CPartsList::CPartsList(int32_t firstNumber, CPartsListMap* owner, IEventObserver* messageObserver,
                       IGUIControllerStack* stack, SPartsContext* context, common::CIDManager* systemIds)
    : m_firstNumber(firstNumber),
      m_owner(owner),
      m_messageObserver(messageObserver),
      m_stack(stack),
      m_context(context),
      m_systemIds(systemIds) {}

// The releases still reach the owner's count and the system numbers, so both must be alive here.
CPartsList::~CPartsList() {
    ReleaseEvery();
    m_stack = nullptr;
}

// Does no range check, so callers test Contains or IsInUse first. In the block starting at 20000,
// number 20300 has index 300, which is page 1, slot 44.
std::shared_ptr<CGUIComponent>& CPartsList::MakeSlot(int32_t number) {
    const int32_t index = number - m_firstNumber;
    std::unique_ptr<SPage>& page = m_pages[size_t(index / kPageSize)];
    if (!page) page = std::make_unique<SPage>();
    return (*page)[size_t(index % kPageSize)];
}

std::shared_ptr<CGUIComponent> CPartsList::Get(int32_t number) {
    if (!Contains(number)) return nullptr;
    if (const std::shared_ptr<CGUIComponent>* slot = Slot(number); slot && *slot) return *slot;
    return CreateAt(number);
}

bool CPartsList::Ensure(int32_t number) { return Get(number) != nullptr; }

// Makes a new component even when the slot is taken, and the new one then replaces the old; Get is
// the way to keep an existing one.
std::shared_ptr<CGUIComponent> CPartsList::CreateAt(int32_t number) {
    if (!Contains(number)) return nullptr;
    MarkDrawnChanged();
    std::shared_ptr<CGUIComponent> component = CGUIComponent::Create(number, m_owner, m_context, nullptr);
    std::shared_ptr<CGUIComponent>& slot = MakeSlot(number);
    // A replaced component was counted already, so the totals grow only for an empty slot. Release
    // relies on the page total to know when the page can go.
    if (!slot) {
        ++m_owner->m_componentCount;
        ++m_pageCounts[size_t((number - m_firstNumber) / kPageSize)];
    }
    // Stored before the observer and the stack are told, so that a lookup by number made from
    // there finds this component.
    slot = component;
    MarkTreeShapeChanged();
    if (m_messageObserver) component->AddObserver(m_messageObserver);
    if (IsSystemNumber(number)) m_systemIds->ReserveID(number);
    if (m_stack) m_stack->MakeGUIComponent(component);
    return component;
}

bool CPartsList::Release(int32_t number) {
    if (!IsInUse(number)) return false;
    MarkDrawnChanged();
    std::shared_ptr<CGUIComponent>& slot = MakeSlot(number);
    // Kept alive here until the slot is empty and the number is free.
    const std::shared_ptr<CGUIComponent> component = slot;
    component->RemoveObserver(m_messageObserver);
    component->DetachFromTree();
    // The detach may have changed the slot's page: take the slot again.
    MakeSlot(number).reset();
    const size_t page = size_t((number - m_firstNumber) / kPageSize);
    // The slot has to be emptied first, since the page that holds it may be freed here.
    if (--m_pageCounts[page] == 0) m_pages[page].reset();
    MarkTreeShapeChanged();
    --m_owner->m_componentCount;
    // Given back last, so that a number handed out again finds its slot empty.
    if (IsSystemNumber(number)) m_systemIds->ReleaseID(number);
    return true;
}

// Visits empty slots too, so each visitor checks for a component itself. The page is not touched
// between visits, which lets a visit release the page's last component.
template <class Visit>
void CPartsList::ForEachSlotNumber(Visit visit) const {
    // Slots of pages made so far; the last block ends at the top of the int
    // range, before its last page does.
    for (int32_t page = 0; page < kPageCount; ++page) {
        if (!m_pages[size_t(page)]) continue;
        for (int32_t i = 0; i < kPageSize; ++i) {
            const int32_t index = page * kPageSize + i;
            const int64_t number = int64_t(m_firstNumber) + index;
            // The 40 pages have 10240 slots for 10000 numbers, so the last page ends after 16 of
            // them. In the block starting at 2147480000 the last valid index is 3647, and the sum
            // is made in 64 bits so that going past it cannot overflow.
            if (index >= kPartsListSize || number > INT32_MAX) return;
            visit(int32_t(number));
        }
    }
}

void CPartsList::ReleaseEvery() {
    ForEachSlotNumber([this](int32_t number) {
        // Asked anew for each number, since an earlier release may have changed later slots.
        if (IsInUse(number)) Release(number);
    });
}

void CPartsList::ReleaseEveryButRoots() {
    ForEachSlotNumber([this](int32_t number) {
        const std::shared_ptr<CGUIComponent> component = Find(number);
        if (component && !component->IsLayerRoot()) Release(number);
    });
}

void CPartsList::ReleaseListed(const std::vector<int32_t>& numbers) {
    for (const int32_t number : numbers)
        if (Contains(number)) Release(number);
}

void CPartsList::CollectUsedNumbers(std::vector<int32_t>& numbers) const {
    ForEachSlotNumber([&](int32_t number) {
        if (IsInUse(number)) numbers.push_back(number);
    });
}

void CPartsList::ForEach(const std::function<void(const std::shared_ptr<CGUIComponent>&)>& function) const {
    ForEachSlotNumber([&](int32_t number) {
        const std::shared_ptr<CGUIComponent> component = Find(number);
        if (component) function(component);
    });
}

int32_t CPartsList::GetPageCount() const {
    int32_t count = 0;
    for (const auto& page : m_pages) count += page ? 1 : 0;
    return count;
}

// ---- the map

CPartsListMap::CPartsListMap(IEventObserver* messageObserver, SPartsContext* context)
    : m_messageObserver(messageObserver), m_context(context) {}

// Clearing here, rather than leaving it to the members' destruction, lets the blocks release their
// components while the system numbers and the count still exist.
CPartsListMap::~CPartsListMap() {
    Clear();
    SetControllerStack(nullptr);
}

// Each set bit stands for one code: codes of 5 changes counters 0 and 2. A counter at 0 is not
// lowered further, as it would wrap to a huge value and read as heard.
void CPartsListMap::CountDescendantHearer(uint32_t codes, bool add) {
    for (size_t code = 0; code < m_descendantHearers.size(); ++code)
        if (codes & (uint32_t(1) << code)) {
            if (add)
                ++m_descendantHearers[code];
            else if (m_descendantHearers[code] > 0)
                --m_descendantHearers[code];
        }
}

// Blocks made later take the stack from m_stack, so both have to be set.
void CPartsListMap::SetControllerStack(IGUIControllerStack* stack) {
    m_stack = stack;
    for (const auto& list : m_order) list->SetStack(stack);
}

// Number 25000 gives index 2 and a block starting at 20000; block 0 serves 1 to 9999.
CPartsList* CPartsListMap::GetOrCreateList(int32_t number) {
    if (number < 1) return nullptr;
    const int32_t index = number / kPartsListSize;
    CPartsList* list = FindList(number);
    if (!list) {
        m_order.push_back(std::make_unique<CPartsList>(index * kPartsListSize, this, m_messageObserver, m_stack,
                                                       m_context, &m_systemIds));
        list = m_order.back().get();
        m_lists.emplace(index, list);
    }
    // FindList trusts the cached pair even when its list is null, so a newly made block has to be
    // entered here. Without this, block 0 would stay unfound while the cache still says that index
    // 0 has none.
    m_cachedIndex = index;
    m_cachedList = list;
    return list;
}

bool CPartsListMap::CheckNumber(int32_t number) const {
    if (number > 0) return true;
    ReportScriptError(common::Format(InvalidNumberText(), number));
    return false;
}

bool CPartsListMap::CreateComponent(int32_t number) {
    CPartsList* list = GetOrCreateList(number);
    return list && list->Ensure(number);
}

std::shared_ptr<CGUIComponent> CPartsListMap::GetOrCreateComponent(int32_t number) {
    CPartsList* list = GetOrCreateList(number);
    return list ? list->Get(number) : nullptr;
}

bool CPartsListMap::IsSystemLocked(int32_t number) const {
    const std::shared_ptr<CGUIComponent> component = FindComponent(number);
    return component && component->IsSystemLocked();
}

// The size is read again at each step, so blocks made during the walk are visited as well. The
// raised m_walks keeps blocks from being erased, which would shift the indices.
void CPartsListMap::ForEachComponent(
    const std::function<void(const std::shared_ptr<CGUIComponent>&)>& function) const {
    // By index: a call may make a block.
    ++m_walks;
    for (size_t i = 0; i < m_order.size(); ++i) m_order[i]->ForEach(function);
    --m_walks;
}

void CPartsListMap::RemoveComponents(const std::vector<int32_t>& numbers) {
    // A release can lead to further removals; the raised count keeps them from destroying the
    // block that is at work.
    ++m_walks;
    if (numbers.size() == 1) {
        if (CPartsList* list = FindList(numbers[0])) list->Release(numbers[0]);
    } else {
        // Each block picks its own numbers from the full list, so components go in block order,
        // and inside a block in list order.
        for (size_t i = 0; i < m_order.size(); ++i) m_order[i]->ReleaseListed(numbers);
    }
    --m_walks;
    // Skips the check for neighbours in the same block: 5, 17, 20001 checks block 0 once and block
    // 2 once. A block that comes up again later is merely checked twice.
    int64_t checked = -1;
    for (const int32_t number : numbers)
        if (std::exchange(checked, number / kPartsListSize) != number / kPartsListSize) DropBlockIfEmpty(number);
}

void CPartsListMap::DropBlockIfEmpty(int32_t number) {
    CPartsList* list = FindList(number);
    // An empty block kept because of a walk stays until a later removal names one of its numbers
    // or Clear runs.
    if (m_walks != 0 || !list || list->GetPageCount() != 0) return;
    m_lists.erase(number / kPartsListSize);
    if (m_cachedList == list) {
        // The cache stands for block 0 when it names no block.
        const auto first = m_lists.find(0);
        m_cachedIndex = 0;
        m_cachedList = first == m_lists.end() ? nullptr : first->second;
    }
    // Always found, because the table and m_order are filled and emptied together.
    const auto owned = std::find_if(m_order.begin(), m_order.end(), [list](const auto& block) {
        return block.get() == list;
    });
    // Out of the table before it goes, as in Clear.
    const std::unique_ptr<CPartsList> block = std::move(*owned);
    m_order.erase(owned);
}

// Leaves the alpha clippers as they are; Load reads those separately.
void CPartsListMap::Clear() {
    ++m_walks;
    for (size_t i = 0; i < m_order.size(); ++i) m_order[i]->ReleaseEveryButRoots();
    // Takes the roots left by the first pass, and whatever was created during it.
    for (size_t i = 0; i < m_order.size(); ++i) m_order[i]->ReleaseEvery();
    --m_walks;
    // Out of the table before they go: what their last components do on
    // the way out no longer finds them.
    std::vector<std::unique_ptr<CPartsList>> blocks = std::move(m_order);
    m_order.clear();
    m_lists.clear();
    m_cachedIndex = 0;
    m_cachedList = nullptr;
    blocks.clear();
    MarkTreeShapeChanged();
}

int32_t CPartsListMap::GetPageCount() const {
    int32_t count = 0;
    for (const auto& list : m_order) count += list->GetPageCount();
    return count;
}

// ---- the component set image

bool CPartsListMap::Save(fileimage::CFileImageMaker& maker, const SaveFilter& filter) const {
    // The image holds the clippers, a count, then one entry for each used number: a 0 alone when
    // left out, or a 1, the number and the component's data. The count includes those left out, so
    // three components with the second filtered give 3 and the flags 1, 0, 1.
    m_alphaClippers.Save(maker);
    std::vector<int32_t> numbers;
    for (const auto& list : m_order) list->CollectUsedNumbers(numbers);
    maker.WriteInt32(int32_t(numbers.size()));
    // The blocks and pages the reader will make for the numbers written.
    std::set<int64_t> blocks;
    std::set<int64_t> pages;
    for (const int32_t number : numbers) {
        const std::shared_ptr<CGUIComponent> component = FindComponent(number);
        if (!component || !filter(*component)) {
            maker.WriteInt32(0);
            continue;
        }
        const int64_t block = number / kPartsListSize;
        // Numbers the pages across all blocks: 20300 is in block 2, page 1, which gives 2 * 40 + 1
        // = 81. An insert succeeds only for the first component of a block or page, which is when
        // Load finds it missing and charges for it.
        const int64_t page = block * CPartsList::kPageCount + (number - block * kPartsListSize) / CPartsList::kPageSize;
        (void)ChargeState(ComponentSlotCharge(blocks.insert(block).second, pages.insert(page).second));
        maker.WriteInt32(1);
        maker.WriteInt32(number);
        if (!component->Save(maker)) return false;
    }
    return true;
}

bool CPartsListMap::SaveAll(fileimage::CFileImageMaker& maker) const {
    return Save(maker, [](const CGUIComponent&) { return true; });
}

bool CPartsListMap::SaveFiltered(fileimage::CFileImageMaker& maker) const {
    // PassesSaveFilter for every component, with the answer for each
    // ancestor remembered: a deep tree costs one walk, not one a component.
    std::unordered_map<const CGUIComponent*, bool> savableUpward;
    const auto savable = [&](const CGUIComponent& component) {
        std::vector<const CGUIComponent*> path;
        std::shared_ptr<CGUIComponent> hold;
        const CGUIComponent* node = &component;
        bool result = true;
        // Bounds the walk, since parent numbers may form a cycle; a walk that uses up its steps
        // counts as savable.
        for (size_t steps = m_componentCount + 1; node && steps > 0; --steps) {
            if (const auto known = savableUpward.find(node); known != savableUpward.end()) {
                result = known->second;
                break;
            }
            path.push_back(node);
            if (!std::as_const(*node).GetModel().Savable) {
                result = false;
                break;
            }
            // Owns the parent while node points at it.
            hold = node->FindParent();
            node = hold.get();
        }
        // One answer fits the whole path: whatever stopped the walk is an ancestor of, or the same
        // as, each node on it. If a grandparent is not savable, the parent is remembered as false
        // and its other children stop there.
        for (const CGUIComponent* c : path) savableUpward[c] = result;
        return result;
    };
    return Save(maker, [&](const CGUIComponent& c) {
        // Tested outside the remembered answers because it concerns only the part itself; its
        // children may still be saved.
        if (c.GetView() && c.GetViewType(1) == 29) return false;
        return savable(c);
    });
}

bool CPartsListMap::PassesSaveFilter(const CGUIComponent& component) const {
    // A 3D layer part shows another engine's scene, which the image cannot hold.
    if (component.GetView() && component.GetViewType(1) == 29) return false;
    if (!std::as_const(component).GetModel().Savable) return false;
    std::shared_ptr<CGUIComponent> parent = component.FindParent();
    // The step limit ends the walk if the parents form a cycle.
    for (size_t steps = m_componentCount + 1; parent && steps > 0; --steps) {
        if (!std::as_const(*parent).GetModel().Savable) return false;
        parent = parent->FindParent();
    }
    return true;
}

// The old components are gone even when the read fails. Entries are read in the order Save writes
// them, and work that needs the whole tree waits until the last one.
bool CPartsListMap::Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader) {
    Clear();
    std::vector<std::shared_ptr<CGUIComponent>> loaded;
    // Radio button boxes attach their members once every component read is
    // there: a member may come after its box.
    const auto attachGroups = [&loaded] {
        for (const std::shared_ptr<CGUIComponent>& component : loaded)
            if (component->GetViewType(1) == 9) component->RefreshRadioGroup();
    };
    // The components read before a failure stay, their parent numbers checked.
    const auto fail = [this, &attachGroups] {
        // Cycles are cut before the groups are attached, in the same order as after a full read.
        CutParentCycles();
        attachGroups();
        return false;
    };
    // Nothing has been loaded yet, so there is nothing to put in order.
    if (!m_alphaClippers.Load(reader)) return false;
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    // One entry at a time: the count is never trusted to size anything.
    for (int32_t i = 0; i < count; ++i) {
        int32_t keep = 0;
        if (!reader.ReadInt32(keep)) return fail();
        if (keep == 0) continue;
        int32_t number = 0;
        if (!reader.ReadInt32(number)) return fail();
        const CPartsList* list = FindList(number);
        // Has to come before the component is made, since afterwards the block and page would both
        // be found. A number below 1 has no block and fails at the creation below.
        if (!ChargeState(ComponentSlotCharge(!list, !list || !list->HasPage(number)))) return fail();
        std::shared_ptr<CGUIComponent> component = GetOrCreateComponent(number);
        // A component that fails here stays in its slot but is not in the loaded list, so its
        // group is not refreshed.
        if (!component || !component->Load(dataVersion, reader, false)) return fail();
        loaded.push_back(std::move(component));
    }
    CutParentCycles();
    attachGroups();
    return true;
}

void CPartsListMap::CutParentCycles() {
    // Holds a reference to every component, which keeps the raw pointers below valid.
    std::vector<std::shared_ptr<CGUIComponent>> all;
    all.reserve(m_componentCount);
    ForEachComponent([&](const std::shared_ptr<CGUIComponent>& c) { all.push_back(c); });
    // 1 on the walk being made, 2 walked: each component is walked once.
    std::unordered_map<const CGUIComponent*, uint8_t> state;
    state.reserve(all.size());
    std::vector<CGUIComponent*> path;
    for (const std::shared_ptr<CGUIComponent>& start : all) {
        path.clear();
        std::shared_ptr<CGUIComponent> current = start;
        while (current && state[current.get()] == 0) {
            state[current.get()] = 1;
            path.push_back(current.get());
            current = current->FindParent();
        }
        // Back on this walk: the last parent number followed closes a cycle.
        if (current && state[current.get()] == 1) path.back()->GetModel().ParentNumber = 0;
        // A later walk that reaches one of these stops without cutting, since everything above it
        // is already free of cycles.
        for (CGUIComponent* c : path) state[c] = 2;
    }
}

}  // namespace partsengine
