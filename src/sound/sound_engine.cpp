/*
 * Plays sounds by channel number or through sets of channels, and ties their loudness to the group
 * volume settings. A named sound is located in the index, read, loaded into a channel, given its
 * group and loop range, and then its volume; what opening and decoding it found is remembered for
 * later loads. The engine builds the volume settings, the changer and the player in that order and
 * takes them down from the player backwards. Numbered channels, sets and remembered sounds each
 * have their own lock, and slow file work is done outside all three.
 */
#include "sound/sound_engine.h"

#include <algorithm>

#include "exdata/define_tree.h"
#include "exdata/main_ex_file.h"
#include "foundation/debug_info.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "platform/text/codepage.h"
#include "sound/sound_data.h"

namespace murrin {

namespace {

// Owned here: CreateSoundEngine fills it and DestroySoundEngine empties it before deleting the
// engine.
CMurrinSoundEngine* g_soundEngine = nullptr;

// Made at first use, so no start-up order between source files matters. Callers share this one
// list, and each snapshot overwrites it.
std::vector<SSoundChannelState>& SnapshotList() {
    static std::vector<SSoundChannelState> list;
    return list;
}

class CSoundEngineFinalizer final : public common::SuicideRefCounter<IInterface> {
public:
    explicit CSoundEngineFinalizer(CMurrinSoundEngine* engine) : m_engine(engine) {}
    ~CSoundEngineFinalizer() override {
        // Only the engine it was made for: a later Boot's engine is not its own.
        if (m_engine && m_engine == g_soundEngine) m_engine->Finalize();
    }

private:
    // Not owned, and compared with the current engine before it is used, since the engine may be
    // gone by then.
    CMurrinSoundEngine* m_engine;
};

// One line for each run of starts a full set refuses.
void TellFullSet(CMultiChannelSet& set, int32_t number, const std::string& shown) {
    if (!set.TakeFullRefusal()) return;
    WriteLogLine(common::Format(
        platform::text::Utf8ToCodePageLossy(
            "サウンド【%s】は複数チャンネル %d が同時に鳴らせる %zu 個のサウンドを鳴らしているため、鳴らしません（空くまで以後のサウンドも同じです）"),
        shown.c_str(), number, kMaxMultiChannels));
}

// After a load on a channel of the set: a start taken, or one refused for
// the room its sound would take, told once a run.
bool TellLoaded(CMultiChannelSet& set, CSoundChannel& channel, bool loaded, int32_t number, const std::string& shown) {
    if (loaded) {
        set.TakeStart();
        return true;
    }
    // A load that failed for another reason, such as a missing file, writes no line here and does
    // not count as a refusal for room.
    if (!channel.RefusedForRoom()) return false;
    set.RefuseForRoom();
    if (set.TakeFullRefusal())
        WriteLogLine(common::Format(
            platform::text::Utf8ToCodePageLossy(
                "サウンド【%s】は複数チャンネル %d で鳴っているサウンドと合わせて %llu バイトを超えるため、鳴らしません（空くまで以後のサウンドも同じです）"),
            shown.c_str(), number, static_cast<unsigned long long>(kMaxMultiChannelBytes)));
    return false;
}

}  // namespace

// ---- the player

CSoundPlayer::~CSoundPlayer() {
    {
        // Sets point at m_channels, so they are cleared while that list still exists; as a member
        // it is destroyed only after this body.
        thread::CCriticalLock lock(m_setLock);
        m_sets.clear();
    }
    {
        thread::CCriticalLock lock(m_numberedLock);
        m_numbered.clear();
    }
    m_index.Close();
}

// Succeeds once per player. The changer learns of the channel list only after the index is built
// and the output is bound, so a failed start leaves it without a pointer into this player.
bool CSoundPlayer::Init(common::CInterfacePtr<ISoundBufferFactory> factory, ITimer* timer,
                        const std::string& gameFolder, const std::string& codeName, bool debug) {
    if (m_initialized) return false;
    if (!m_index.Build(gameFolder, codeName, debug)) return false;
    if (!m_channels.Bind(std::move(factory), timer)) return false;
    if (m_changer) m_changer->BindChannelList(&m_channels);
    m_initialized = true;
    return true;
}

// Without a changer the channel's own volume is applied directly, as a fade that takes no time and
// does not stop the sound.
void CSoundPlayer::ApplyVolume(CSoundChannel& channel) {
    if (m_changer)
        m_changer->Apply(channel);
    else
        channel.FadeTo(channel.GetVolume(), 0, false, -1);
}

// Gets or makes the channel of that number. The streaming choice counts only when the channel is
// made; an existing one is returned as it is. The lock spans both lookup and creation, so two
// threads asking for a new number share one channel.
CSoundChannel* CSoundPlayer::GetChannel(int32_t number, bool streaming) {
    thread::CCriticalLock lock(m_numberedLock);
    if (const auto it = m_numbered.find(number); it != m_numbered.end()) return it->second;
    CSoundChannel* channel = m_channels.CreateChannel(streaming);
    if (channel) {
        m_numbered.emplace(number, channel);
        // Kept in step with the map: GetFreeChannelNumber asks only this record, never the map.
        m_numberedTaken.Take(number);
    }
    return channel;
}

CSoundChannel* CSoundPlayer::FindChannel(int32_t number) {
    thread::CCriticalLock lock(m_numberedLock);
    const auto it = m_numbered.find(number);
    return it == m_numbered.end() ? nullptr : it->second;
}

bool CSoundPlayer::ReleaseChannel(int32_t number) {
    CSoundChannel* channel = nullptr;
    {
        thread::CCriticalLock lock(m_numberedLock);
        const auto it = m_numbered.find(number);
        if (it == m_numbered.end()) return false;
        channel = it->second;
        // The number is forgotten under the lock before the channel is destroyed outside it, so no
        // lookup made after this can return the channel being destroyed.
        m_numbered.erase(it);
        m_numberedTaken.Give(number);
    }
    return m_channels.DestroyChannel(channel);
}

int32_t CSoundPlayer::GetFreeChannelNumber(int32_t from, int32_t to) {
    thread::CCriticalLock lock(m_numberedLock);
    return m_numberedTaken.LowestFree(from, to);
}

// Loads a named sound into a channel and sets its group, loop range and volume, without starting
// it. The room limits what the sound may take: PlayMulti passes what its set has left, while
// numbered channels use the default, which is the largest value and so no limit.
bool CSoundPlayer::Prepare(CSoundChannel* channel, const std::string& name, const std::string& filter, uint64_t room) {
    if (!channel) return false;
    const SSoundPlace place = m_index.Locate(name);
    SOggOpening opening;
    if (!place.key.empty()) {
        thread::CCriticalLock lock(m_keptLock);
        // Copied out rather than pointed to, because another thread may reorder or drop the
        // records once the lock is released.
        if (const SKeptSound* kept = FindKept(place)) opening = kept->opening;
    }
    const common::CInterfacePtr<IMemory> file = m_index.Find(name);
    if (!file.IsValid()) return false;
    // A loose file written again between its status and its read opens as
    // new and is not kept under a status it lost.
    const bool stands = !place.key.empty() && (!place.loose || file->GetSize() == place.version.size);
    // If the status said 1000 bytes and the read gave 1200, the remembered opening describes other
    // contents and must not guide this load.
    if (!stands) opening = SOggOpening{};
    // A sound held whole is decoded whole at every load: what it decoded to
    // through its chain is kept for its bytes and the chain's definition.
    SDecodedSoundSlot decoded;
    if (stands && !channel->IsStreaming()) {
        const auto size = static_cast<uint32_t>(file->GetSize());
        decoded.sounds = m_decoded;
        // The checksum ties the entry to the bytes actually read. With a filter, the definition
        // count is part of the key too, so a changed definition misses the old entry and the sound
        // is decoded again; without one the count stays 0.
        decoded.key = SDecodedSoundKey{place.key, size, SoundBytesCrc(file->GetBuffer(), size), filter,
                                       filter.empty() ? 0 : exfile::DefinitionChanges()};
    }
    const bool loaded =
        channel->LoadNamed(name, file.Get(), filter, room, &opening, decoded.sounds ? &decoded : nullptr);
    // Done before the check on the load, so an opening that was found is kept even when the load
    // itself failed, for example for lack of room.
    if (stands && opening.channels > 0) {
        thread::CCriticalLock lock(m_keptLock);
        KeepFor(place).opening = opening;
    }
    if (!loaded) return false;
    const int32_t group = m_index.GetGroup(name);
    // A sound with no group in the index falls to group 1 when streaming and to group 2 when held
    // whole.
    channel->SetGroup(group >= 0 ? group : (channel->IsStreaming() ? 1 : 2));
    const int32_t start = m_index.GetLoopStart(name);
    const int32_t end = m_index.GetLoopEnd(name);
    // A range is set only when both ends are known; a negative value in either means there is
    // none.
    if (start >= 0 && end >= 0)
        channel->Buffer()->SetLoopRange(static_cast<uint32_t>(start), static_cast<uint32_t>(end));
    // Comes after the group is set, so that the changer sees the channel in its new group.
    ApplyVolume(*channel);
    return true;
}

bool CSoundPlayer::PrepareByName(int32_t number, const std::string& name, const std::string& filter,
                                 bool streaming) {
    return Prepare(GetChannel(number, streaming), name, filter);
}

// Data in memory has no index entry, so the caller names the group, a negative one choosing the
// same fallback as in Prepare. No loop range is set, and the channel is made streaming if the
// number is new.
bool CSoundPlayer::LoadMemory(int32_t number, const void* data, uint32_t size, int32_t group) {
    CSoundChannel* channel = GetChannel(number, true);
    if (!channel || !channel->Load(data, size, std::string())) return false;
    channel->SetGroup(group >= 0 ? group : (channel->IsStreaming() ? 1 : 2));
    ApplyVolume(*channel);
    return true;
}

bool CSoundPlayer::Play(int32_t number) {
    CSoundChannel* channel = FindChannel(number);
    if (!channel) return false;
    // A running fade is left to go on; otherwise the current settings are applied before the sound
    // starts.
    if (!channel->IsFading()) ApplyVolume(*channel);
    return channel->Play();
}

// Declares locals and returns, so it has to be the whole body of a method. The call is evaluated
// only when there is a buffer; an unknown number or a channel with nothing loaded gives the
// fallback.
#define TOVAR_SOUND_BUFFER_CALL(number, call, fallback)     \
    CSoundChannel* channel = FindChannel(number);           \
    ISoundBuffer* buffer = channel ? channel->Buffer() : nullptr; \
    return buffer ? (call) : (fallback)

bool CSoundPlayer::Stop(int32_t number) { TOVAR_SOUND_BUFFER_CALL(number, buffer->Stop(), false); }
bool CSoundPlayer::IsPlaying(int32_t number) { TOVAR_SOUND_BUFFER_CALL(number, buffer->IsPlaying(), false); }
bool CSoundPlayer::Pause(int32_t number) { TOVAR_SOUND_BUFFER_CALL(number, buffer->Pause(), false); }
bool CSoundPlayer::Resume(int32_t number) { TOVAR_SOUND_BUFFER_CALL(number, buffer->Resume(), false); }
bool CSoundPlayer::IsPaused(int32_t number) { TOVAR_SOUND_BUFFER_CALL(number, buffer->IsPaused(), false); }
int32_t CSoundPlayer::GetLoopCount(int32_t number) { TOVAR_SOUND_BUFFER_CALL(number, buffer->GetLoopCount(), 0); }
bool CSoundPlayer::Seek(int32_t number, uint32_t ms) { TOVAR_SOUND_BUFFER_CALL(number, buffer->Seek(ms), false); }
int32_t CSoundPlayer::GetPosition(int32_t number) {
    TOVAR_SOUND_BUFFER_CALL(number, static_cast<int32_t>(buffer->GetPosition()), 0);
}
int32_t CSoundPlayer::GetLength(int32_t number) {
    TOVAR_SOUND_BUFFER_CALL(number, static_cast<int32_t>(buffer->GetLength()), 0);
}

#undef TOVAR_SOUND_BUFFER_CALL

int32_t CSoundPlayer::GetGroup(int32_t number) {
    CSoundChannel* channel = FindChannel(number);
    return channel ? channel->GetGroup() : 0;
}

bool CSoundPlayer::Fade(int32_t number, int32_t time, float volume, bool stopAtEnd, int32_t curve) {
    CSoundChannel* channel = FindChannel(number);
    if (!channel) return false;
    // The channel takes the final volume at once, and only the audible level moves over time. The
    // changer works out the fade's target from this stored volume, so it has to be set first.
    channel->SetVolume(volume);
    const float target = m_changer ? m_changer->EffectiveVolume(channel) : volume;
    return channel->FadeTo(target, time, stopAtEnd, curve);
}

bool CSoundPlayer::StopChannelFade(int32_t number) {
    CSoundChannel* channel = FindChannel(number);
    return channel && channel->StopFade();
}

bool CSoundPlayer::IsChannelFading(int32_t number) {
    CSoundChannel* channel = FindChannel(number);
    return channel && channel->IsFading();
}

// Sets are held by pointer and stay in the map until the player goes, so a reference remains good
// after the lock is released and while other sets are added. PlayMulti and PlayMemoryMulti rely on
// this.
CMultiChannelSet& CSoundPlayer::SetAt(int32_t set) {
    std::unique_ptr<CMultiChannelSet>& entry = m_sets[set];
    if (!entry) {
        entry = std::make_unique<CMultiChannelSet>(&m_channels);
        m_setsTaken.Take(set);
    }
    return *entry;
}

bool CSoundPlayer::ConfigureSet(int32_t set, int32_t interval, bool overlap) {
    thread::CCriticalLock lock(m_setLock);
    SetAt(set).Configure(interval, overlap);
    return true;
}

bool CSoundPlayer::SetExists(int32_t set) {
    thread::CCriticalLock lock(m_setLock);
    return m_sets.count(set) != 0;
}

// Works in three steps: pick a channel and measure the room under the lock, load without it, then
// record the outcome under it again. A sound being read or decoded thus does not hold up calls on
// other sets.
bool CSoundPlayer::PlayMulti(int32_t set, const std::string& name, const std::string& filter) {
    CSoundChannel* channel = nullptr;
    CMultiChannelSet* held = nullptr;
    uint64_t room = 0;
    {
        thread::CCriticalLock lock(m_setLock);
        held = &SetAt(set);
        channel = held->AcquireByName(name);
        if (!channel) {
            TellFullSet(*held, set, name);
            return false;
        }
        // Measured for this channel while the set is still locked, then handed to the load as its
        // limit.
        room = held->RoomBesides(channel);
    }
    const bool prepared = Prepare(channel, name, filter, room);
    {
        thread::CCriticalLock lock(m_setLock);
        if (!TellLoaded(*held, *channel, prepared, set, name)) return false;
    }
    return channel->Play();
}

// Follows the steps of PlayMulti, but picks the channel by the address of the data instead of a
// name and can start partway through.
bool CSoundPlayer::PlayMemoryMulti(int32_t set, const void* data, int32_t size, uint32_t startMs,
                                   const std::string& shown) {
    if (!data || size <= 0) return false;
    const std::string named = shown.empty() ? platform::text::Utf8ToCodePageLossy("（メモリ上のデータ）") : shown;
    CSoundChannel* channel = nullptr;
    CMultiChannelSet* held = nullptr;
    uint64_t room = 0;
    {
        thread::CCriticalLock lock(m_setLock);
        held = &SetAt(set);
        channel = held->AcquireByImage(data);
        if (!channel) {
            TellFullSet(*held, set, named);
            return false;
        }
        room = held->RoomBesides(channel);
    }
    const bool loaded = channel->Load(data, static_cast<uint32_t>(size), std::string(), shown, room);
    {
        thread::CCriticalLock lock(m_setLock);
        if (!TellLoaded(*held, *channel, loaded, set, named)) return false;
    }
    // The position belongs to the loaded sound, so it is set after the load and before playing.
    channel->Seek(startMs);
    ApplyVolume(*channel);
    return channel->Play();
}

bool CSoundPlayer::ClearMultiChannelSet(int32_t set) {
    thread::CCriticalLock lock(m_setLock);
    const auto it = m_sets.find(set);
    if (it == m_sets.end()) return false;
    // The set itself stays in the map with its number taken, so SetExists still says true and
    // GetFreeSetNumber does not offer the number.
    it->second->DestroyAll();
    return true;
}

bool CSoundPlayer::IsMultiChannelSetPlaying(int32_t set) {
    thread::CCriticalLock lock(m_setLock);
    const auto it = m_sets.find(set);
    return it != m_sets.end() && it->second->IsAnyPlaying();
}

int32_t CSoundPlayer::GetFreeSetNumber(int32_t from, int32_t to) {
    thread::CCriticalLock lock(m_setLock);
    return m_setsTaken.LowestFree(from, to);
}

// Returns the record moved to the front, which keeps the list in order of last use: with A, B, C
// kept, asking for C leaves C, A, B. The pointer holds only until the list next changes, so it
// must be used under the same lock.
CSoundPlayer::SKeptSound* CSoundPlayer::FindKept(const SSoundPlace& place) const {
    const auto kept =
        std::find_if(m_kept.begin(), m_kept.end(), [&](const SKeptSound& k) { return k.place.key == place.key; });
    if (kept == m_kept.end()) return nullptr;
    // The same sound in another version makes the record useless, so it is dropped here, leaving
    // at most one record for each key.
    if (!SameSoundVersion(kept->place, place)) {
        m_kept.erase(kept);
        return nullptr;
    }
    std::rotate(m_kept.begin(), kept, kept + 1);
    return &m_kept.front();
}

CSoundPlayer::SKeptSound& CSoundPlayer::KeepFor(const SSoundPlace& place) const {
    if (SKeptSound* kept = FindKept(place)) return *kept;
    // FindKept has already removed an outdated record of this sound, so the last entry is given up
    // only when the list is truly full at 32.
    if (m_kept.size() >= kKeptSounds) m_kept.pop_back();
    m_kept.insert(m_kept.begin(), SKeptSound{place});
    return m_kept.front();
}

// Gives the length in milliseconds, or 0 for a sound that is not found or cannot be opened. A 0
// from a file that was read but not understood is kept as well, so that file is not parsed at each
// ask.
int32_t CSoundPlayer::GetSoundLength(const std::string& name) const {
    const SSoundPlace place = m_index.Locate(name);
    if (place.key.empty()) return 0;
    {
        thread::CCriticalLock lock(m_keptLock);
        // Prepare may have made the record for its opening alone, with the length still at -1, so
        // finding a record is not enough.
        if (const SKeptSound* kept = FindKept(place); kept && kept->ms >= 0) return kept->ms;
    }
    const common::CInterfacePtr<IMemory> file = m_index.Find(name);
    if (!file.IsValid()) return 0;
    int32_t length = 0;
    common::CInterfacePtr<CWaveFormat> format(new CWaveFormat());
    const auto source =
        CreateSoundData(file->GetBuffer(), static_cast<uint32_t>(file->GetSize()), format.Get(), name);
    if (source.IsValid()) {
        const uint32_t size = BelievedSize(*source.Get());
        const uint32_t ms = BytesToMs(*format.Get(), size);
        // A sound shorter than a millisecond is rounded up so that it does not look empty: 100
        // bytes at 176400 bytes a second last about 0.57 ms and give 1.
        length = static_cast<int32_t>(ms != 0 ? ms : BytesToMsRoundUp(*format.Get(), size));
    }
    // A loose file written again between its status and its read is read
    // again at the next ask rather than kept under a status it lost.
    if (place.loose && file->GetSize() != place.version.size) return length;
    thread::CCriticalLock lock(m_keptLock);
    KeepFor(place).ms = length;
    return length;
}

void CSoundPlayer::RecordChannelEvents(std::vector<SSoundChannelState>& out) {
    thread::CCriticalLock lock(m_numberedLock);
    // Entries are appended in the map's order, which is not the order of the numbers.
    for (const auto& [number, channel] : m_numbered)
        if (channel) out.push_back(DescribeSoundChannel(*channel, 1, number));
}

void CSoundPlayer::RecordMultiChannelEvents(std::vector<SSoundChannelState>& out) {
    thread::CCriticalLock lock(m_setLock);
    for (const auto& [number, set] : m_sets) set->RecordEvents(number, out);
}

// ---- the engine

CMurrinSoundEngine::~CMurrinSoundEngine() { ReleaseResources(); }

// Collects the running services and passes them to InitWith. The debug mode service is optional
// and counts as off when absent; the others are required.
bool CMurrinSoundEngine::Init() {
    if (m_finalized || m_initializing) return false;
    if (m_initialized) return true;
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    auto* timer = mainsystem::QueryService<ITimer>(kIID_ITimer);
    const common::CInterfacePtr<IEXReaderList> exData = mainexfile::GetMainEXFile();
    auto* ini = mainsystem::QueryService<IVant0Ini>(kIID_IVant0Ini);
    auto* debugMode = mainsystem::QueryService<IDebugMode>(kIID_IDebugMode);
    if (!mainSystem || !timer || !exData.IsValid() || !ini) {
        m_initializing = true;
        return false;
    }
    const char* codeName = ini->GetCodeName();
    // The reader gets a reference of its own, since the local one is dropped on return.
    return InitWith(common::CInterfacePtr<IEXReader>(exData.Get(), common::kAddRef),
                    CreateDirectSoundFactory(mainSystem), timer, mainsystem::GetGameFolder(),
                    codeName ? codeName : "", debugMode && debugMode->IsDebugMode());
}

bool CMurrinSoundEngine::InitWith(common::CInterfacePtr<IEXReader> exData,
                                  common::CInterfacePtr<ISoundBufferFactory> factory, ITimer* timer,
                                  const std::string& gameFolder, const std::string& codeName, bool debug) {
    if (m_finalized) return false;
    if (m_initialized) return true;
    if (m_initializing) return false;
    m_initializing = true;
    if (!exData.IsValid()) {
        ReleaseResources();
        return false;
    }
    m_tree.SetReader(std::move(exData));
    // Defaults come from the tree, so its reader is set first; the user's file is then read over
    // them.
    m_volumes.ResetToDefaults(m_tree);
    m_volumeFileLoaded = m_volumes.LoadVolumeFile();
    // The settings hold so many groups: a table of more keeps those that fit
    // rather than none.
    const int32_t groups = m_tree.GetGroupCount();
    if (groups > kSoundGroupSlots)
        WriteLogString(common::Format(messages::Text(messages::Id::SoundGroupsPastSlots),
                                      mainexfile::MainEXFileName(codeName).c_str(), groups, kSoundGroupSlots));
    m_volumes.SetGroupCount(std::min(groups, kSoundGroupSlots));
    // Checked after the volume file is read, so releasing here writes the settings back, whereas
    // the failure above leaves the file alone.
    if (!factory.IsValid()) {
        ReleaseResources();
        return false;
    }
    m_factory = factory;
    // Takes both flags as they stand, including changes made before the engine was started.
    m_changer = std::make_unique<CVolumeChanger>(&m_tree, m_backgroundSound, m_windowActive);
    m_player = std::make_unique<CSoundPlayer>(m_changer.get());
    if (!m_player->Init(factory, timer, gameFolder, codeName, debug)) {
        ReleaseResources();
        return false;
    }
    // Hands the loaded settings to the changer group by group. It is registered for callbacks only
    // afterwards and hears of later changes that way.
    for (int32_t g = 0; g < m_volumes.GetGroupCount(); ++g) {
        m_changer->OnVolumeChanged(g, m_volumes.GetGroupVolume(g));
        m_changer->OnMuteChanged(g, m_volumes.GetGroupMute(g));
    }
    m_volumes.AddVolumeCallback(m_changer.get());
    m_initialized = true;
    m_initializing = false;
    return true;
}

// The player goes first because it holds a plain pointer to the changer, and its buffers point at
// a flag inside the device that the factory keeps alive. Clearing the file flag after saving means
// a second call, as from the destructor after Finalize, does not write again.
void CMurrinSoundEngine::ReleaseResources() {
    m_player.reset();
    m_changer.reset();
    m_factory.Reset();
    m_tree.ReleaseReader();
    m_volumes.ClearVolumeCallbacks();
    if (m_volumeFileLoaded) m_volumes.SaveVolumeFile();
    m_volumeFileLoaded = false;
    m_initialized = false;
}

void CMurrinSoundEngine::Finalize() {
    ReleaseResources();
    // From here on Init and InitWith refuse; playing again takes a new engine from
    // CreateSoundEngine.
    m_finalized = true;
}

// A number not used before gets a streaming channel here, but the count is set only if the channel
// has a buffer; otherwise the answer is false.
bool CMurrinSoundEngine::SetLoop(int32_t number, int32_t count) {
    if (!m_player) return false;
    CSoundChannel* channel = m_player->GetChannel(number, true);
    ISoundBuffer* buffer = channel ? channel->Buffer() : nullptr;
    return buffer && buffer->SetLoopCount(count);
}

void CMurrinSoundEngine::SetBackgroundSound(bool on) {
    ChangeVolumeFlag(m_backgroundSound, on, &CVolumeChanger::SetBackgroundSound);
}

void CMurrinSoundEngine::SetWindowActive(bool active) {
    ChangeVolumeFlag(m_windowActive, active, &CVolumeChanger::SetWindowActive);
}

// The flag is stored even with no changer, since InitWith hands it to the one it makes. The
// changer must hear the new value before the volumes are applied again, or they would be worked
// out from the old one.
void CMurrinSoundEngine::ChangeVolumeFlag(bool& flag, bool value, void (CVolumeChanger::*tell)(bool)) {
    if (value == flag) return;
    flag = value;
    if (m_changer) {
        (m_changer.get()->*tell)(value);
        m_changer->ReapplyAll();
    }
}

CMurrinSoundEngine* GetSoundEngine() { return g_soundEngine; }

// Replaces an existing engine. The new one has no player until Init or InitWith succeeds.
bool CreateSoundEngine() {
    DestroySoundEngine();
    g_soundEngine = new CMurrinSoundEngine();
    return true;
}

void DestroySoundEngine() {
    CMurrinSoundEngine* old = g_soundEngine;
    // Emptied before the delete, so lookups during the teardown find no engine, and a finalizer
    // released later sees a mismatch and does not touch the deleted object.
    g_soundEngine = nullptr;
    SnapshotList().clear();
    delete old;
}

// Bound to the engine of this moment, so it has to be made after CreateSoundEngine; made without
// an engine, it does nothing when released.
common::CInterfacePtr<IInterface> CreateSoundEngineFinalizer() {
    return common::CInterfacePtr<IInterface>(new CSoundEngineFinalizer(g_soundEngine));
}

bool ConfigureMultiChannelSet(int32_t set, int32_t interval, bool overlap) {
    CSoundPlayer* player = g_soundEngine ? g_soundEngine->Player() : nullptr;
    return player && player->ConfigureSet(set, interval, overlap);
}

void TakeSoundChannelSnapshot() {
    CSoundPlayer* player = g_soundEngine ? g_soundEngine->Player() : nullptr;
    // Without a player the previous snapshot is left as it was.
    if (!player) return;
    auto& list = SnapshotList();
    list.clear();
    player->RecordChannelEvents(list);
    player->RecordMultiChannelEvents(list);
}

// Refers to the shared list, whose contents change at the next snapshot or when the engine is
// destroyed; a caller that needs them longer has to copy them.
const std::vector<SSoundChannelState>& GetSoundChannelSnapshot() { return SnapshotList(); }

}  // namespace murrin
