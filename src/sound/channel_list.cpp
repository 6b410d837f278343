/*
 * Hands out sound channels and takes them back. A start asks a set for a channel by name or image;
 * the set first applies its re-trigger guard, sweeps out idle channels, then reuses one or has the
 * list make one around a buffer from the bound factory. Sets hold plain pointers to channels the
 * list owns, so a set destroys its channels through the list and drops its own entry with them.
 * The list therefore has to be bound before the first start and must outlive its sets.
 */
#include "sound/channel_list.h"

#include <algorithm>
#include <atomic>

namespace murrin {

SSoundChannelState DescribeSoundChannel(CSoundChannel& channel, int32_t kind, int32_t number) {
    SSoundChannelState state;
    state.kind = kind;
    state.number = number;
    state.name = channel.GetName();
    state.group = channel.GetGroup();
    // A channel without a buffer is still described, with the record's defaults: not playing, and
    // zero volume, position and length.
    if (ISoundBuffer* buffer = channel.Buffer()) {
        state.playing = buffer->IsPlaying();
        state.volume = buffer->GetVolume();
        state.position = static_cast<int32_t>(buffer->GetPosition());
        state.length = static_cast<int32_t>(buffer->GetLength());
    }
    return state;
}

namespace {

std::atomic<uint64_t> g_numbersLookedAt{0};
std::atomic<uint64_t> g_channelsLookedAt{0};

}  // namespace

uint64_t SoundNumbersLookedAt() { return g_numbersLookedAt.load(std::memory_order_relaxed); }

uint64_t SoundChannelsLookedAt() { return g_channelsLookedAt.load(std::memory_order_relaxed); }

int32_t CSoundNumbers::LowestFree(int32_t from, int32_t to) const {
    // A range given backwards would otherwise wrap round every number.
    if (from >= to) return 0;
    g_numbersLookedAt.fetch_add(1, std::memory_order_relaxed);
    // The search knows nothing of the upper bound, and 64 bits let it answer past the last int32.
    // With 1, 2 and 3 taken, a range from 1 to 10 gives 4, while from 1 to 4 gives 0, since to
    // itself is outside the range.
    const int64_t free = m_taken.FirstFreeFrom(from);
    return free < to ? static_cast<int32_t>(free) : 0;
}

CSoundChannelList::~CSoundChannelList() {
    thread::CCriticalLock lock(m_lock);
    for (auto& channel : m_channels) {
        channel->StopFade();
        if (ISoundBuffer* buffer = channel->Buffer()) {
            buffer->Stop();
            buffer->ReleaseBuffer();
        }
    }
    // The places hold iterators into m_channels, so they go first; the factory is let go only
    // after the channels and their buffers.
    m_places.clear();
    m_channels.clear();
    m_factory.Reset();
}

bool CSoundChannelList::Bind(common::CInterfacePtr<ISoundBufferFactory> factory, ITimer* timer) {
    if (m_factory.IsValid()) return false;
    m_factory = std::move(factory);
    m_timer = timer;
    return true;
}

CSoundChannel* CSoundChannelList::CreateChannel(bool streaming) {
    ISoundBufferFactory* factory = m_factory.Get();
    if (!factory) return nullptr;
    common::CInterfacePtr<ISoundBuffer> buffer = factory->CreateBuffer(streaming);
    if (!buffer.IsValid()) return nullptr;
    auto channel = std::make_unique<CSoundChannel>(std::move(buffer), m_timer, streaming);
    channel->SetToldLines(&m_told);
    CSoundChannel* raw = channel.get();
    thread::CCriticalLock lock(m_lock);
    m_channels.push_back(std::move(channel));
    // Iterators of a std::list stay valid while other elements come and go, which is what lets
    // this map keep them.
    m_places.emplace(raw, std::prev(m_channels.end()));
    return raw;
}

bool CSoundChannelList::DestroyChannel(CSoundChannel* channel) {
    if (!channel) return false;
    thread::CCriticalLock lock(m_lock);
    const bool result = channel->StopAndRelease();
    g_channelsLookedAt.fetch_add(1, std::memory_order_relaxed);
    if (const auto place = m_places.find(channel); place != m_places.end()) {
        // Copied out because erasing the map entry invalidates place. Erasing the list element
        // then destroys the channel, so the caller's pointer is dead on return.
        const auto held = place->second;
        m_places.erase(place);
        m_channels.erase(held);
    }
    return result;
}

void CSoundChannelList::ForEach(const std::function<void(CSoundChannel&)>& function) {
    thread::CCriticalLock lock(m_lock);
    for (auto& channel : m_channels) function(*channel);
}

size_t CSoundChannelList::Count() {
    thread::CCriticalLock lock(m_lock);
    return m_channels.size();
}

template <class Map>
void CMultiChannelSet::ReleaseIdleIn(Map& map, CSoundChannel* kept) {
    for (auto it = map.begin(); it != map.end();) {
        CSoundChannel* channel = it->second;
        ISoundBuffer* buffer = channel->Buffer();
        // A channel that has lost its buffer counts as idle. The map entry still holds the
        // destroyed channel's pointer until the next line but one, and erasing by iterator never
        // follows it.
        if (channel != kept && !(buffer && buffer->IsPlaying())) {
            m_list->DestroyChannel(channel);
            it = map.erase(it);
        } else {
            ++it;
        }
    }
}

void CMultiChannelSet::ReleaseIdle(CSoundChannel* kept) {
    ReleaseIdleIn(m_byName, kept);
    ReleaseIdleIn(m_byImage, kept);
}

// Clears m_full first, so that a refusal by the guard or a failed creation is not told as a full
// set. The channel comes back without a sound started on it.
template <class Map>
CSoundChannel* CMultiChannelSet::Acquire(Map& map, const typename Map::key_type& key) {
    m_full = false;
    const auto [first, last] = map.equal_range(key);
    // An interval of zero or less turns the guard off, which also keeps the cast below from making
    // a negative one huge. With an interval of 200, a channel of the same key playing at position
    // 150 refuses the start; at 200 it no longer does.
    if (first != last && m_interval > 0) {
        for (auto it = first; it != last; ++it) {
            ISoundBuffer* buffer = it->second->Buffer();
            if (buffer && buffer->IsPlaying() && buffer->GetPosition() < static_cast<uint32_t>(m_interval)) {
                ReleaseIdle(nullptr);
                return nullptr;
            }
        }
    }
    // Without overlap the key's first channel is cut off and used again. It is passed as the kept
    // one because it may be idle, and the sweep would destroy it. Further channels of the key,
    // left from a time when overlap was on, play to their end.
    if (first != last && !m_overlap) {
        CSoundChannel* channel = first->second;
        ReleaseIdle(channel);
        if (ISoundBuffer* buffer = channel->Buffer()) buffer->Stop();
        return channel;
    }
    // Sweeping before counting means only playing channels fill the set: 64 entries of which one
    // has finished leave room for this start.
    ReleaseIdle(nullptr);
    if (Count() >= kMaxMultiChannels) {
        m_full = true;
        return nullptr;
    }
    CSoundChannel* channel = m_list->CreateChannel(false);
    if (!channel) return nullptr;
    map.emplace(key, channel);
    return channel;
}

uint64_t CMultiChannelSet::RoomBesides(const CSoundChannel* channel) const {
    uint64_t held = 0;
    for (const auto& entry : m_byName)
        if (entry.second != channel) held += entry.second->HeldBytes();
    for (const auto& entry : m_byImage)
        if (entry.second != channel) held += entry.second->HeldBytes();
    // Other sounds holding 48 MiB leave 16 MiB; at 64 MiB or more the answer is 0, where the
    // unsigned subtraction would wrap.
    return held < kMaxMultiChannelBytes ? kMaxMultiChannelBytes - held : 0;
}

// Five refusals in a row for a full set answer true once and then false; after TakeStart the next
// such refusal answers true again.
bool CMultiChannelSet::TakeFullRefusal() {
    if (!m_full || m_fullTold) return false;
    m_fullTold = true;
    return true;
}

CSoundChannel* CMultiChannelSet::AcquireByName(const std::string& name) { return Acquire(m_byName, name); }

CSoundChannel* CMultiChannelSet::AcquireByImage(const void* image) { return Acquire(m_byImage, image); }

void CMultiChannelSet::DestroyAll() {
    for (auto& entry : m_byName) m_list->DestroyChannel(entry.second);
    for (auto& entry : m_byImage) m_list->DestroyChannel(entry.second);
    m_byName.clear();
    m_byImage.clear();
}

bool CMultiChannelSet::IsAnyPlaying() {
    const auto playing = [](const auto& entry) {
        ISoundBuffer* buffer = entry.second->Buffer();
        return buffer && buffer->IsPlaying();
    };
    return std::any_of(m_byName.begin(), m_byName.end(), playing) ||
           std::any_of(m_byImage.begin(), m_byImage.end(), playing);
}

void CMultiChannelSet::RecordEvents(int32_t number, std::vector<SSoundChannelState>& out) {
    for (auto& entry : m_byName) out.push_back(DescribeSoundChannel(*entry.second, 0, number));
    for (auto& entry : m_byImage) out.push_back(DescribeSoundChannel(*entry.second, 0, number));
}

}  // namespace murrin
