/*
 * Keeps track of the messages already read and answers the script's queries about them from one
 * process-wide store. CreateMsgSkip makes the store and InitMsgSkip has to follow with the message
 * count: until then marks are ignored and queries answer 0. Init loads the saved file, script
 * calls arrive through MsgSkipDispatch, and marks reach the file through Save, not when the store
 * is destroyed. Save and ReadFile share one file layout, so a field changed in one has to change
 * in the other.
 */
#include "shell/libraries/persistent/msg_skip_library.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "exdata/main_ex_file.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "platform/text/codepage.h"
#include "shell/libraries/persistent/persist_file.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace msgskip {

namespace {

std::unique_ptr<CMsgSkip>& MsgSkipStore() {
    static std::unique_ptr<CMsgSkip> store;
    return store;
}

// The main EX file's name of the save-name prefix.
constexpr const char* kMsgSkipPrefixName = "Ｅ＿存档文件名＿接頭語";

}  // namespace

CMsgSkip::CMsgSkip(common::CInterfacePtr<ISaveData> saveData) : m_saveData(std::move(saveData)) {}

CMsgSkip::~CMsgSkip() = default;

// The first call counts: a later one returns true and ignores its arguments, so a different
// message count needs a new store. A failed Load does not stop it; the store then works with
// whatever was read.
bool CMsgSkip::Init(int32_t messageCount, const std::string& prefix) {
    if (m_initialised) return true;
    m_messageCount = std::max(messageCount, 0);
    m_prefix = prefix;
    // Rounded up to whole bytes: 10 messages take (10 + 7) / 8 = 2 bytes. With no messages the
    // vector stays empty, and Load and Save then leave the file alone.
    m_readBits.assign((static_cast<size_t>(m_messageCount) + 7) / 8, 0);
    m_records.clear();
    (void)Load();
    m_initialised = true;
    return true;
}

void CMsgSkip::SetRead(int32_t message) {
    if (!m_initialised || m_readBits.empty() || message < 0 || message >= m_messageCount) return;
    // The highest bit of a byte is its first message: message 10 is in byte 1 under 0x80 >> 2 =
    // 0x20. IsRead and the mask in ReadFile rely on the same order.
    m_readBits[static_cast<size_t>(message) / 8] |= static_cast<uint8_t>(0x80u >> (message % 8));
    m_changed = true;
}

int32_t CMsgSkip::IsRead(int32_t message) const {
    if (!m_initialised || m_readBits.empty() || message < 0 || message >= m_messageCount) return 0;
    return (m_readBits[static_cast<size_t>(message) / 8] & (0x80u >> (message % 8))) ? 1 : 0;
}

void CMsgSkip::SetReadByName(const std::string& name, int32_t key, int32_t mark) {
    if (!m_initialised) return;
    m_changed = true;
    auto [it, added] = m_records.try_emplace(name, SNameRecord{key, mark});
    if (added) return;
    // A mark only rises while the key stays the same; another key replaces the record even with a
    // lower mark. After {5, 30}, key 5 with mark 20 keeps 30, and key 6 with mark 1 leaves {6, 1}.
    if (it->second.key == key) {
        it->second.mark = std::max(it->second.mark, mark);
    } else {
        it->second = SNameRecord{key, mark};
    }
}

int32_t CMsgSkip::IsReadByName(const std::string& name, int32_t key, int32_t mark) const {
    if (!m_initialised) return 0;
    const auto it = m_records.find(name);
    return it != m_records.end() && it->second.key == key && it->second.mark >= mark ? 1 : 0;
}

bool CMsgSkip::Load() {
    if (m_readBits.empty()) return true;
    // A missing file is no failure. Only one that exists and cannot be read whole sets
    // m_loadFailed, which Save hands to WriteOverDamaged.
    if (!m_saveData.IsValid() || !m_saveData->Exists(GetFullFileName())) return true;
    if (ReadFile()) return true;
    m_loadFailed = true;
    return false;
}

