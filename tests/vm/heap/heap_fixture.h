// A small code file built in memory (structs, functions, globals) made the
// current one, a page table over it, and a script hook whose methods are test
// callbacks, for the tests of the script heap.
#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/messages.h"
#include "platform/window/dialog.h"
#include "vm/ain_file.h"
#include "vm/heap/page_table.h"
#include "vm/heap/script_hook.h"
#include "vm/obj_type.h"

namespace heaptest {

// Type shorthands.
vant3vm::CObjType T(int32_t code, int32_t index = -1);
vant3vm::CObjType Sub(int32_t code, const vant3vm::CObjType& inner);  // array, T&, optional

// The bits of a float as the machine stores them in a word.
inline int32_t Bits(float value) { return std::bit_cast<int32_t>(value); }

// Runs the callbacks registered by function number; records every call.
class CFakeScriptHook final : public vant3vm::IScriptHook {
public:
    virtual ~CFakeScriptHook() = default;

    bool RunMethod(int32_t function, int32_t thisPage) override;
    int32_t GetCurrentLocalPage() override { return localPage; }

    // A function without a callback runs and succeeds doing nothing.
    std::map<int32_t, std::function<bool(int32_t thisPage)>> methods;
    std::vector<std::pair<int32_t, int32_t>> calls;  // (function, this page)
    int32_t localPage = -1;
};

struct SMember {
    std::string name;
    vant3vm::CObjType type;
};

class CHeapFixture {
public:
    CHeapFixture();

    // Indexes into the code file's tables; names are indexed as the loader
    // indexes them. Pages point into these tables: add every struct and
    // function before the first page is made.
    int32_t AddStruct(const std::string& name, const std::vector<SMember>& members, int32_t constructor = -1,
                      int32_t destructor = -1, std::vector<int32_t> vtable = {});
    int32_t AddFunction(const std::string& name, const std::vector<SMember>& variables = {}, bool isClosure = false);
    void SetGlobals(const std::vector<SMember>& globals);
    // A few structs, functions and globals of every shape the heap's records
    // name, for whole-heap images (the fuzz target and its seeds).
    void AddSampleTables();

    // The text of a string page; "<none>" when the number names no string page.
    std::string Text(int32_t page) const;
    int32_t RefCount(int32_t page) const;

    vant3vm::CAinFile file;  // current while the fixture lives
    CFakeScriptHook hook;
    vant3vm::CPageTable table{&hook};
};

// Error notices shown while it lives are answered by a scripted dialog back
// end instead of a message box, so that a test can count the messages
// reported.
class CNoticeCapture {
public:
    CNoticeCapture();
    ~CNoticeCapture();
    CNoticeCapture(const CNoticeCapture&) = delete;
    CNoticeCapture& operator=(const CNoticeCapture&) = delete;

    // Notices showing the message's text.
    int Count(messages::Id id) const;
    int Total() const { return static_cast<int>(m_dialogs.ShownMessageBoxes().size()); }

private:
    platform::CScriptedDialogBackend m_dialogs;
};

}  // namespace heaptest
