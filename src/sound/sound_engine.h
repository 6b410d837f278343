// The process-wide sound engine and its player: channels by number,
// multi-channel sets by set number, sounds by name, the volume settings of
// the groups and the channel snapshot the sound debugger reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/thread.h"
#include "sound/channel_list.h"
#include "sound/decoded_sounds.h"
#include "sound/sound_data_ogg.h"
#include "sound/sound_index.h"
#include "sound/volume_settings.h"

class IMainSystem;
class ITimer;

namespace murrin {

// How many sounds' lengths and openings a player keeps.
inline constexpr size_t kKeptSounds = 32;

class CSoundPlayer {
public:
    explicit CSoundPlayer(CVolumeChanger* changer) : m_changer(changer) {}
    ~CSoundPlayer();
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    // Builds the sound index from the game's folder (debug folders in debug
    // mode) and binds the output device.
    bool Init(common::CInterfacePtr<ISoundBufferFactory> factory, ITimer* timer, const std::string& gameFolder,
              const std::string& codeName, bool debug);

    CSoundIndex& Index() { return m_index; }
    CSoundChannelList& Channels() { return m_channels; }
    // What the sounds held whole decoded to, kept for their next loads.
    const CDecodedSounds& DecodedSounds() const { return *m_decoded; }

    // ---- numbered channels
    CSoundChannel* GetChannel(int32_t number, bool streaming);
    CSoundChannel* FindChannel(int32_t number);
    bool ReleaseChannel(int32_t number);
    bool ChannelExists(int32_t number) { return FindChannel(number) != nullptr; }
    int32_t GetFreeChannelNumber(int32_t from, int32_t to);
    bool PrepareByName(int32_t number, const std::string& name, const std::string& filter, bool streaming);
    bool LoadMemory(int32_t number, const void* data, uint32_t size, int32_t group);
    bool Play(int32_t number);
    bool Stop(int32_t number);
    bool IsPlaying(int32_t number);
    bool Pause(int32_t number);
    bool Resume(int32_t number);
    bool IsPaused(int32_t number);
    int32_t GetLoopCount(int32_t number);
    bool Seek(int32_t number, uint32_t ms);
    int32_t GetPosition(int32_t number);
    int32_t GetLength(int32_t number);
    int32_t GetGroup(int32_t number);
    bool Fade(int32_t number, int32_t time, float volume, bool stopAtEnd, int32_t curve);
    bool StopChannelFade(int32_t number);
    bool IsChannelFading(int32_t number);

    // ---- multi-channel sets
    bool ConfigureSet(int32_t set, int32_t interval, bool overlap);
    bool SetExists(int32_t set);
    bool PlayMulti(int32_t set, const std::string& name, const std::string& filter);
    // shown: what the log lines call the sound (empty: a sound in memory).
    bool PlayMemoryMulti(int32_t set, const void* data, int32_t size, uint32_t startMs,
                         const std::string& shown = std::string());
    bool ClearMultiChannelSet(int32_t set);
    bool IsMultiChannelSetPlaying(int32_t set);
    int32_t GetFreeSetNumber(int32_t from, int32_t to);

    // ---- sounds by name
    bool SoundExists(const std::string& name) const { return m_index.Exists(name); }
    int32_t GetSoundLength(const std::string& name) const;
    int32_t GetSoundGroup(const std::string& name) const { return m_index.GetGroup(name); }

    void RecordChannelEvents(std::vector<SSoundChannelState>& out);
    void RecordMultiChannelEvents(std::vector<SSoundChannelState>& out);

private:
    bool Prepare(CSoundChannel* channel, const std::string& name, const std::string& filter,
                 uint64_t room = UINT64_MAX);
    void ApplyVolume(CSoundChannel& channel);