bool CMsgSkip::ReadFile() {
    const std::string name = GetFullFileName();
    std::vector<uint8_t> bytes;
    if (!m_saveData->Read(name, bytes) || bytes.empty())
        return usernotice::Error(common::Format(messages::Text(messages::Id::SaveFileReadFailed), name));
    fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
    std::string tag;
    int32_t version = -1;
    std::string note;
    int32_t storedCount = 0;
    uint32_t byteCount = 0;
    // The whole header is checked before a member is touched, so a bad tag, version or byte count
    // leaves the bits and records as they were. The bound on byteCount keeps the copy below inside
    // the bytes read.
    if (!reader.ReadString(tag) || tag != "MSK" || !reader.ReadInt32(version) || version != 0 ||
        !reader.ReadString(note) || !reader.ReadInt32(storedCount) || !reader.ReadUInt32(byteCount) ||
        byteCount == 0 || byteCount > reader.GetRemaining())
        return false;
    m_storedNote = std::move(note);
    // The remaining count gives the read position, so this has to come before Skip moves it.
    const uint8_t* stored = bytes.data() + (bytes.size() - reader.GetRemaining());
    (void)reader.Skip(byteCount);

    std::fill(m_readBits.begin(), m_readBits.end(), 0);
    // A game update may have dropped messages: the bits that still have a
    // message are kept, and nothing is read past the stored bytes.
    const int32_t keptMessages = std::clamp(storedCount, 0, m_messageCount);
    const size_t keptBytes = std::min<size_t>((static_cast<size_t>(keptMessages) + 7) / 8, byteCount);
    std::copy(stored, stored + keptBytes, m_readBits.begin());
    const size_t keptBits = std::min<size_t>(static_cast<size_t>(keptMessages), keptBytes * 8);
    // Clears the bits after the last kept message in a partly used byte: with 10 kept, 0xFF00 >> 2
    // = 0x3FC0, whose low byte 0xC0 keeps the top two bits of byte 1.
    if (keptBits % 8 != 0) m_readBits[keptBits / 8] &= static_cast<uint8_t>(0xFF00u >> (keptBits % 8));

    m_records.clear();
    int32_t recordCount = 0;
    if (!reader.ReadInt32(recordCount)) return false;
    for (int32_t i = 0; i < recordCount; ++i) {
        std::string recordName;
        SNameRecord record;
        // A list that breaks off fails the load, yet the bits and the records read before the
        // break stay in use.
        if (!reader.ReadString(recordName) || !reader.ReadInt32(record.key) || !reader.ReadInt32(record.mark))
            return false;
        m_records[recordName] = record;
    }
    return true;
}

bool CMsgSkip::Save() {
    if (m_readBits.empty() || !m_changed) return true;
    const std::string name = GetFullFileName();
    fileimage::CFileImageMaker image;
    image.WriteString("MSK");
    image.WriteInt32(0);
    image.WriteString(m_storedNote);
    image.WriteInt32(m_messageCount);
    image.WriteInt32(static_cast<int32_t>(m_readBits.size()));
    image.WriteBytes(m_readBits.data(), static_cast<int64_t>(m_readBits.size()));
    image.WriteInt32(static_cast<int32_t>(m_records.size()));
    // In the byte order of their names: the table's own order follows the
    // process's hash key, and the same marks should make the same file.
    for (const auto* entry : common::EntriesInKeyOrder(m_records)) {
        image.WriteString(entry->first);
        image.WriteInt32(entry->second.key);
        image.WriteInt32(entry->second.mark);
    }
    return persistfile::WriteOverDamaged(m_saveData.Get(), name, image.GetVector(), m_loadFailed);
}

bool CreateMsgSkip() {
    MsgSkipStore().reset();
    MsgSkipStore() = std::make_unique<CMsgSkip>(CreateSaveData());
    return true;
}

void DestroyMsgSkip() { MsgSkipStore().reset(); }

CMsgSkip* GetMsgSkip() { return MsgSkipStore().get(); }

bool InitMsgSkip(int32_t messageCount) {
    CMsgSkip* store = GetMsgSkip();
    if (!store) return false;
    std::string prefix;
    std::string exName;
    const common::CInterfacePtr<IEXReaderList> ex = mainexfile::GetMainEXFile();
    // Without the EX file, a converted name or a value, the prefix stays empty and the file is
    // plain "MsgSkip.msk".
    if (ex.IsValid() && platform::text::Utf8ToCodePage(kMsgSkipPrefixName, exName)) {
        common::CStringWrapper value;
        ex->GetString(&value, exName.c_str(), "");
        if (value.GetString()) prefix = value.GetString();
    }
    return store->Init(messageCount, prefix);
}

bool SaveMsgSkip() {
    CMsgSkip* store = GetMsgSkip();
    return !store || store->Save();
}

void MsgSkipDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (result == nullptr) return;
    if (index >= kMsgSkipFunctionCount) {
        result->SetInvalid();
        return;
    }
    CMsgSkip* store = GetMsgSkip();
    switch (index) {
    case kMsgSkipSetRead:
        if (store) store->SetRead(vant3vm::IntArg(args, 0));
        result->SetType(vant3vm::kTypeVoid);
        return;
    case kMsgSkipIsRead: result->SetInt(store ? store->IsRead(vant3vm::IntArg(args, 0)) : 0); return;
    case kMsgSkipSetReadByName:
        if (store) store->SetReadByName(vant3vm::StringArg(args, 0), vant3vm::IntArg(args, 1), vant3vm::IntArg(args, 2));
        result->SetType(vant3vm::kTypeVoid);
        return;
    default:
        result->SetInt(store ? store->IsReadByName(vant3vm::StringArg(args, 0), vant3vm::IntArg(args, 1),
                                                   vant3vm::IntArg(args, 2))
                             : 0);
        return;
    }
}

void RegisterMsgSkipLibrary() { static_cast<void>(hllbinder::RegisterDispatcher("MsgSkip", &MsgSkipDispatch)); }

}  // namespace msgskip
