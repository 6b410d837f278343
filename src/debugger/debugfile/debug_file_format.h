// The layout rules of the debug-information file that its reader and the
// fixture writer in tools/ both follow: the tags, which fields each version
// carries, and the limits the reader holds a file to.
//
// The file: tag "JDBG", int32 version (3 or more), for versions 3 and 4 the
// tag "KEYC" and a key word nobody uses, int32 packed size, int32 unpacked
// size, then a zlib stream of the packed size. The stream holds the payload:
// file count N, N line tables, (versions 3 and 4: N again), N file entries
// (name, text length, text), the function records, the struct records,
// (version 7 on: the integer, float, string and bool constant lists),
// (versions 3 and 4: tag "JDG2", as many filler bytes as the version number,
// N again), and N variable lists.
#pragma once

#include <cstddef>
#include <cstdint>

namespace debugfile {

inline constexpr char kFileTag[] = "JDBG";
inline constexpr char kKeyTag[] = "KEYC";
inline constexpr char kVariableBlockTag[] = "JDG2";
inline constexpr size_t kTagSize = 4;

inline constexpr int32_t kOldestVersion = 3;

// Versions 3 and 4: the key block after the version, 4 filler bytes in front
// of every function record and before every variable's integer value, the
// file count repeated after the line tables and in the variable block.
constexpr bool HasKeyBlock(int32_t version) { return version <= 4; }
constexpr bool HasOldRecordLayout(int32_t version) { return version <= 4; }
// Version 5 on stores a function's declaration as text; older files give
// the return and parameter types from which it is written out.
constexpr bool HasDeclarationText(int32_t version) { return version >= 5; }
// Up to version 5 a type record carries an array depth and no element types.
constexpr bool HasTypeDepth(int32_t version) { return version <= 5; }
constexpr bool HasConstantLists(int32_t version) { return version >= 7; }

// Type codes whose old records are widened by their depth into nested
// element types.
constexpr bool IsDepthArrayCode(int32_t code) { return code >= 78 && code <= 81; }

// Limits on what a file may make the reader build, so that a small hostile
// file costs at most what any hostile file may (256 MB): the payload, the
// source texts copied out of it (at most the payload again) and the records
// (about 115 bytes each) together stay below it. A real game's file, its
// whole source included, stays far below them.
// The inflated payload: the largest a zlib stream may be said to grow to, and
// at most the deflate ratio's bound on the stream actually present.
inline constexpr int32_t kMaxPayloadSize = 64 << 20;
inline constexpr int64_t kMaxInflateRatio = 1032;
inline constexpr int64_t kInflateSlack = 64;
// Element types within element types (the script's types nest a few levels).
inline constexpr int32_t kMaxTypeNesting = 32;
// Records of every kind together: files, functions, structs and their
// members, types, variables and constants. Each costs up to about 200 bytes
// while its stored form can be a handful of zero bytes.
inline constexpr int64_t kMaxRecordCount = 1'000'000;
// Old files repeat a type's name at every array level they widen into: each
// copy of a name longer than fits in place costs a record for every so many
// bytes, so that a long name widened deep stays within the records' share.
inline constexpr size_t kNameCopyBytesPerRecord = 64;
inline constexpr size_t kNameBytesInPlace = 15;
constexpr int64_t NameCopyRecords(size_t length) {
    return length <= kNameBytesInPlace
               ? 0
               : static_cast<int64_t>((length + kNameCopyBytesPerRecord - 1) / kNameCopyBytesPerRecord);
}

// True when an unpacked size may be inflated from a stream of the packed size.
constexpr bool IsPlausiblePayloadSize(int32_t packed, int32_t unpacked) {
    return packed > 0 && unpacked > 0 && unpacked <= kMaxPayloadSize &&
           unpacked <= int64_t{packed} * kMaxInflateRatio + kInflateSlack;
}

}  // namespace debugfile
