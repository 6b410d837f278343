// Shared by the tests of the persistent libraries: a script of library calls
// run on the script machine, whose results are read back off the value stack
// and out of the global variables, and writers of the libraries' file
// formats for fixtures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/vm_fixture.h"

namespace persisttest {

// Global variables every script declares: ints in slots 0 to 3, a float in
// slot 4, a bool in slot 5, strings in slots 6 and 7 (given pages before the
// run, so that the library can write into them).
inline constexpr int32_t kIntSlot = 0;
inline constexpr int32_t kFloatSlot = 4;
inline constexpr int32_t kBoolSlot = 5;
inline constexpr int32_t kStringSlot = 6;

// Assembler lines that push one argument.
std::string I(int32_t value);
std::string F(float value);
std::string S(const std::string& text);
std::string RefVar(int32_t slot);     // ref int, ref float, ref bool
std::string RefString(int32_t slot);  // ref string

// One library call: its arguments (concatenated pushes), and the word it
// leaves on the stack (none for a function without result).
struct SCall {
    std::string function;  // "Library.Function"
    std::string args;
    std::optional<int32_t> result;
    std::string note;  // shown when the result differs
};

struct SScriptRun {
    std::vector<int32_t> stack;
    std::vector<int32_t> globals;  // slots 0 to 5
    std::string strings[2];        // slots 6 and 7
    std::vector<std::string> dialogs;
};

// Runs the calls in one main on a fresh machine in the fixture's game folder;
// the libraries must be registered and their modules made before.
void RunCalls(vmtest::CVMFixture& f, const std::string& libraries, const std::vector<SCall>& calls,
              SScriptRun& run);
// Compares each call's word with its expectation.
void ExpectResults(const std::vector<SCall>& calls, const SScriptRun& run);

// A temporary game folder with its "SaveData" save folder for the life of the
// object; the old folders come back afterwards.
class CSaveFolderScope {
public:
    CSaveFolderScope();
    ~CSaveFolderScope();
    CSaveFolderScope(const CSaveFolderScope&) = delete;
    CSaveFolderScope& operator=(const CSaveFolderScope&) = delete;

    // Native path of a file of the save folder.
    std::string SaveFile(const std::string& name) const { return "SaveData/" + name; }

    testsupport::CTempDir dir;

private:
    std::string m_oldGameFolder;
    std::string m_oldSaveFolder;
};

// ---- fixture writers

// "TAG\0", version, raw size, stored size, zlib stream of the body; the sizes
// can be given falsely.
std::vector<uint8_t> ZlibImage(const char* tag, const std::vector<uint8_t>& body, int32_t version = 0,
                               std::optional<uint32_t> rawSize = {}, std::optional<uint32_t> storedSize = {});

// A little-endian byte writer.
struct SBytes {
    std::vector<uint8_t> bytes;
    SBytes& Int(int32_t value);
    SBytes& Str(const std::string& text);  // with its 0 byte
    SBytes& Raw(const std::string& bytes);
    SBytes& Byte(uint8_t value);
};

std::string AsString(const std::vector<uint8_t>& bytes);

}  // namespace persisttest
