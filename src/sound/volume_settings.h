// The user's volume and mute setting of up to 64 volume groups, kept in
// Volume.sav, and the volume changer that turns them into the volume every
// channel sounds at.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/sound_group.h"

namespace murrin {

class CSoundChannel;
class CSoundChannelList;

inline constexpr int32_t kSoundGroupSlots = 64;
inline constexpr char kVolumeFileName[] = "Volume.sav";

class IChangeVolumeCallback {
public:
    virtual void OnVolumeChanged(int32_t group, int32_t value) = 0;
    virtual void OnMuteChanged(int32_t group, bool mute) = 0;
    virtual ~IChangeVolumeCallback() = default;
};

class IVolumeValancer {
public:
    virtual void SetGroupCount(int32_t count) = 0;
    virtual void SetGroupName(int32_t group, const char* text) = 0;
    virtual void SetGroupVolume(int32_t group, int32_t value) = 0;
    virtual void SetGroupMute(int32_t group, bool mute) = 0;
    virtual int32_t GetGroupCount() = 0;
    virtual const char* GetGroupName(int32_t group) = 0;
    virtual int32_t GetGroupVolume(int32_t group) = 0;
    virtual int32_t GetDefaultGroupVolume(int32_t group) = 0;
    virtual bool GetGroupMute(int32_t group) = 0;
    virtual void AddVolumeCallback(IChangeVolumeCallback* listener) = 0;
    virtual ~IVolumeValancer() = default;
};

class CSoundVolumeManager : public IVolumeValancer {
public:
    void SetGroupCount(int32_t count) override;
    void SetGroupName(int32_t group, const char* text) override;
    // Stores the value clamped to 0..100 and tells the listeners that value;
    // groups beyond the table are passed on as they are.
    void SetGroupVolume(int32_t group, int32_t value) override;
    void SetGroupMute(int32_t group, bool mute) override;
    int32_t GetGroupCount() override { return m_count; }
    const char* GetGroupName(int32_t group) override;
    int32_t GetGroupVolume(int32_t group) override;
    int32_t GetDefaultGroupVolume(int32_t group) override;
    bool GetGroupMute(int32_t group) override;
    void AddVolumeCallback(IChangeVolumeCallback* listener) override { m_listeners.push_back(listener); }
    void ClearVolumeCallbacks() { m_listeners.clear(); }

    void ResetToDefaults(IGroupTree& tree);
    // The settings from a Volume.sav image; false (with whatever was read
    // before the fault kept) for a broken one.
    bool ParseVolumeFile(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> BuildVolumeFile() const;
    // True when the file loaded or does not exist; the notice of a failure is
    // shown here.
    bool LoadVolumeFile();
    bool SaveVolumeFile() const;

private:
    struct SGroupSetting {
        int32_t volume = 100;
        int32_t defaultVolume = 100;
        bool mute = false;
        std::string name;
    };
    static bool InTable(int32_t group) { return group >= 0 && group < kSoundGroupSlots; }

    std::array<SGroupSetting, kSoundGroupSlots> m_groups{};
    int32_t m_count = 0;
    std::vector<IChangeVolumeCallback*> m_listeners;
};

class CVolumeChanger final : public IChangeVolumeCallback {
public:
    CVolumeChanger(IGroupTree* tree, bool backgroundSound, bool windowActive)
        : m_volumes(tree), m_tree(tree), m_backgroundSound(backgroundSound), m_windowActive(windowActive) {}

    void OnVolumeChanged(int32_t group, int32_t value) override;
    void OnMuteChanged(int32_t group, bool mute) override;

    void BindChannelList(CSoundChannelList* list) { m_list = list; }
    void SetBackgroundSound(bool on) { m_backgroundSound = on; }
    void SetWindowActive(bool on) { m_windowActive = on; }
    bool GetBackgroundSound() const { return m_backgroundSound; }
    bool GetWindowActive() const { return m_windowActive; }
    float GetGroupFactor(int32_t group) const { return m_volumes.GetFactor(group); }

    float EffectiveVolume(const CSoundChannel* channel) const;
    // Sets every channel's volume at once (a running fade stops). Must not be
    // called with the channel list's lock held.
    void ReapplyAll();
    void Apply(CSoundChannel& channel) const;

private:
    CGroupVolume m_volumes;
    IGroupTree* m_tree;
    CSoundChannelList* m_list = nullptr;
    bool m_backgroundSound;
    bool m_windowActive;
};

}  // namespace murrin
