/*
 * Prepares a script method once in the constructor, then runs it by one of two paths. Call takes
 * full values and falls back to the unprepared route; the CallWords pair takes raw words and reads
 * the result through state the constructor set.
 */
#include "vm/script_callback.h"

#include "vm/native_calls.h"
#include "vm/obj_type.h"
#include "vm/vant3vm_library.h"

namespace vant3vm {

CScriptCallback::CScriptCallback(const SHLLArg* method) {
    if (method == nullptr || method->type.code != kTypeMethod) return;
    // Set before the look-ups that may fail, so Call can still hand an unprepared method to
    // CallMethodArg.
    m_method = method;
    m_vm = GetRunningVM();
    // A function the code file lacks is reported at every call, as before;
    // only a found one is kept.
    if (m_vm == nullptr || m_vm->GetAinFile().GetFunction(method->payload) == nullptr) return;
    m_prepared = m_vm->PrepareNested(method->payload, method->page, m_site);
    if (!m_prepared || !m_site.scalarResult) return;
    m_result.type = m_site.function->returnType;
    const int32_t code = m_result.type.code;
    m_wordResult = code == kTypeInt || code == kTypeEnum || code == kTypeBool;
}

SHLLArg CScriptCallback::Call(std::span<const SVMValue> args) const {
    if (m_method == nullptr) return SHLLArg();
    if (!m_prepared) return m_method->CallMethodArg(args);
    return m_vm->RunNested(m_site, args);
}

bool CScriptCallback::CallWord(const int32_t* words, uint32_t count, int32_t& word) const {
    // m_vm is not checked here: callers must first have seen TakesWords(count) return true, which
    // rules out null.
    return m_vm->RunNestedWords(m_site, words, count, word);
}

bool CScriptCallback::CallWordsBool(const int32_t* words, uint32_t count) const {
    int32_t word = 0;
    if (!CallWord(words, count, word)) return false;
    if (m_wordResult) return word != 0;
    m_result.payload = word;
    return m_result.GetBool();
}

int32_t CScriptCallback::CallWordsInt(const int32_t* words, uint32_t count) const {
    int32_t word = 0;
    if (!CallWord(words, count, word)) return 0;
    // A bool word of 5 gives 1, while an int word of 5 stays 5.
    if (m_wordResult) return m_result.type.code == kTypeBool ? (word != 0 ? 1 : 0) : word;
    // A float's word is its bits: 1.0 arrives as 1065353216, so it needs GetInt's conversion.
    m_result.payload = word;
    return m_result.GetInt();
}

}  // namespace vant3vm
