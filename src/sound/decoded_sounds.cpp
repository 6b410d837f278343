/*
 * Keeps decoded PCM in memory and plays it back to later loads with an equal key. Serve looks the
 * key up and wraps the source: on a hit the wrapper reads from the kept bytes, on a miss it copies
 * what passes through Read and hands the copy to Keep at the end. Kept bytes are constant and
 * shared by reference count, so an entry can be dropped while a wrapper still reads it. The lock
 * covers the table only, while a wrapper's position and recording are its own and unguarded.
 */
#include "sound/decoded_sounds.h"

#include <algorithm>
#include <cstring>

namespace murrin {

namespace {

// A source that reads its PCM from a kept decoding, or keeps what it reads
// from the source it wraps. The wrapped source answers for the format and
// sizes either way, so a buffer is made and cut exactly as for a fresh
// decoding.
class CKeptPcmSource final : public common::SuicideRefCounter<ISoundData> {
public:
    CKeptPcmSource(ISoundData* source, std::shared_ptr<const std::vector<uint8_t>> kept,
                   std::shared_ptr<CDecodedSounds> keeper, SDecodedSoundKey key)
        : m_source(source, common::kAddRef),
          m_kept(std::move(kept)),
          m_keeper(std::move(keeper)),
          m_key(std::move(key)),
          m_believed(BelievedSize(*source)) {}

    bool Open(const char* fileName, uint32_t offset, uint32_t size) override {
        Forget();
        return m_source->Open(fileName, offset, size);
    }
    bool OpenMemory(const void* data, uint32_t bytes) override {
        Forget();
        return m_source->OpenMemory(data, bytes);
    }
    bool Close() override {
        Forget();
        return m_source->Close();
    }

    bool Read(void* destination, uint32_t bytes, uint32_t* delivered) override {
        if (m_kept) {
            // With 1000 bytes kept and the position at 900, a request for 200 delivers 100 and
            // succeeds; the next one delivers 0 and answers false, which is how the end shows.
            const size_t n = m_position < m_kept->size() ? std::min<size_t>(bytes, m_kept->size() - m_position) : 0;
            if (n) std::memcpy(destination, m_kept->data() + m_position, n);
            m_position += n;
            if (delivered) *delivered = static_cast<uint32_t>(n);
            return n > 0;
        }
        uint32_t got = 0;
        const bool read = m_source->Read(destination, bytes, &got);
        // Record copies this many bytes out of destination, so the count must not pass what the
        // caller provided, whatever the source reported.
        got = std::min(got, bytes);
        if (delivered) *delivered = got;
        if (m_keeper) Record(destination, got, read && got == bytes);
        return read;
    }

    bool Seek(uint32_t position) override {
        if (m_kept) {
            // Seeking exactly to the end is allowed, and the next read then delivers nothing.
            if (position > m_kept->size()) return false;
            m_position = position;
            return true;
        }
        // Only a decoding read front to back is the sound's.
        if (position != m_position) StopRecording();
        return m_source->Seek(position);
    }

    bool IsOpen() override { return m_source->IsOpen(); }
    bool GetFormat(IWaveFormat* format) override { return m_source->GetFormat(format); }
    int32_t GetPosition() override { return m_kept ? static_cast<int32_t>(m_position) : m_source->GetPosition(); }
    uint32_t GetSize() override { return m_source->GetSize(); }
    uint32_t GetHeldSize() override { return m_source->GetHeldSize(); }
    uint64_t GetDecoderBytes() override { return m_source->GetDecoderBytes(); }

private:
    void Record(const void* bytes, uint32_t count, bool more) {
        try {
            const auto* p = static_cast<const uint8_t*>(bytes);
            m_recorded.insert(m_recorded.end(), p, p + count);
        } catch (const std::bad_alloc&) {
            // Recording is a side job of the fill: when memory runs out the copy is dropped and
            // the read still succeeds for its caller.
            StopRecording();
            return;
        }
        m_position += count;
        // The fill reads to the believed size, or until the source ends short.
        if (more && m_position < m_believed) return;
        m_keeper->Keep(m_key, std::move(m_recorded));
        StopRecording();
    }

