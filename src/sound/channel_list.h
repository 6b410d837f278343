// Who owns the engine's channels: the channel list creates and destroys
// every one; multi-channel sets pool channels for sounds that may sound
// several at a time, with a re-trigger guard and lazy release of finished
// channels. Snapshot records describe every channel to the sound debugger.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/id_manager.h"
#include "foundation/thread.h"
#include "sound/sound_channel.h"

class ITimer;

namespace murrin {

struct SSoundChannelState {
    int32_t kind = 0;    // 1 numbered channel, 0 channel of a multi-channel set
    int32_t number = 0;  // channel number or set number
    std::string name;
    int32_t group = 0;
    bool playing = false;
    float volume = 0.0f;
    int32_t position = 0;
    int32_t length = 0;
};

// The record of one channel under a kind and a key.
SSoundChannelState DescribeSoundChannel(CSoundChannel& channel, int32_t kind, int32_t number);

// The numbers of a player's sets or numbered channels, any int32. The
// lowest free one from a start is found from the run of taken numbers that
// holds it, where a scan from the start asked about each taken number: a
// script making a set or a channel at the lowest free number for each row
// of a list asked the square of them (65,536 sets took 8.6 s).
class CSoundNumbers {
public:
    void Take(int32_t number) { m_taken.ReserveID(number); }
    void Give(int32_t number) { m_taken.ReleaseID(number); }
    // The first number n with from <= n < to not taken; 0 when from is not
    // below to or every number is taken.
    int32_t LowestFree(int32_t from, int32_t to) const;

private:
    // Every int32 is at or above the first id, all ReserveID asks of a
    // number; the manager's own handing out is never used.
    common::CIDManager m_taken{std::numeric_limits<int32_t>::min(), 1};
};

// Free numbers looked for and channels looked up for their release, by
// every player and channel list of the process: each call looks at one, so
// tests can show that making and releasing n of them stays linear.
uint64_t SoundNumbersLookedAt();
uint64_t SoundChannelsLookedAt();

// The channels a multi-channel set holds at once. Every sound held whole
// plays on a thread of its own (asleep until its pass ends or it is told
// something), so a frame that starts hundreds (a flat's sound layers, each
// naming a sound of its own) starts as many threads and buffers; a set of a
// real game plays a few at once.
inline constexpr size_t kMaxMultiChannels = 64;
// And the bytes of the sounds they hold whole, together, each with the
// tables its decoder makes while it is filled: a sound of 16 MiB is about
// 13 KB of Ogg, so 64 of them from one flat made 1 GB, and an Ogg of 559
// bytes states 64 MiB of codebooks, so 64 starts of it made 3.2 GB at once.
inline constexpr uint64_t kMaxMultiChannelBytes = uint64_t{64} << 20;

class CSoundChannelList {
public:
    CSoundChannelList() = default;
    ~CSoundChannelList();
    CSoundChannelList(const CSoundChannelList&) = delete;
    CSoundChannelList& operator=(const CSoundChannelList&) = delete;

    // False when a factory is bound already.
    bool Bind(common::CInterfacePtr<ISoundBufferFactory> factory, ITimer* timer);
    bool HasFactory() const { return m_factory.IsValid(); }

    // Null without a factory or a buffer. The list owns the channel, whose
    // loads tell their lines once a name for all the list's channels.
    CSoundChannel* CreateChannel(bool streaming);
    // Stops, releases and destroys a channel of this list.
    bool DestroyChannel(CSoundChannel* channel);
    // Under the list lock, in list order. The function must not create or
    // destroy channels.
    void ForEach(const std::function<void(CSoundChannel&)>& function);
    size_t Count();

private:
    common::CInterfacePtr<ISoundBufferFactory> m_factory;
    ITimer* m_timer = nullptr;
    common::CToldLines m_told;
    thread::CCriticalSection m_lock;
    std::list<std::unique_ptr<CSoundChannel>> m_channels;
    // Where each channel stands in the list: a release searched the whole
    // list, so letting n channels go cost the square of them.
    std::unordered_map<const CSoundChannel*, std::list<std::unique_ptr<CSoundChannel>>::iterator> m_places;
};

class CMultiChannelSet {
public:
    explicit CMultiChannelSet(CSoundChannelList* list) : m_list(list) {}
    ~CMultiChannelSet() { DestroyAll(); }
    CMultiChannelSet(const CMultiChannelSet&) = delete;
    CMultiChannelSet& operator=(const CMultiChannelSet&) = delete;

    void Configure(int32_t interval, bool overlap) {
        m_interval = interval;
        m_overlap = overlap;
    }
    int32_t GetInterval() const { return m_interval; }
    bool GetOverlap() const { return m_overlap; }

    // The channel to load and start the sound on, or null when the start is
    // refused (or no channel can be made): by the re-trigger guard, or when
    // the set holds kMaxMultiChannels that still play.
    CSoundChannel* AcquireByName(const std::string& name);
    CSoundChannel* AcquireByImage(const void* image);
    // Destroys every channel that is not playing, except the kept one.
    void ReleaseIdle(CSoundChannel* kept);
    void DestroyAll();
    bool IsAnyPlaying();
    void RecordEvents(int32_t number, std::vector<SSoundChannelState>& out);
    size_t Count() const { return m_byName.size() + m_byImage.size(); }
    // What the set's sounds besides the channel's leave of
    // kMaxMultiChannelBytes.
    uint64_t RoomBesides(const CSoundChannel* channel) const;
    // A start refused for the room its sound would take.
    void RefuseForRoom() { m_full = true; }
    // A start the set took: the next refusal is told again.
    void TakeStart() { m_fullTold = false; }
    // Whether the last start was refused because the set was full, told once
    // for each run of such refusals (until the set takes a start again).
    bool TakeFullRefusal();

private:
    template <class Map>
    CSoundChannel* Acquire(Map& map, const typename Map::key_type& key);
    template <class Map>
    void ReleaseIdleIn(Map& map, CSoundChannel* kept);

    CSoundChannelList* m_list;
    int32_t m_interval = 0;
    bool m_overlap = true;
    bool m_full = false;  // the last start's refusal
    bool m_fullTold = false;
    std::multimap<std::string, CSoundChannel*> m_byName;
    std::multimap<const void*, CSoundChannel*> m_byImage;
};

}  // namespace murrin
