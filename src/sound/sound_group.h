// Volume groups from the game's EX data: how many there are, their default
// volumes, which group hangs under which, the inner volume of each kind of
// sound, and the current factor of each group multiplied along its chain.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "exdata/ex_interfaces.h"
#include "foundation/interface.h"

namespace murrin {

class IGroupTree {
public:
    virtual int32_t GetGroupCount() = 0;
    virtual int32_t GetParentGroup(int32_t group) = 0;
    virtual float GetInnerVolume(int32_t kind) = 0;
    virtual float GetDefaultVolume(int32_t group) = 0;
    virtual float GetMovieInnerVolume() = 0;
    virtual ~IGroupTree() = default;
};

class CGroupTree final : public IGroupTree {
public:
    // The EX data the answers come from; empty: every answer is its default.
    void SetReader(common::CInterfacePtr<IEXReader> reader);
    void ReleaseReader() { m_reader.Reset(); }

    int32_t GetGroupCount() override;
    // 0 for groups up to 5; above, 5 for a group with a voice group number
    // and 3 for one without.
    int32_t GetParentGroup(int32_t group) override;
    float GetInnerVolume(int32_t kind) override;
    float GetDefaultVolume(int32_t group) override;
    float GetMovieInnerVolume() override;

private:
    common::CInterfacePtr<IEXReader> m_reader;
};

class CGroupVolume {
public:
    explicit CGroupVolume(IGroupTree* tree) : m_tree(tree) {}

    void SetVolume(int32_t group, float volume) { m_entries[group].volume = volume; }
    void SetMute(int32_t group, bool mute) { m_entries[group].mute = mute; }
    // The root group's factor times every factor from the group up its chain.
    float GetFactor(int32_t group) const;

private:
    struct SEntry {
        bool mute = false;
        float volume = 1.0f;
    };
    float FactorOf(int32_t group) const;

    std::unordered_map<int32_t, SEntry> m_entries;
    IGroupTree* m_tree;
};

}  // namespace murrin