    void StopRecording() {
        m_keeper.reset();
        // Assigning a new vector gives the storage back, where clear would hold on to the capacity
        // for as long as the source lives.
        m_recorded = std::vector<uint8_t>();
    }

    // A source opened again is another sound.
    void Forget() {
        // With neither kept bytes nor a keeper left, the wrapper passes reads, seeks and positions
        // straight to its source, because m_key no longer describes what is opened.
        StopRecording();
        m_kept.reset();
    }

    common::CInterfacePtr<ISoundData> m_source;
    std::shared_ptr<const std::vector<uint8_t>> m_kept;
    std::shared_ptr<CDecodedSounds> m_keeper;  // null once nothing more is recorded
    SDecodedSoundKey m_key;
    uint32_t m_believed;
    // The read position in the kept bytes, or the count recorded so far; it is not updated once
    // recording has stopped.
    size_t m_position = 0;
    std::vector<uint8_t> m_recorded;
};

}  // namespace

common::CInterfacePtr<ISoundData> CDecodedSounds::Serve(ISoundData* source, const SDecodedSoundKey& key) {
    common::CInterfacePtr<ISoundData> served(source, common::kAddRef);
    if (!source) return served;
    std::shared_ptr<const std::vector<uint8_t>> kept;
    {
        std::lock_guard lock(m_lock);
        const auto it = std::find_if(m_kept.begin(), m_kept.end(), [&](const SKept& k) { return k.key == key; });
        if (it != m_kept.end()) {
            // Moves the hit to the front and leaves the others in order, so a hit on C in A, B, C
            // gives C, A, B. This keeps the least recently used entry at the back, where Keep
            // evicts.
            std::rotate(m_kept.begin(), it, it + 1);
            kept = m_kept.front().pcm;
        } else if (BelievedSize(*source) <= kKeptDecodedSoundBytes) {
            ++m_decodings;
        } else {
            // A sound believed to be over the bound goes back unwrapped, so no copy of it builds
            // up during the fill.
            return served;
        }
    }
    // The wrapper holds a reference to this table, so the table outlives a fill still recording
    // for it. shared_from_this needs the table itself to be owned by a shared_ptr.
    served.Attach(new CKeptPcmSource(source, kept, kept ? nullptr : shared_from_this(), key));
    return served;
}

void CDecodedSounds::Keep(const SDecodedSoundKey& key, std::vector<uint8_t> pcm) {
    if (pcm.empty()) return;
    auto held = std::make_shared<const std::vector<uint8_t>>(std::move(pcm));
    std::lock_guard lock(m_lock);
    // Two loads can miss the same key at once and both decode it. The later one replaces the
    // earlier here, its size taken off first, so a key has one entry and m_bytes stays the sum of
    // the entries.
    std::erase_if(m_kept, [&](const SKept& k) {
        const bool same = k.key == key;
        if (same) m_bytes -= k.pcm->size();
        return same;
    });
    // Entries go from the back until both bounds hold. With 60 MiB kept and 10 MiB coming,
    // dropping a last entry of 8 MiB leaves 52 and is enough; at 32 entries one goes even when the
    // bytes would fit.
    while (!m_kept.empty() && (m_kept.size() >= kKeptDecodedSounds || m_bytes + held->size() > kKeptDecodedBytes)) {
        m_bytes -= m_kept.back().pcm->size();
        m_kept.pop_back();
    }
    // Counted before the next line moves held away and leaves it null.
    m_bytes += held->size();
    m_kept.insert(m_kept.begin(), SKept{key, std::move(held)});
}

uint64_t CDecodedSounds::Decodings() const {
    std::lock_guard lock(m_lock);
    return m_decodings;
}

size_t CDecodedSounds::KeptCount() const {
    std::lock_guard lock(m_lock);
    return m_kept.size();
}

uint64_t CDecodedSounds::KeptBytes() const {
    std::lock_guard lock(m_lock);
    return m_bytes;
}

}  // namespace murrin
