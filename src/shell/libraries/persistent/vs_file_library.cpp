/*
 * Serves the script's file calls through one shared object that is idle, writing or reading.
 * Create starts an image in memory, the write calls append a type byte and a value, and Close puts
 * the whole image on disk. Open loads a file at once and the read calls take its records in order.
 * Both close the previous file first. Names whose files failed to load or end in a broken record
 * are remembered, so that Close moves such a file aside before saving over it.
 */
#include "shell/libraries/persistent/vs_file_library.h"

#include <bit>
#include <utility>

#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/named_path.h"
#include "foundation/savedata.h"
#include "foundation/strings.h"
#include "shell/libraries/persistent/persist_file.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace vsfile {

namespace {

std::unique_ptr<CVSFile>& VSFileObject() {
    static std::unique_ptr<CVSFile> object;
    return object;
}

}  // namespace

CVSFile::CVSFile() = default;

// A destructor has no way to return the result, so a failed save shows only in the log line Close
// writes.
CVSFile::~CVSFile() { (void)Close(); }

// Only a file being written touches the disk; closing a read or idle object just resets it and
// returns true.
bool CVSFile::Close() {
    bool saved = true;
    if (m_writing) {
        // Any spelling of a damaged file's name reaches that file.
        const std::string key = SaveFileKey(m_fileName);
        const bool damaged = m_damagedNames.count(key) != 0;
        saved = (!damaged || MoveSaveFileAside(m_fileName)) &&
                WriteSaveFile(m_fileName, m_maker->GetVector());
        // The mark goes only when both the move and the write worked, so a later save under this
        // name still knows the old file is damaged.
        if (saved && damaged) m_damagedNames.erase(key);
        if (!saved)
            WriteLogLine(common::Format(messages::Text(messages::Id::SaveFileWriteFailed),
                                        filesystem::PrintablePath(m_fileName)));
    }
    m_writing = false;
    m_reading = false;
    // The analyser was built on m_data's bytes, so it is dropped before they are cleared.
    m_analyser.reset();
    m_maker.reset();
    m_data.clear();
    return saved;
}

// The previous file is closed even when the new name is then refused. Nothing reaches the disk
// here: the header and the records stay in m_maker until Close.
bool CVSFile::Create(const std::string& name) {
    if (!Close() || !persistfile::IsAllowedSaveName(name)) return false;
    m_maker = std::make_unique<fileimage::CFileImageMaker>();
    m_maker->WriteString("VSF");
    m_maker->WriteInt32(0);
    m_fileName = name;
    m_writing = true;
    return true;
}

bool CVSFile::Open(const std::string& name) {
    if (!Close() || !persistfile::IsAllowedSaveName(name)) return false;
    if (!ReadSaveFile(name, m_data)) {
        m_data.clear();
        // A file that is there but cannot be read is the player's all the
        // same.
        if (SaveFileExists(name)) MarkDamaged(name);
        return false;
    }
    // An empty file opens successfully, but m_reading stays false, so every read call on it
    // returns false.
    if (m_data.empty()) return true;
    m_analyser = std::make_unique<fileimage::CFileImageAnalyser>(m_data.data(), m_data.size());
    std::string tag;
    int32_t version = -1;
    if (!m_analyser->ReadString(tag) || tag != "VSF" || !m_analyser->ReadInt32(version) || version != 0) {
        m_analyser.reset();
        m_data.clear();
        MarkDamaged(name);
        return false;
    }
    // Records cut short or of no known type: the script reads what is whole,
    // but the file is kept aside before one of its name is saved over it.
    if (!RecordsEndWhole(*m_analyser)) MarkDamaged(name);
    m_fileName = name;
    m_reading = true;
    return true;
}

void CVSFile::MarkDamaged(const std::string& name) {
    const std::string key = SaveFileKey(name);
    m_damagedNames.insert(key.empty() ? name : key);
}

// The analyser is taken by value: the scan advances a copy, and the caller's one still stands at
// the first record. Running out of data where a type byte would start is a clean end. A lone byte
// type with no value after it fails its Skip and gives false.
bool CVSFile::RecordsEndWhole(fileimage::CFileImageAnalyser records) {
    uint8_t type = 0;
    std::string text;
    while (records.ReadUInt8(type)) {
        bool whole = false;
        switch (type) {
        // The lengths here must match what the write calls append after the type byte, or good
        // files would be marked as damaged.
        case kVsfRecordByte: whole = records.Skip(1); break;
        case kVsfRecordInt:
        case kVsfRecordFloat: whole = records.Skip(4); break;
        case kVsfRecordString: whole = records.ReadString(text); break;
        default: break;
        }
        if (!whole) return false;
    }
    return true;
}

