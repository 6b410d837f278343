// Writes the seed corpus of the HTTP response fuzz target: bodies a game's
// server sends, text in either encoding, text coded as letters, and records
// of strings and numbers, each with the reads that take it apart.
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/sjis.h"
#include "fuzz_support.h"
#include "shell/libraries/os/http_downloader_library.h"

namespace {

// Reads: 0 a byte, 1 an int, 2 a float, 3 a string, 4 the rest as text.
bool WriteResponseSeed(const char* folder, const char* name, const std::string& reads, const std::string& body) {
    return fuzzsupport::WriteSeed(folder, name, fuzzsupport::JoinMembers({reads, body}));
}

void PutWord(std::string& body, uint32_t word) {
    for (int i = 0; i < 4; ++i) body += static_cast<char>((word >> (8 * i)) & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const char* folder = argv[1];
    std::string sjis;
    if (!ConvertUTF8ToSJIS(sjis, "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86 score=120")) return 1;
    std::string records = std::string("player\0", 7);
    PutWord(records, 120);
    float real = 1.5f;
    uint32_t bits = 0;
    std::memcpy(&bits, &real, sizeof bits);
    PutWord(records, bits);
    records += '\x07';
    records += std::string("next\0rest", 9);
    // A ranking of 2,000 names and scores, read record by record, its last
    // half as text.
    std::string ranking, rankingReads;
    for (uint32_t i = 0; i < 2000; ++i) {
        ranking += "player" + std::to_string(i) + '\0';
        PutWord(ranking, 100000 - i);
        if (i < 1000) rankingReads += std::string("\x03\x01", 2);
    }
    rankingReads += '\x04';
    const bool ok = fuzzsupport::WriteSeed(folder, "plain-text", std::string("ok 1\r\n")) &&
                    WriteResponseSeed(folder, "ranking", rankingReads, ranking) &&
                    WriteResponseSeed(folder, "sjis-text", "\x04", sjis) &&
                    WriteResponseSeed(folder, "letters", "\x04",
                                      httpdownloader::EncodeLetters(std::string("id=7&key=\x01\xff", 11))) &&
                    WriteResponseSeed(folder, "records", std::string("\x03\x01\x02\x00\x03\x04", 6), records);
    return ok ? 0 : 1;
}
