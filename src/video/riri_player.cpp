#include "video/riri_player.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "cg/graph/graph.h"
#include "foundation/format.h"
#include "foundation/kept_for_file.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/usernotice.h"
#include "graphics/surface_factory.h"
#include "platform/text/codepage.h"

namespace riri {

namespace {

// The decode thread is woken by every clock move and every stop; the limit
// only bounds a wait that nothing would end.
constexpr uint32_t kRiriWakeWaitMs = 200;

}  // namespace

namespace {
constexpr size_t kRiriWakeSignal = 0;

// Movies their own bytes refused, kept for their file as it stands. A script
// sets a part's movie again at every frame while it is not playing (the way
// a loop restarts), and a refused movie was read again, up to its header's
// stated length, and its line written again at every frame: the log grew by
// about 200 bytes a frame for as long as the game ran. A refusal is told
// once, and the file is read again only once it changed.
constexpr size_t kRefusedMoviesKept = 32;

struct SRefusedMovies {
    thread::CCriticalSection lock;
    filesystem::CKeptForFile<bool> kept{kRefusedMoviesKept};
};

SRefusedMovies& RefusedMovies() {
    static SRefusedMovies refused;
    return refused;
}

bool IsRefusedMovie(const platform::fs::SFileStatus& version) {
    SRefusedMovies& refused = RefusedMovies();
    thread::CCriticalLock lock(refused.lock);
    return refused.kept.Find(version) != nullptr;
}

void KeepRefusedMovie(const platform::fs::SFileStatus& version) {
    SRefusedMovies& refused = RefusedMovies();
    thread::CCriticalLock lock(refused.lock);
    refused.kept.Keep(version, true);
}

// The players that started their decode thread and have not stopped it,
// among which a frame's wakes share their pixels.
std::atomic<int32_t> g_decodingPlayers{0};

}  // namespace

int32_t RiriDecodingPlayers() { return g_decodingPlayers.load(); }

CRiriPlayer::CRiriPlayer(IRiriSoundPlayer* sound) : m_sound(sound) {}

CRiriPlayer::~CRiriPlayer() { Close(); }

bool CRiriPlayer::Open(const std::string& path, int32_t channel, int32_t group) {
    Close();
    m_path = path;
    m_wakeCut.store(false);
    m_lateTold = false;
    platform::fs::SFileStatus version;
    const bool known = platform::fs::GetFileStatus(path, version) && !version.isDirectory;
    if (known && IsRefusedMovie(version)) return false;
    if (!m_decoder.Open(path)) {
        // Only what the bytes of the file as it stood refused: a file that
        // did not open, or changed while it was read, is asked again.
        if (known && m_decoder.File().IsOpen() && int64_t(m_decoder.File().GetSize()) == version.size)
            KeepRefusedMovie(version);
        return false;
    }
    if (HasSound()) {
        if (m_sound == nullptr) return false;
        const auto& image = m_decoder.SoundImage();
        if (!m_sound->LoadMemory(channel, image.data(), uint32_t(image.size()), group)) {
            // A sound its own bytes refuse refuses the movie as its file
            // stands, which a script may ask for again at every frame; a
            // channel that failed for another reason is asked again.
            if (known && m_sound->RefusesImage(image.data(), uint32_t(image.size())) &&
                int64_t(m_decoder.File().GetSize()) == version.size)
                KeepRefusedMovie(version);
            return false;
        }
        if (!m_sound->SetLoop(channel, 1)) return false;
        m_channel = channel;
        return true;
    }
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    if (mainSystem == nullptr) return false;
    m_timer = static_cast<ITimer*>(mainSystem->QueryInterface(kIID_ITimer));
    return true;
}

bool CRiriPlayer::StartDecodeThread() {
    {
        thread::CCriticalLock lock(m_queueLock);
        if (m_thread.IsRunning() && !m_decodeEnding) return true;
        m_decodeEnding = false;
    }
    // Start first joins a thread that is ending.
    if (!m_thread.Start(&CRiriPlayer::DecodeThreadEntry, this, m_wake)) return false;
    // Counted here and in StopDecodeThread, on the thread that plays, not by
    // the decode threads as they start and end: on the virtual clock every
    // wake then sees the same count on every run.
    if (!m_decoding) g_decodingPlayers.fetch_add(1);
    m_decoding = true;
    return true;
}

void CRiriPlayer::StopDecodeThread() {
    if (m_decoding) g_decodingPlayers.fetch_sub(1);
    m_decoding = false;
    m_quit.store(true);
    m_wake.Set(kRiriWakeSignal);
    m_thread.Join();
    m_quit.store(false);
}

void CRiriPlayer::Close() {
    if (HasSound() && m_sound != nullptr) m_sound->ReleaseChannel(m_channel);
    m_still.Reset();
    // The thread reads the file: it ends before the file closes.
    StopDecodeThread();
    m_decoder.File().Close();
    m_wake.Reset(kRiriWakeSignal);
    thread::CCriticalLock lock(m_queueLock);
    m_queue.clear();
}

bool CRiriPlayer::Play(int32_t start) {
    // An earlier thread may be waiting for work that never comes.
    StopDecodeThread();
    m_stopped.store(false);
    if (HasSound()) {
        if (m_sound == nullptr || !m_sound->Play(m_channel)) return false;
    } else {
        if (m_timer == nullptr) return false;
        m_timerBase = m_timer->GetTime();
    }
    SetPosition(start);
    return StartDecodeThread();
}

bool CRiriPlayer::SetPosition(int32_t time) {
    if (HasSound()) {
        if (m_sound == nullptr || !m_sound->Seek(m_channel, uint32_t(time))) return false;
    } else {
        if (m_timer == nullptr) return false;
        m_timerBase = m_timer->GetTime() - uint32_t(time);
    }
    Sync();
    return true;
}

int32_t CRiriPlayer::GetPosition() {
    if (m_stopped.load()) return m_stillPosition;
    if (HasSound()) {
        if (m_sound != nullptr && m_sound->IsPlaying(m_channel)) return m_sound->GetPosition(m_channel);
        return int32_t(m_decoder.Duration());
    }
    if (m_timer == nullptr) return 0;
    return int32_t(m_timer->GetTime() - m_timerBase);
}

bool CRiriPlayer::IsEnd() {
    if (HasSound()) return m_sound == nullptr || !m_sound->IsPlaying(m_channel);
    const int32_t p = GetPosition();
    return p >= 0 && uint32_t(p) >= m_decoder.Duration();
}

void CRiriPlayer::Sync() {
    const int32_t p = GetPosition();
    bool restart = false;
    {
        thread::CCriticalLock lock(m_queueLock);
        bool seek = true;
        if (!m_queue.empty() && m_queue.begin()->first <= p) {
            DropPastFrames(p);
            if (p <= m_queue.rbegin()->first) seek = false;
        }
        const uint32_t offset = m_decoder.Header().FindSeekOffset(uint32_t(p));
        if (seek && !m_queue.empty() && p < m_queue.begin()->first) {
            // Back before the queue. Where the seek would land (the first
            // index entry at or after p) is queued already when the queue
            // starts there: nothing to do. Otherwise nothing queued is due
            // for a long time, and a full queue would leave the thread no
            // slot to read the seek with: the queue goes (slots the decoder
            // still holds as references stay out of use until it lets them
            // go), and a thread that had read the whole file reads again.
            if (offset == 0 || int64_t{SeekLandingTime(uint32_t(p))} >= m_queue.begin()->first) {
                seek = false;
            } else {
                m_queue.clear();
                ++m_seekCount;
                restart = m_decoding && (m_decodeEnding || !m_thread.IsRunning());
            }
        }
        if (seek) m_decoder.RequestSeek(offset);
        // Pictures due that a wake, at its count, did not reach.
        if (!m_lateTold && m_wakeCut.load() && !m_queue.empty() && p > m_queue.rbegin()->first) {
            m_lateTold = true;
            WriteLogLine(common::Format(
                platform::text::Utf8ToCodePageLossy(
                    "動画【%s】の画像が 1 フレームに復号する上限（%d 枚）より速く来るため、遅れて表示します"),
                m_path.c_str(), m_wakeCount.load()));
        }
        m_wake.Set(kRiriWakeSignal);
    }
    if (restart) StartDecodeThread();
    // On the virtual clock what the wake asks for is decoded now, so that
    // the picture due is there on every run alike.
    if (platform::clock::IsVirtual()) platform::clock::Settle();
}

uint32_t CRiriPlayer::SeekLandingTime(uint32_t time) const {
    const auto& index = m_decoder.Header().seekIndex;
    if (index.empty()) return 0;
    auto it = index.lower_bound(time);
    if (it == index.end()) --it;
    return it->first;
}

void CRiriPlayer::DropPastFrames(int32_t position) {
    const auto next = m_queue.upper_bound(position);
    if (next == m_queue.begin()) return;
    // A reference picture not yet settled may still be followed by B
    // pictures shown before it: keep one more past frame for them.
    const ptrdiff_t keep = (next != m_queue.end() && !next->second->settled.load()) ? 2 : 1;
    const ptrdiff_t past = std::distance(m_queue.begin(), next);
    for (ptrdiff_t i = 0; i < past - keep; ++i) m_queue.erase(m_queue.begin());
}

namespace {

// The picture padded to whole macroblocks.
int64_t RiriPaddedPixels(int32_t width, int32_t height) {
    return int64_t((std::max(width, 0) + 15) & ~15) * ((std::max(height, 0) + 15) & ~15);
}

// A slot's planes: 16-bit luma and two 16-bit chroma planes of a quarter
// each, on the padded picture.
int64_t RiriSlotBytes(int32_t width, int32_t height) { return std::max<int64_t>(RiriPaddedPixels(width, height) * 3, 1); }

}  // namespace

int32_t RiriFrameSlotCount(int32_t width, int32_t height) {
    return int32_t(std::clamp<int64_t>(kRiriSlotBudget / RiriSlotBytes(width, height), 2, kRiriFrameSlots));
}

int64_t RiriFrameSlotBytes(int32_t width, int32_t height) {
    return RiriFrameSlotCount(width, height) * RiriSlotBytes(width, height);
}

int32_t RiriWakePictureCount(int32_t width, int32_t height, int32_t players) {
    const int64_t pixels = kRiriWakePixels / std::max(players, 1);
    const int64_t pictures = pixels / std::max<int64_t>(RiriPaddedPixels(width, height), 1);
    return int32_t(std::clamp<int64_t>(pictures, 1, RiriFrameSlotCount(width, height)));
}

int32_t RiriStopPictureCount(int32_t width, int32_t height) {
    const int64_t padded = RiriPaddedPixels(width, height);
    return int32_t(std::clamp<int64_t>(kRiriStopPixels / std::max<int64_t>(padded, 1), 1, kRiriStopPictures));
}

SFrameSlot* CRiriPlayer::FindFreeSlot() {
    SFrameSlot* found = nullptr;
    const int32_t slots = RiriFrameSlotCount(m_decoder.Width(), m_decoder.Height());
    {
        thread::CCriticalLock lock(m_queueLock);
        for (auto& slot : std::span(m_slots, size_t(slots))) {
            if (slot.reference.load()) continue;
            bool queued = false;
            for (const auto& entry : m_queue) {
                if (entry.second == &slot) {
                    queued = true;
                    break;
                }
            }
            if (!queued) {
                found = &slot;
                break;
            }
        }
    }
    if (found == nullptr) return nullptr;
    found->Resize(m_decoder.Width(), m_decoder.Height());
    found->settled.store(false);
    found->reference.store(false);
    return found;
}

unsigned CRiriPlayer::DecodeThreadEntry(void* self) {
    return unsigned(static_cast<CRiriPlayer*>(self)->DecodeThread());
}

bool CRiriPlayer::EndsDecoding() {
    thread::CCriticalLock lock(m_queueLock);
    if (!m_quit.load() && !m_stopped.load() && m_decoder.PendingSeek() != 0) return false;
    m_decodeEnding = true;
    return true;
}

int32_t CRiriPlayer::DecodeThread() {
    filesystem::CFile& file = m_decoder.File();
    int32_t result = 0;
    while (!m_quit.load() && !m_stopped.load() && file.IsOpen()) {
        // At the file's end the thread ends, unless a seek came for it.
        if (file.GetPosition() >= file.GetSize() && EndsDecoding()) return result;
        if (m_wake.WaitAny({kRiriWakeSignal}, kRiriWakeWaitMs) < 0) continue;
        // Until the queue is full or no slot is free, and no more pictures
        // than a wake's count: a picture whose time is queued already is
        // read and dropped, and a file of thousands of them, a few hundred
        // bytes each, would otherwise all be decoded at one wake; and a
        // picture of a few bytes may take its whole size's work, so the
        // count is one of pixels too.
        const int32_t slots = RiriFrameSlotCount(m_decoder.Width(), m_decoder.Height());
        const int32_t count = RiriWakePictureCount(m_decoder.Width(), m_decoder.Height(), g_decodingPlayers.load());
        m_wakeCount.store(count);
        int32_t reads = 0;
        for (; reads < count && !m_quit.load() && !m_stopped.load(); ++reads) {
            {
                thread::CCriticalLock lock(m_queueLock);
                if (int32_t(m_queue.size()) >= slots) break;
            }
            SFrameSlot* slot = FindFreeSlot();
            if (slot == nullptr) break;
            // The seek this read takes and the seek count it is queued by
            // are taken together: a seek that empties the queue after this
            // is left for the next read.
            uint32_t seeks = 0;
            uint32_t seek = 0;
            {
                thread::CCriticalLock lock(m_queueLock);
                seeks = m_seekCount;
                seek = m_decoder.TakeSeek();
            }
            uint32_t time = 0;
            if (!m_decoder.ReadPictureAfter(seek, *slot, time)) {
                result = -1;
                if (EndsDecoding()) return result;
                break;
            }
            thread::CCriticalLock lock(m_queueLock);
            // A seek that came while this picture was read leaves it out:
            // it belongs to the old place, and the next read takes the seek.
            if (seeks == m_seekCount) m_queue.emplace(int32_t(time), slot);
        }
        m_wakeCut.store(reads == count && count < slots);
    }
    EndsDecoding();
    return result;
}

void CRiriPlayer::StopAt(int32_t time) {
    m_stopped.store(true);
    m_stillPosition = time;
    StopDecodeThread();
    if (HasSound() && m_sound != nullptr) m_sound->Stop(m_channel);
    {
        thread::CCriticalLock lock(m_queueLock);
        m_queue.clear();
    }
    m_decoder.RequestSeek(m_decoder.Header().FindStillOffset(uint32_t(time)));
    m_still.Reset();
    SFrameSlot* last = nullptr;
    // A movie may hold any number of pictures after a key picture, each a
    // few hundred bytes: the stop decodes no more than a few frames' worth.
    const int32_t limit = RiriStopPictureCount(GetWidth(), GetHeight());
    int32_t decoded = 0;
    for (SFrameSlot* slot = FindFreeSlot(); slot != nullptr; slot = FindFreeSlot()) {
        if (decoded == limit) {
            WriteLogLine(common::Format(
                platform::text::Utf8ToCodePageLossy(
                    "動画【%s】の停止位置 %d ミリ秒までの画像が多すぎるため（上限 %d 枚）、%d 枚目で止めます"),
                m_path.c_str(), time, limit, limit));
            break;
        }
        uint32_t stamp = 0;
        if (!m_decoder.ReadPicture(*slot, stamp)) break;
        ++decoded;
        last = slot;
        if (int32_t(stamp) >= time) break;
    }
    if (last == nullptr) return;
    auto factory = surfacefactory::GetSurfaceFactory();
    if (!factory.IsValid()) return;
    m_still = common::CInterfacePtr<ISurface>(factory->CreatePixelSurface(GetWidth(), GetHeight(), 32));
    if (m_still.IsValid()) PackFrameToSurface(m_still.Get(), *last);
}

bool CRiriPlayer::UpdateSurface(ISurface* surface) {
    if (m_stopped.load()) {
        if (!m_still.IsValid()) StopAt(m_stillPosition);
        if (m_still.IsValid()) return CopyStillToSurface(surface, m_still.Get());
    }
    Sync();
    const SFrameSlot* due = nullptr;
    {
        thread::CCriticalLock lock(m_queueLock);
        if (!m_queue.empty() && GetPosition() >= m_queue.begin()->first) due = m_queue.begin()->second;
    }
    // Only this thread removes queue entries, so the slot stays put.
    if (due != nullptr) return PackFrameToSurface(surface, *due);
    return CopyStillToSurface(surface, m_still.Get());
}

bool CRiriPlayer::PackFrameToSurface(ISurface* surface, const SFrameSlot& slot) {
    if (surface == nullptr) return false;
    if (surface->GetWidth() < GetWidth() || surface->GetHeight() < GetHeight())
        return usernotice::Error(messages::Text(messages::Id::RiriSurfaceTooSmall));
    // The aligned picture is cut to the surface.
    slot.PackToSurface(surface->GetPixelAddress(0, 0), surface->GetPitch(), surface->GetWidth(),
                       surface->GetHeight());
    return true;
}

bool CRiriPlayer::CopyStillToSurface(ISurface* target, ISurface* still) {
    if (target == nullptr || still == nullptr) return false;
    if (target->GetWidth() < still->GetWidth() || target->GetHeight() < still->GetHeight())
        return usernotice::Error(messages::Text(messages::Id::RiriSurfaceTooSmall));
    auto graph = graph::GetGraph();
    if (!graph.IsValid()) return false;
    graph->CopyColor(target, 0, 0, still, 0, 0, still->GetWidth(), still->GetHeight());
    return true;
}

std::vector<int32_t> CRiriPlayer::QueuedTimes() {
    thread::CCriticalLock lock(m_queueLock);
    std::vector<int32_t> times;
    for (const auto& entry : m_queue) times.push_back(entry.first);
    return times;
}

}  // namespace riri