    CSoundIndex m_index;
    // What the sounds last asked for gave, most recent first, each for its
    // sound as it stands: its length and what opening it found. An Ogg of
    // many small links opens by walking every link (half a second for a
    // megabyte), which a game asking a length, or preparing the sound,
    // each frame paid every frame.
    struct SKeptSound {
        SSoundPlace place;
        int32_t ms = -1;  // -1: not asked yet
        SOggOpening opening;
    };
    // The sound's record while it stands as kept; null otherwise (a record
    // of another version forgotten). Under m_keptLock.
    SKeptSound* FindKept(const SSoundPlace& place) const;
    // Its record, made in front, the oldest past kKeptSounds forgotten.
    SKeptSound& KeepFor(const SSoundPlace& place) const;
    // The set of that number, made (and its number taken) when absent.
    // Under m_setLock.
    CMultiChannelSet& SetAt(int32_t set);
    mutable thread::CCriticalSection m_keptLock;
    mutable std::vector<SKeptSound> m_kept;
    // Shared with the fills that keep what they decode, which may end after
    // the player.
    std::shared_ptr<CDecodedSounds> m_decoded = std::make_shared<CDecodedSounds>();
    CSoundChannelList m_channels;
    thread::CCriticalSection m_numberedLock;
    std::unordered_map<int32_t, CSoundChannel*> m_numbered;
    CSoundNumbers m_numberedTaken;
    thread::CCriticalSection m_setLock;
    std::unordered_map<int32_t, std::unique_ptr<CMultiChannelSet>> m_sets;
    CSoundNumbers m_setsTaken;
    CVolumeChanger* m_changer;
    bool m_initialized = false;
};

class CMurrinSoundEngine {
public:
    CMurrinSoundEngine() = default;
    virtual ~CMurrinSoundEngine();
    CMurrinSoundEngine(const CMurrinSoundEngine&) = delete;
    CMurrinSoundEngine& operator=(const CMurrinSoundEngine&) = delete;

    // Starts the engine on the running main system's services.
    bool Init();
    // The same with the services given (tests): the EX data, the output
    // device, the clock, the game's folder and code name, debug mode.
    bool InitWith(common::CInterfacePtr<IEXReader> exData, common::CInterfacePtr<ISoundBufferFactory> factory,
                  ITimer* timer, const std::string& gameFolder, const std::string& codeName, bool debug);
    virtual void Finalize();
    void ReleaseResources();

    bool IsInitialized() const { return m_initialized; }
    CSoundPlayer* Player() { return m_player.get(); }
    CVolumeChanger* VolumeChanger() { return m_changer.get(); }
    CSoundVolumeManager& VolumeSettings() { return m_volumes; }
    CGroupTree& GroupTree() { return m_tree; }

    bool SetLoop(int32_t number, int32_t count);
    bool GetBackgroundSound() const { return m_backgroundSound; }
    // Changes the flag and re-applies every channel's volume when it differs.
    void SetBackgroundSound(bool on);
    void SetWindowActive(bool active);

private:
    // Both flags feed the volume changer: a change re-applies every volume.
    void ChangeVolumeFlag(bool& flag, bool value, void (CVolumeChanger::*tell)(bool));

    bool m_initialized = false;
    bool m_finalized = false;
    bool m_initializing = false;
    bool m_backgroundSound = true;
    bool m_windowActive = true;
    // Volume.sav is written back only when it was read or did not exist, so
    // a start that failed before reading it keeps the user's file.
    bool m_volumeFileLoaded = false;
    CSoundVolumeManager m_volumes;
    CGroupTree m_tree;
    common::CInterfacePtr<ISoundBufferFactory> m_factory;
    std::unique_ptr<CVolumeChanger> m_changer;
    std::unique_ptr<CSoundPlayer> m_player;
};

// The engine of this Boot; null before the first and after the teardown.
CMurrinSoundEngine* GetSoundEngine();
bool CreateSoundEngine();
void DestroySoundEngine();
// Finalizes the engine when it is released: registered with the main
// system's callbacks by the start-up.
common::CInterfacePtr<IInterface> CreateSoundEngineFinalizer();

// Gets or makes the set of the process-wide player and gives it its
// re-trigger interval and overlap; false without a player.
bool ConfigureMultiChannelSet(int32_t set, int32_t interval, bool overlap);

void TakeSoundChannelSnapshot();
const std::vector<SSoundChannelState>& GetSoundChannelSnapshot();

}  // namespace murrin
