/*
 * Holds sets of numbers and strings that the script changes and queries by register id, each
 * register backed by a zlib-packed file. PassRegisterDispatch finds the register through
 * GetPassRegister, and the script has to name a file before the other calls can succeed. Those
 * calls go through EnsureLoaded, which reads the file on first use; a change then sets m_dirty,
 * and SaveIfDue decides whether Write runs now or waits. Changes still waiting when the table is
 * destroyed are left to the destructor's last write.
 */
#include "shell/libraries/persistent/pass_register_library.h"

#include <unordered_map>
#include <utility>

#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/savedata.h"
#include "foundation/usernotice.h"
#include "shell/libraries/persistent/persist_file.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace passregister {

namespace {

using CPassRegisterTable = std::unordered_map<int32_t, std::unique_ptr<CPassRegister>>;

std::unique_ptr<CPassRegisterTable>& PassRegisterTable() {
    static std::unique_ptr<CPassRegisterTable> table;
    return table;
}

}  // namespace

CPassRegister::CPassRegister() : m_saveData(CreateSaveData()) {}

CPassRegister::~CPassRegister() {
    // The last write needs no timer: it is due whatever the time.
    if (m_loaded) (void)Write();
}

bool CPassRegister::SetFileName(const std::string& name) {
    if (!persistfile::IsAllowedSaveName(name)) return false;
    // What a loaded register holds came from its file: written under another
    // file's name (at the next due write, or at teardown, changed or not) it
    // replaced sets nobody had read. Its changes go to its own file first,
    // and the next use reads the new file as a fresh register would.
    if (m_loaded && SaveFileKey(name) != SaveFileKey(m_fileName)) {
        // Write uses m_fileName and both sets, so it has to run before they are replaced. Another
        // spelling of the same file skips this block and keeps the loaded content.
        if (m_dirty) (void)Write();
        m_loaded = false;
        m_dirty = true;
        m_numbers.clear();
        m_strings.clear();
    }
    m_fileName = name;
    return true;
}

bool CPassRegister::EnsureLoaded() {
    if (m_fileName.empty()) return usernotice::Error(messages::Text(messages::Id::PassRegisterNoFileName));
    if (m_loaded) return true;
    ITimer* timer = nullptr;
    // Without a main system the register works with no timer and the time counts as 0, but a main
    // system that offers no timer fails the call. The members below are set only after Load, so a
    // failed read is tried again on the next use.
    if (IMainSystem* mainSystem = mainsystem::GetMainSystem()) {
        timer = static_cast<ITimer*>(mainSystem->QueryInterface(kIID_ITimer));
        if (!timer) return false;
    }
    if (Load() == ELoadResult::ReadFailed) return false;
    m_timer = timer;
    m_loaded = true;
    m_lastSaveTime = timer ? timer->GetTime() : 0;
    return true;
}

CPassRegister::ELoadResult CPassRegister::Load() {
    m_numbers.clear();
    m_strings.clear();
    if (!m_saveData->Exists(m_fileName)) return ELoadResult::Loaded;
    std::vector<uint8_t> image;
    if (!m_saveData->Read(m_fileName, image)) {
        usernotice::Error(common::Format(messages::Text(messages::Id::SaveFileReadFailed), m_fileName));
        return ELoadResult::ReadFailed;
    }
    if (image.empty()) return ELoadResult::Loaded;
    std::vector<uint8_t> body;
    const persistfile::EUnpackResult unpacked = persistfile::UnpackZlibImage("PSR", image, body);
    if (unpacked == persistfile::EUnpackResult::Empty) return ELoadResult::Loaded;
    if (unpacked == persistfile::EUnpackResult::Body && DecodeBody(body)) return ELoadResult::Loaded;
    // What was decoded stays; the register is used on, and the file kept.
    m_damagedName = m_fileName;
    return ELoadResult::Damaged;
}

bool CPassRegister::DecodeBody(const std::vector<uint8_t>& body) {
    fileimage::CFileImageAnalyser reader(body.data(), body.size());
    int32_t numberCount = 0;
    if (!reader.ReadInt32(numberCount)) return false;
    // Each number takes 4 bytes, and this check is what lets the loop read unchecked. The product
    // is 64-bit because a count of 0x40000000 would give 0 in 32 bits and pass. A zero or negative
    // count reads no numbers.
    if (numberCount > 0 && uint64_t{4} * static_cast<uint64_t>(numberCount) > reader.GetRemaining()) return false;
    for (int32_t i = 0; i < numberCount; ++i) m_numbers.insert(reader.ReadInt32Unchecked());
    int32_t stringCount = 0;
    if (!reader.ReadInt32(stringCount)) return false;
    for (int32_t i = 0; i < stringCount; ++i) {
        std::string text;
        if (!reader.ReadString(text)) return false;
        m_strings.insert(std::move(text));
    }
    return true;
}

