// A method-reference argument that a native library calls many times, such
// as a sort's comparator. The running machine, the function record, how the
// function's page is made and how its result is read are found once, when
// the callback is made; every call still checks the machine's state, makes
// and releases its own frame and reads its own result, as
// SHLLArg::CallMethodArg does. Made and dropped within one library call on
// the main thread.
#pragma once

#include <cstdint>
#include <span>

#include "vm/hll_values.h"
#include "vm/vm.h"

namespace vant3vm {

class CScriptCallback {
public:
    // `method` is the argument as the library received it; one that is not
    // a method reference (type 95) runs nothing. It must outlive this.
    explicit CScriptCallback(const SHLLArg* method);
    CScriptCallback(CScriptCallback&&) = default;
    CScriptCallback& operator=(CScriptCallback&&) = default;
    CScriptCallback(const CScriptCallback&) = delete;
    CScriptCallback& operator=(const CScriptCallback&) = delete;

    bool IsMethod() const { return m_method != nullptr; }

    // The method on the values; the invalid type when it names no method or
    // the call failed.
    SHLLArg Call(std::span<const SVMValue> args) const;

    // Whether CallWords takes `count` plain words: a plain function with a
    // one-word result on the running machine.
    bool TakesWords(uint32_t count) const { return m_vm != nullptr && m_site.TakesWords(count); }
    // The method on plain argument words (an int, float bits, a bool as 0 or
    // 1, an enum), where TakesWords(count); its result read as GetBool and
    // GetInt read it (false and 0 for a failed call).
    bool CallWordsBool(const int32_t* words, uint32_t count) const;
    int32_t CallWordsInt(const int32_t* words, uint32_t count) const;

private:
    // The method's one result word; false when the call failed.
    bool CallWord(const int32_t* words, uint32_t count, int32_t& word) const;

    const SHLLArg* m_method = nullptr;
    CStrellVM* m_vm = nullptr;
    CStrellVM::SNestedSite m_site;
    bool m_prepared = false;
    // Its type is the function's scalar result type; only the payload
    // changes from call to call, so it holds no page. A float result is
    // read through it, converted as GetBool and GetInt convert.
    mutable SHLLArg m_result;
    // The result is an int, an enum or a bool: its word is the int, and
    // a bool is any word but 0, without the conversions' look-ups.
    bool m_wordResult = false;
};

}  // namespace vant3vm
