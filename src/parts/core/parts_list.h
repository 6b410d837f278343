// The registry of a scene's numbered components: blocks of 10000 numbers
// (block = number / 10000), each block a CPartsList of fixed slots, found
// through a table of blocks with a one-entry cache of the last block used;
// beside it the alpha clipper table and the allocator of system numbers,
// and the component set image that saves and loads them all.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/id_manager.h"
#include "parts/core/alpha_clipper_manager.h"

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

class CGUIComponent;
class CPartsListMap;
class IEventObserver;
class IGUIControllerStack;
struct SPartsContext;

inline constexpr int32_t kPartsListSize = 10000;
// The system numbers: layer roots, activities and the library's requests.
inline constexpr int32_t kFirstSystemNumber = 1000010000;
inline constexpr int32_t kSystemNumberCount = 1000000;

// One block: the components of 10000 consecutive numbers. Slots are made in
// pages on first use, and a page goes with its last component, so that a
// block costs memory for the components it holds, not for the numbers it
// could hold or once held: a game making and deleting a part at a new number
// each time kept a page of 4 KB for every 256 numbers it had ever used.
class CPartsList {
public:
    static constexpr int32_t kPageSize = 256;
    static constexpr int32_t kPageCount = (kPartsListSize + kPageSize - 1) / kPageSize;

    CPartsList(int32_t firstNumber, CPartsListMap* owner, IEventObserver* messageObserver,
               IGUIControllerStack* stack, SPartsContext* context, common::CIDManager* systemIds);
    // Releases every component.
    virtual ~CPartsList();
    CPartsList(const CPartsList&) = delete;
    CPartsList& operator=(const CPartsList&) = delete;

    int32_t GetFirstNumber() const { return m_firstNumber; }
    int32_t GetCount() const { return kPartsListSize; }
    bool Contains(int32_t number) const {
        return number >= m_firstNumber && int64_t(number) < int64_t(m_firstNumber) + kPartsListSize;
    }
    // Inside the block and holding a component.
    bool IsInUse(int32_t number) const { return Slot(number) != nullptr && *Slot(number) != nullptr; }

    // The component, made when its slot is empty; empty outside the block.
    std::shared_ptr<CGUIComponent> Get(int32_t number);
    // Never creates.
    std::shared_ptr<CGUIComponent> Find(int32_t number) const {
        const std::shared_ptr<CGUIComponent>* slot = Slot(number);
        return slot ? *slot : nullptr;
    }
    // Without a reference: for walks whose visits release nothing.
    CGUIComponent* Peek(int32_t number) const {
        const std::shared_ptr<CGUIComponent>* slot = Slot(number);
        return slot ? slot->get() : nullptr;
    }
    // False outside the block; true once the component exists.
    bool Ensure(int32_t number);
    std::shared_ptr<CGUIComponent> CreateAt(int32_t number);
    // The message list's observation ends, the component leaves the tree
    // (its children go to its layer root), the slot empties and the number
    // goes back. False outside the block or for an empty slot.
    bool Release(int32_t number);
    void ReleaseEvery();
    // All but the layer and auxiliary roots (the components with a controller).
    void ReleaseEveryButRoots();
    void ReleaseListed(const std::vector<int32_t>& numbers);
    void CollectUsedNumbers(std::vector<int32_t>& numbers) const;
    // With a reference held for each call.
    void ForEach(const std::function<void(const std::shared_ptr<CGUIComponent>&)>& function) const;

    void SetStack(IGUIControllerStack* stack) { m_stack = stack; }
    // The pages of slots that hold a component (a page empties as its last
    // one is released).
    int32_t GetPageCount() const;
    // Inside the block, in a page already made.
    bool HasPage(int32_t number) const {
        return Contains(number) && m_pages[size_t((number - m_firstNumber) / kPageSize)] != nullptr;
    }

private:
    using SPage = std::array<std::shared_ptr<CGUIComponent>, kPageSize>;

    // Null outside the block or in a page not made yet.
    const std::shared_ptr<CGUIComponent>* Slot(int32_t number) const {
        if (!Contains(number)) return nullptr;
        const int32_t index = number - m_firstNumber;
        const SPage* page = m_pages[size_t(index / kPageSize)].get();
        return page ? &(*page)[size_t(index % kPageSize)] : nullptr;
    }
    std::shared_ptr<CGUIComponent>& MakeSlot(int32_t number);
    // Each number of the block whose slot's page is made, ascending.
    template <class Visit>
    void ForEachSlotNumber(Visit visit) const;

    int32_t m_firstNumber;
    std::array<std::unique_ptr<SPage>, kPageCount> m_pages;
    // The components each page holds.
    std::array<uint16_t, kPageCount> m_pageCounts{};
    CPartsListMap* m_owner;
    IEventObserver* m_messageObserver;
    IGUIControllerStack* m_stack;
    SPartsContext* m_context;
    common::CIDManager* m_systemIds;
};

