// Serialize files: snapshots of chosen script data that do not depend on page
// numbers. Either the globals of one object group, matched by their second
// names and types when loading, or the struct elements of one array. A file
// may also carry one free text record, written and read on its own.
//
// Every file is a compressed image in one of the machine's stores: the
// group functions always use the save store, the struct-array functions the
// save store (useSaveStore true) or the debug store. File names are
// confined to the store's root.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vant3vm {

class CAinFile;
class CPageTable;
class CStrellVM;

// The key and group name of the struct-array files.
extern const char kSerializeStructArrayKey[];

// Saves the globals of the group (count = globals stored, 0 on failure).
bool SerializeSave(CStrellVM& vm, const std::string& key, const std::string& fileName, const std::string& groupName,
                   int32_t& count);
// Loads the globals of the group (count = globals loaded). A file saved for
// another group loads nothing and succeeds; an empty group name takes
// whatever group the file holds.
bool SerializeLoad(CStrellVM& vm, const std::string& key, const std::string& fileName, const std::string& groupName,
                   int32_t& count);
bool SerializeWriteRecord(CStrellVM& vm, const std::string& key, const std::string& fileName,
                          const std::string& text);
// A file without a record (or with an empty one) succeeds and leaves the
// text as it was.
bool SerializeReadRecord(CStrellVM& vm, const std::string& key, const std::string& fileName, std::string& text);

// The struct elements of an array page; the element pages keep their
// numbers when loading.
bool SerializeSaveStructArray(CStrellVM& vm, const std::string& fileName, int32_t arrayPage, bool useSaveStore);
bool SerializeLoadStructArray(CStrellVM& vm, const std::string& fileName, int32_t arrayPage, bool useSaveStore);
bool SerializeWriteStructRecord(CStrellVM& vm, const std::string& fileName, const std::string& text,
                                bool useSaveStore);
bool SerializeReadStructRecord(CStrellVM& vm, const std::string& fileName, std::string& text, bool useSaveStore);

// The same over an unpacked file (what the store holds unpacked), for the
// fuzz target and its seeds: the globals of the code file's global page, or
// the elements of an array page; a load within `loadLimit` (see
// CCompressedStore::LoadCostLimit), logging as "fuzz" past it.
bool SerializeSaveGlobalsToData(CPageTable& table, const CAinFile& file, const std::string& key,
                                const std::string& groupName, std::vector<uint8_t>& data, int32_t& count);
bool SerializeSaveStructArrayToData(CPageTable& table, const CAinFile& file, int32_t arrayPage,
                                    std::vector<uint8_t>& data);
bool SerializeLoadGlobalsFromData(CPageTable& table, const CAinFile& file, const std::vector<uint8_t>& data,
                                  const std::string& key, const std::string& groupName, int32_t& count,
                                  uint64_t loadLimit = UINT64_MAX);
bool SerializeLoadStructArrayFromData(CPageTable& table, const CAinFile& file, const std::vector<uint8_t>& data,
                                      int32_t arrayPage, uint64_t loadLimit = UINT64_MAX);

}  // namespace vant3vm
