// Archive entries that failed from their own bytes: a picture refused by
// its header, or decoded (a PNG to its last row, a progressive JPEG through
// every scan) and then failed; a flat read whole and then refused. A game
// asks for an entry whenever something names it, and a saved state's parts,
// a model's materials or a table's names over one entry may name one such
// entry thousands of times: each ask decoded it again (0.1 s for a 17 KB
// PNG, 0.6 s for a 200 KB JPEG). A failure is kept by name with the archive
// file the name read from (a later archive replacing the name is read), and
// by that file with the bytes' size and CRC (names over one entry fail at
// once), until Clear. A failure that hangs on more than that is kept only
// with what it hangs on in the "file" (a difference CG's base), or not at
// all (a refusal for an archive's room, which may be made). Names over one
// entry are as many as spellings a save may hold: only the latest are kept
// (an older one failing is read once more), the sizes and CRCs of the bytes
// being as few as the archives' entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/keyed_hash.h"
#include "foundation/kept_names.h"
#include "foundation/thread.h"

namespace qpkfactory {

class CFailedEntries {
public:
    static constexpr size_t kMostNames = 4096;
    static constexpr size_t kMostNameBytes = size_t(1) << 20;

    explicit CFailedEntries(size_t mostNames = kMostNames, size_t mostBytes = kMostNameBytes)
        : m_names(mostNames, mostBytes) {}

    // The identity of an entry's bytes in its archive file.
    static std::string BytesKey(const std::string& file, const uint8_t* bytes, size_t size);
    // The same from the bytes' size and CRC-32, for a caller that has them.
    static std::string BytesKey(const std::string& file, size_t size, uint32_t crc);

    // Whether the name failed while it read from that file.
    bool NameFailed(const std::string& name, const std::string& file);
    // Whether those bytes failed; the name is then remembered with them.
    bool BytesFailed(const std::string& name, const std::string& file, const std::string& bytesKey);
    void Remember(const std::string& name, const std::string& file, const std::string& bytesKey);
    void Clear();
    size_t Names();

private:
    void KeepName(const std::string& name, const std::string& file);

    thread::CCriticalSection m_lock;
    common::CKeptNames<std::string> m_names;
    common::NameSet m_bytes;
};

}  // namespace qpkfactory
