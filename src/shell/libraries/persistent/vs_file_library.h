// The script's "VSFile" library: one small file of typed records (byte, int,
// float, string) in the save folder at a time, built in memory and written
// whole when closed, or read whole and taken back record by record with a
// type check on each.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/fileimage.h"

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace vsfile {

enum EVSFileFunction : unsigned {
    kVsfCreate = 0,
    kVsfOpen = 1,
    kVsfClose = 2,
    kVsfWriteByte = 3,
    kVsfWriteInt = 4,
    kVsfWriteFloat = 5,
    kVsfWriteString = 6,
    kVsfReadByte = 7,
    kVsfReadInt = 8,
    kVsfReadFloat = 9,
    kVsfReadString = 10,
    kVsfFunctionCount = 11,
};

enum EVSFileRecordType : uint8_t {
    kVsfRecordByte = 0,
    kVsfRecordInt = 1,
    kVsfRecordFloat = 2,
    kVsfRecordString = 3,
};

class CVSFile {
public:
    CVSFile();
    // Closes: a file still being written is saved.
    virtual ~CVSFile();
    CVSFile(const CVSFile&) = delete;
    CVSFile& operator=(const CVSFile&) = delete;

    bool Create(const std::string& name);
    bool Open(const std::string& name);
    // False when the file being written cannot be saved: the failure is
    // logged and the image dropped, so the object is idle again either way
    // (a file that could not be saved would otherwise fail every later
    // Create and Open). Create and Open fail when their own close does.
    bool Close();

    bool WriteByte(int32_t value);
    bool WriteInt(int32_t value);
    bool WriteFloat(float value);
    bool WriteString(const std::string& value);

    // A record of another type is passed over by its type byte only.
    bool ReadByte(int32_t& value);
    bool ReadInt(int32_t& value);
    bool ReadFloat(float& value);
    bool ReadString(std::string& value);

private:
    // The next record's type, consumed; false at the end or for another type.
    bool TakeRecordType(uint8_t type);
    void MarkDamaged(const std::string& name);
    // True when the records from here on are each whole and of a known type.
    static bool RecordsEndWhole(fileimage::CFileImageAnalyser records);

    std::unique_ptr<fileimage::CFileImageMaker> m_maker;
    std::vector<uint8_t> m_data;
    std::unique_ptr<fileimage::CFileImageAnalyser> m_analyser;
    bool m_writing = false;
    bool m_reading = false;
    std::string m_fileName;
    // Files that were there but could not be read whole, by the file each
    // name reaches (see SaveFileKey): moved aside before a new file of that
    // name is saved over them.
    std::set<std::string> m_damagedNames;
};

// Factory step of every start: the old object closes (saving a file being
// written) and an idle one takes its place. Always true.
bool CreateVSFile();
void DestroyVSFile();

void VSFileDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterVSFileLibrary();

}  // namespace vsfile
