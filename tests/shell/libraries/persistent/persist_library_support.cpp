/*
 * Builds assembler scripts out of library calls, runs them on the script machine and composes
 * binary file images for the tests. The push helpers return text that is concatenated into a
 * call's arguments. RunCalls joins the calls into one main and copies the stack, globals, strings
 * and dialogs into the run, which ExpectResults then compares with the same list of calls. The
 * byte writers append to one vector and return themselves so that they chain, and the folder scope
 * redirects the process-wide game and save folders while it lives.
 */
#include "shell/libraries/persistent/persist_library_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>

#include "foundation/compression.h"
#include "foundation/imemory.h"
#include "foundation/main_system.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"

namespace persisttest {

std::string I(int32_t value) { return "    Push " + std::to_string(value) + "\n"; }

// The push takes an integer word, so the float travels as its bit pattern: 0.25f is pushed as
// 1048576000 (0x3E800000).
std::string F(float value) { return "    Push " + std::to_string(std::bit_cast<int32_t>(value)) + "\n"; }

std::string S(const std::string& text) { return "    NewString " + vmtest::Literal(text) + "\n"; }

std::string RefVar(int32_t slot) { return "    PushGlobalPage\n    Push " + std::to_string(slot) + "\n"; }

std::string RefString(int32_t slot) { return RefVar(slot) + "    Ref 1\n"; }

// The script pops no result, so the words pile up on the stack in call order; ExpectResults
// depends on that.
void RunCalls(vmtest::CVMFixture& f, const std::string& libraries, const std::vector<SCall>& calls,
              SScriptRun& run) {
    std::string body;
    for (const SCall& call : calls) body += call.args + "    CallHll " + call.function + ", 0\n";
    const std::string globals =
        "global int i0\nglobal int i1\nglobal int i2\nglobal int i3\nglobal float f0\nglobal bool b0\n"
        "global string s0\nglobal string s1\n";
    // Library 0's first two functions are the machine's own resume calls.
    const std::string system =
        "library system\n    function bool ResumeSave(string tag, string name, ref int result)\n"
        "    function void ResumeLoad(string tag, string name)\nend\n";
    f.Start(globals + system + libraries + vmtest::Program("", body));
    // A fatal assertion ends only the function it is in, so a failed Start still comes back here
    // and must not be followed by a run.
    if (::testing::Test::HasFatalFailure()) return;
    vant3vm::CPageTable& table = f.Vm().GetPageTable();
    const int32_t globalPage = table.GetGlobalPageNumber();
    int32_t pages[2];
    for (int k = 0; k < 2; ++k) {
        // The text is a marker: a test that still finds it after the run knows that the library
        // did not write the string.
        pages[k] = table.CreateStringPage("<unset>");
        EXPECT_TRUE(table.SetVariable(globalPage, kStringSlot + k, pages[k]));
        table.AddRef(pages[k]);  // read after the end of main
    }
    f.RunToHalt();
    run.stack = f.Stack();
    for (int32_t slot = 0; slot < kStringSlot; ++slot) run.globals.push_back(vmtest::GlobalSlot(f, slot));
    for (int k = 0; k < 2; ++k) {
        const vant3vm::CStringPage* text = table.GetStringPage(pages[k]);
        run.strings[k] = text && text->Get() ? text->Get() : "<no string>";
        // Gives back the extra reference taken before the run, now that the text is copied.
        table.Release(pages[k]);
    }
    run.dialogs = f.dialogs.Texts();
}

// Two counters run side by side, since calls without an expected result have no word: expectations
// of 0, none and 1 need the stack {0, 1}.
void ExpectResults(const std::vector<SCall>& calls, const SScriptRun& run) {
    size_t word = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (!calls[i].result) continue;
        ASSERT_LT(word, run.stack.size()) << "call " << i << " " << calls[i].function << " left no result";
        EXPECT_EQ(run.stack[word], *calls[i].result)
            << "call " << i << ": " << calls[i].function << " " << calls[i].note;
        ++word;
    }
    // Catches a call that left a word although its entry expects none.
    EXPECT_EQ(word, run.stack.size()) << "words left on the stack";
}

// The old folders are read in the initialiser list, before the body replaces them.
CSaveFolderScope::CSaveFolderScope()
    : m_oldGameFolder(mainsystem::GetGameFolder()), m_oldSaveFolder(mainsystem::GetSaveFolder()) {
    dir.MakeFolder("SaveData");
    mainsystem::SetGameFolder(dir.InternalPath());
    mainsystem::SetSaveFolder(dir.Internal("SaveData") + "\\");
}

CSaveFolderScope::~CSaveFolderScope() {
    mainsystem::SetGameFolder(m_oldGameFolder);
    mainsystem::SetSaveFolder(m_oldSaveFolder);
}

// With a three-letter tag the stream starts at byte 16: four bytes of tag and three ints.
std::vector<uint8_t> ZlibImage(const char* tag, const std::vector<uint8_t>& body, int32_t version,
                               std::optional<uint32_t> rawSize, std::optional<uint32_t> storedSize) {
    common::CInterfacePtr<ICompressor> compressor = quibb::CreateZlibCompressor(2);
    common::CInterfacePtr<IMemory> packed;
    packed.Attach(compressor->Compress(body.data(), static_cast<int>(body.size())));
    const std::string stream(reinterpret_cast<const char*>(packed->GetBuffer()), static_cast<size_t>(packed->GetSize()));
    SBytes out;
    out.Str(tag).Int(version);
    out.Int(static_cast<int32_t>(rawSize.value_or(static_cast<uint32_t>(body.size()))));
    out.Int(static_cast<int32_t>(storedSize.value_or(static_cast<uint32_t>(stream.size()))));
    out.Raw(stream);
    return out.bytes;
}

// Low byte first, shifted as unsigned: -5 becomes FB FF FF FF.
SBytes& SBytes::Int(int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(u >> shift));
    return *this;
}

SBytes& SBytes::Str(const std::string& text) {
    Raw(text);
    bytes.push_back(0);
    return *this;
}

SBytes& SBytes::Raw(const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
}

SBytes& SBytes::Byte(uint8_t value) {
    bytes.push_back(value);
    return *this;
}

std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace persisttest
