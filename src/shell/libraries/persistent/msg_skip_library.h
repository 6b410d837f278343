// The read-message store and the script's "MsgSkip" library: one bit per
// message of the code file's message table, records of the highest mark
// reached under a name, and the file "MsgSkip.msk" in the save folder.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/interface.h"
#include "foundation/keyed_hash.h"
#include "foundation/savedata.h"

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace msgskip {

enum EMsgSkipFunction : unsigned {
    kMsgSkipSetRead = 0,
    kMsgSkipIsRead = 1,
    kMsgSkipSetReadByName = 2,
    kMsgSkipIsReadByName = 3,
    kMsgSkipFunctionCount = 4,
};

class CMsgSkip {
public:
    explicit CMsgSkip(common::CInterfacePtr<ISaveData> saveData);
    virtual ~CMsgSkip();
    CMsgSkip(const CMsgSkip&) = delete;
    CMsgSkip& operator=(const CMsgSkip&) = delete;

    // Once per store: sizes the bits for the message count and loads the
    // file named by the prefix and "MsgSkip.msk". Always true.
    bool Init(int32_t messageCount, const std::string& prefix);

    void SetRead(int32_t message);
    int32_t IsRead(int32_t message) const;
    void SetReadByName(const std::string& name, int32_t key, int32_t mark);
    int32_t IsReadByName(const std::string& name, int32_t key, int32_t mark) const;

    bool Load();
    // Writes only after a mark was set: a store that only answered leaves the
    // file as it is (a damaged one too, until marks are set over it).
    bool Save();

    std::string GetFullFileName() const { return m_prefix + "MsgSkip.msk"; }

private:
    struct SNameRecord {
        int32_t key = 0;
        int32_t mark = 0;
    };

    bool ReadFile();

    common::CInterfacePtr<ISaveData> m_saveData;
    bool m_initialised = false;
    int32_t m_messageCount = 0;
    std::vector<uint8_t> m_readBits;
    std::string m_prefix;
    std::string m_storedNote;
    common::NameMap<SNameRecord> m_records;
    // The file was there but could not be read whole: it is moved aside
    // before the next save writes, so that neither it nor the new marks are lost.
    bool m_loadFailed = false;
    // A mark was set since the store was made.
    bool m_changed = false;
};

// Factory step of every start: a new, uninitialised store. Always true.
bool CreateMsgSkip();
void DestroyMsgSkip();
// Null outside a generation of modules.
CMsgSkip* GetMsgSkip();

// The module start with the count of the code file's message table; the
// save-name prefix comes from the main EX file. False without a store.
bool InitMsgSkip(int32_t messageCount);
// The store's save, when it exists; true without one.
bool SaveMsgSkip();

void MsgSkipDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterMsgSkipLibrary();

}  // namespace msgskip