bool CPassRegister::Write() {
    fileimage::CFileImageMaker body;
    body.WriteInt32(static_cast<int32_t>(m_numbers.size()));
    for (const int32_t number : m_numbers) body.WriteInt32(number);
    body.WriteInt32(static_cast<int32_t>(m_strings.size()));
    for (const std::string& text : m_strings) body.WriteString(text);
    std::vector<uint8_t> image;
    if (!persistfile::PackZlibImage("PSR", body.GetVector(), image)) return false;
    // A damaged file under another name than the one written now stays put;
    // under another spelling of the same name it is the file written over.
    const bool sameFile = !m_damagedName.empty() && SaveFileKey(m_damagedName) == SaveFileKey(m_fileName);
    // WriteOverDamaged can clear the flag it is given, hence the local copy. The damaged name is
    // forgotten only when that happened; otherwise the next write passes the flag set again.
    bool damagedHere = sameFile;
    const bool written = persistfile::WriteOverDamaged(m_saveData.Get(), m_fileName, image, damagedHere);
    if (sameFile && !damagedHere) m_damagedName.clear();
    if (written) m_dirty = false;
    return written;
}

bool CPassRegister::SaveIfDue() {
    if (!m_loaded || !m_dirty) return true;
    const uint32_t now = m_timer ? m_timer->GetTime() : 0;
    // With the last write at 5000, a call at 14999 waits and one at 15000 writes. A last time of 0
    // is due at once, so without a timer each call writes while the register is dirty.
    if (m_lastSaveTime != 0 && now < m_lastSaveTime + kPassSaveIntervalMs) return true;
    m_lastSaveTime = now;
    return Write();
}

// Runs the due write even when nothing changed, because an earlier change may still be waiting.
// Adding a number already in the set can therefore write the file, and a true result does not say
// that the set changed.
bool CPassRegister::AfterChange(bool changed) {
    if (changed) m_dirty = true;
    return SaveIfDue();
}

bool CPassRegister::AddNumber(int32_t number) {
    // Loading has to come first: Load clears the sets, so a number inserted before it would be
    // lost.
    return EnsureLoaded() && AfterChange(m_numbers.insert(number).second);
}

bool CPassRegister::AddString(const std::string& text) {
    return EnsureLoaded() && AfterChange(m_strings.insert(text).second);
}

bool CPassRegister::RemoveNumber(int32_t number) { return EnsureLoaded() && AfterChange(m_numbers.erase(number) != 0); }

bool CPassRegister::RemoveString(const std::string& text) {
    return EnsureLoaded() && AfterChange(m_strings.erase(text) != 0);
}

bool CPassRegister::Clear() {
    if (!EnsureLoaded()) return false;
    // Taken before the sets are emptied; afterwards it would be false and the clearing would not
    // be marked for writing.
    const bool changed = !m_numbers.empty() || !m_strings.empty();
    m_numbers.clear();
    m_strings.clear();
    return AfterChange(changed);
}

bool CPassRegister::HasNumber(int32_t number) { return EnsureLoaded() && m_numbers.count(number) != 0; }

bool CPassRegister::HasString(const std::string& text) { return EnsureLoaded() && m_strings.count(text) != 0; }

bool CreatePassRegister() {
    // The old registers write their files here, before a new register can read them.
    PassRegisterTable().reset();
    PassRegisterTable() = std::make_unique<CPassRegisterTable>();
    return true;
}

void DestroyPassRegister() { PassRegisterTable().reset(); }

CPassRegister* GetPassRegister(int32_t id) {
    CPassRegisterTable* table = PassRegisterTable().get();
    if (!table) return nullptr;
    // An unknown id gets a null entry, which the next line fills. The table holds pointers, so a
    // register keeps its address when other ids are added.
    std::unique_ptr<CPassRegister>& entry = (*table)[id];
    if (!entry) entry = std::make_unique<CPassRegister>();
    return entry.get();
}

void PassRegisterDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (result == nullptr) return;
    // Checked before the lookup, so an unknown index does not create a register.
    if (index >= kPassFunctionCount) {
        result->SetInvalid();
        return;
    }
    CPassRegister* reg = GetPassRegister(vant3vm::IntArg(args, 0));
    bool ok = false;
    if (reg) {
        switch (index) {
        case kPassSetFileName: ok = reg->SetFileName(vant3vm::StringArg(args, 1)); break;
        case kPassAddNumber: ok = reg->AddNumber(vant3vm::IntArg(args, 1)); break;
        case kPassAddString: ok = reg->AddString(vant3vm::StringArg(args, 1)); break;
        case kPassRemoveNumber: ok = reg->RemoveNumber(vant3vm::IntArg(args, 1)); break;
        case kPassRemoveString: ok = reg->RemoveString(vant3vm::StringArg(args, 1)); break;
        case kPassClear: ok = reg->Clear(); break;
        case kPassHasNumber: ok = reg->HasNumber(vant3vm::IntArg(args, 1)); break;
        default: ok = reg->HasString(vant3vm::StringArg(args, 1)); break;
        }
    }
    result->SetBool(ok);
}

void RegisterPassRegisterLibrary() {
    static_cast<void>(hllbinder::RegisterDispatcher("PassRegister", &PassRegisterDispatch));
}

}  // namespace passregister