bool CVSFile::WriteByte(int32_t value) {
    if (!m_writing) return false;
    m_maker->WriteUInt8(kVsfRecordByte);
    m_maker->WriteUInt8(static_cast<uint32_t>(value));
    return true;
}

bool CVSFile::WriteInt(int32_t value) {
    if (!m_writing) return false;
    m_maker->WriteUInt8(kVsfRecordInt);
    m_maker->WriteInt32(value);
    return true;
}

bool CVSFile::WriteFloat(float value) {
    if (!m_writing) return false;
    m_maker->WriteUInt8(kVsfRecordFloat);
    // The bit pattern is stored, not a rounded number: 1.0f goes out as 0x3F800000, and the record
    // takes the same four bytes as an int.
    m_maker->WriteInt32(std::bit_cast<int32_t>(value));
    return true;
}

bool CVSFile::WriteString(const std::string& value) {
    if (!m_writing) return false;
    m_maker->WriteUInt8(kVsfRecordString);
    m_maker->WriteString(value);
    return true;
}

// Each read call goes through here first. The m_reading test makes them fail while the object is
// idle or writing, when there is no analyser to read from.
bool CVSFile::TakeRecordType(uint8_t type) {
    uint8_t stored = 0;
    return m_reading && m_analyser && m_analyser->ReadUInt8(stored) && stored == type;
}

bool CVSFile::ReadByte(int32_t& value) {
    uint8_t byte = 0;
    if (!TakeRecordType(kVsfRecordByte) || !m_analyser->ReadUInt8(byte)) return false;
    // Widened from an unsigned byte, so the script gets 0 to 255 and never a negative number.
    value = byte;
    return true;
}

bool CVSFile::ReadInt(int32_t& value) { return TakeRecordType(kVsfRecordInt) && m_analyser->ReadInt32(value); }

bool CVSFile::ReadFloat(float& value) { return TakeRecordType(kVsfRecordFloat) && m_analyser->ReadFloat(value); }

bool CVSFile::ReadString(std::string& value) {
    return TakeRecordType(kVsfRecordString) && m_analyser->ReadString(value);
}

bool CreateVSFile() {
    // The old object goes first, so its pending file is saved before the new one exists. Its set
    // of damaged names goes with it.
    VSFileObject().reset();
    VSFileObject() = std::make_unique<CVSFile>();
    return true;
}

void DestroyVSFile() { VSFileObject().reset(); }

void VSFileDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (result == nullptr) return;
    // An unknown index gives an invalid result, whereas a known one with no object behind it gives
    // false.
    if (index >= kVsfFunctionCount) {
        result->SetInvalid();
        return;
    }
    CVSFile* file = VSFileObject().get();
    const vant3vm::SHLLArg* first = vant3vm::Arg(args, 0);
    bool ok = false;
    if (file) {
        switch (index) {
        case kVsfCreate: ok = file->Create(vant3vm::StringArg(args, 0)); break;
        case kVsfOpen: ok = file->Open(vant3vm::StringArg(args, 0)); break;
        case kVsfClose: ok = file->Close(); break;
        case kVsfWriteByte: ok = file->WriteByte(vant3vm::IntArg(args, 0)); break;
        case kVsfWriteInt: ok = file->WriteInt(vant3vm::IntArg(args, 0)); break;
        case kVsfWriteFloat: ok = file->WriteFloat(first ? first->GetFloat() : 0.0f); break;
        case kVsfWriteString: ok = file->WriteString(vant3vm::StringArg(args, 0)); break;
        case kVsfReadByte:
        case kVsfReadInt: {
            // The value is read into a local and copied out only on success, so the script's
            // variable keeps its old content after a failed read. The record is consumed even when
            // there is no variable to fill.
            int32_t value = 0;
            int32_t* out = first ? first->GetIntRef() : nullptr;
            ok = index == kVsfReadByte ? file->ReadByte(value) : file->ReadInt(value);
            if (ok && out) *out = value;
            break;
        }
        case kVsfReadFloat: {
            float value = 0.0f;
            float* out = first ? first->GetFloatRef() : nullptr;
            ok = file->ReadFloat(value);
            if (ok && out) *out = value;
            break;
        }
        // After the range check and the cases above, only kVsfReadString is left to arrive here.
        default: {
            std::string value;
            IString* out = first ? first->GetStringObject() : nullptr;
            ok = file->ReadString(value);
            if (ok && out) out->SetString(value.c_str());
            break;
        }
        }
    }
    result->SetBool(ok);
}

void RegisterVSFileLibrary() { static_cast<void>(hllbinder::RegisterDispatcher("VSFile", &VSFileDispatch)); }

}  // namespace vsfile