class CPartsListMap {
public:
    // The scene's message list observes every component the blocks make;
    // the context is handed to each.
    CPartsListMap(IEventObserver* messageObserver, SPartsContext* context);
    virtual ~CPartsListMap();
    CPartsListMap(const CPartsListMap&) = delete;
    CPartsListMap& operator=(const CPartsListMap&) = delete;

    // The owner; none while it loads a saved state, so that the components
    // made meanwhile are not reported to it.
    void SetControllerStack(IGUIControllerStack* stack);
    IGUIControllerStack* GetControllerStack() const { return m_stack; }

    // None below 1; the block is made when missing. The cache follows.
    CPartsList* GetOrCreateList(int32_t number);
    // None below 1; never creates and leaves the cache as it is.
    CPartsList* FindList(int32_t number) const {
        if (number <= 0) return nullptr;
        const int32_t index = number / kPartsListSize;
        if (index == m_cachedIndex) return m_cachedList;
        const auto at = m_lists.find(index);
        return at == m_lists.end() ? nullptr : at->second;
    }
    // True above 0; otherwise reports the number as a script error.
    bool CheckNumber(int32_t number) const;
    bool CreateComponent(int32_t number);
    std::shared_ptr<CGUIComponent> GetOrCreateComponent(int32_t number);
    std::shared_ptr<CGUIComponent> FindComponent(int32_t number) const {
        const CPartsList* list = FindList(number);
        return list ? list->Find(number) : nullptr;
    }
    CGUIComponent* PeekComponent(int32_t number) const {
        const CPartsList* list = FindList(number);
        return list ? list->Peek(number) : nullptr;
    }
    bool IsInUse(int32_t number) const {
        const CPartsList* list = FindList(number);
        return list && list->IsInUse(number);
    }
    bool IsSystemLocked(int32_t number) const;
    // Blocks in the order they were made, slots ascending.
    void ForEachComponent(const std::function<void(const std::shared_ptr<CGUIComponent>&)>& function) const;
    // A block the removal leaves without components goes with it, unless a
    // walk over the blocks is under way: blocks made for numbers used once
    // each were kept for good, and every removal walked them all.
    void RemoveComponents(const std::vector<int32_t>& numbers);
    // Everything but the layer roots first, so that the children still find
    // their layer root; then the roots; then the blocks.
    void Clear();

    using SaveFilter = std::function<bool(const CGUIComponent&)>;
    bool Save(fileimage::CFileImageMaker& maker, const SaveFilter& filter) const;
    bool SaveAll(fileimage::CFileImageMaker& maker) const;
    bool SaveFiltered(fileimage::CFileImageMaker& maker) const;
    bool PassesSaveFilter(const CGUIComponent& component) const;
    // Replaces the components and the clipper table. Parent numbers that
    // would close a cycle are cleared once every component is read.
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader);

    CAlphaClipperManager& GetAlphaClipperManager() { return m_alphaClippers; }
    const CAlphaClipperManager& GetAlphaClipperManager() const { return m_alphaClippers; }
    common::CIDManager& GetSystemIds() { return m_systemIds; }
    // The components the blocks hold now.
    size_t GetComponentCount() const { return m_componentCount; }
    // The views of the components that hear their descendants' events,
    // counted for each code they hear (see CGUIView::GetHeardDescendantEvents).
    void CountDescendantHearer(uint32_t codes, bool add);
    // Whether a view of the map hears the code; true for a code past the bits.
    bool HearsFromDescendants(int32_t code) const {
        return code < 0 || size_t(code) >= m_descendantHearers.size() || m_descendantHearers[size_t(code)] != 0;
    }
    size_t GetListCount() const { return m_order.size(); }
    int32_t GetPageCount() const;

private:
    friend class CPartsList;
    // Clears the parent number of every component whose upward walk comes
    // back to itself.
    void CutParentCycles();
    // The block of the number goes when it holds no component and nothing
    // walks the blocks.
    void DropBlockIfEmpty(int32_t number);

    IEventObserver* m_messageObserver;
    IGUIControllerStack* m_stack = nullptr;
    SPartsContext* m_context;
    CAlphaClipperManager m_alphaClippers;
    // Before the blocks: their components count off as they go.
    std::array<size_t, 32> m_descendantHearers{};
    std::unordered_map<int32_t, CPartsList*> m_lists;
    // Owns the blocks, in the order they were made.
    std::vector<std::unique_ptr<CPartsList>> m_order;
    // Walks over m_order under way (a visit may remove components).
    mutable int32_t m_walks = 0;
    int32_t m_cachedIndex = 0;
    CPartsList* m_cachedList = nullptr;
    common::CIDManager m_systemIds{kFirstSystemNumber, kSystemNumberCount};
    size_t m_componentCount = 0;
};

}  // namespace partsengine
