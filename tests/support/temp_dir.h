// Test fixtures on disk: a fresh temporary folder, removed with everything in
// it when the object goes, known both by its system path and by the
// runtime's internal path; and the temporary folder of a test program's
// run, which every temporary file of the run goes into.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A process that cannot make the folder ends, naming the folder it was
// asked to make it in: its fixtures would otherwise land at the root.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    // "/tmp/tovar-test-..." and its internal form "\tmp\tovar-test-...".
    const std::string& NativePath() const { return m_native; }
    const std::string& InternalPath() const { return m_internal; }

    // A path below the folder: native names joined with '/', internal names
    // (code-page text) joined with '\'.
    std::string Native(std::string_view relative) const;
    std::string Internal(std::string_view relative) const;

    // Native fixtures, parent folders created as needed.
    void WriteFile(std::string_view relativeNative, std::string_view bytes) const;
    void MakeFolder(std::string_view relativeNative) const;
    std::string ReadFile(std::string_view relativeNative) const;
    bool Exists(std::string_view relativeNative) const;
    // Native names in a folder below (or the folder itself), sorted.
    std::vector<std::string> Names(std::string_view relativeNative = {}) const;

private:
    std::string m_native;
    std::string m_internal;
};

// While it lives, writes that would make any file larger than the limit fail
// (the signal the system sends for them is ignored).
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(unsigned long long bytes);
    ~CFileSizeLimit();
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    unsigned long long m_oldSoft = 0;
    unsigned long long m_oldHard = 0;
    void (*m_oldHandler)(int) = nullptr;
};

// Sets (or, with a null value, removes) an environment variable while it lives.
class CScopedEnv {
public:
    CScopedEnv(const char* name, const char* value);
    ~CScopedEnv();
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

// The run's own temporary folder. The test main makes it in the temporary
// folder the run was given and points TMPDIR (and TEST_TMPDIR) at it, so
// that the run's temporary files, its children's too, land there and not
// among other runs'. False, with the reason, when it cannot be made.
bool MakeRunFolder(std::string& error);
// What is in the run's folder and is not the folder of a CTempDir alive in
// this process: the names of what the run has left behind so far. Empty
// without a run folder.
std::vector<std::string> LeftInRunFolder();
// Removes the run's folder with everything in it. Only the process that made
// it does: a forked child, which shares it, leaves it alone.
void RemoveRunFolder();
// Where a test keeps a file for a look after the run (a screenshot of a
// failed window test): TOVAR_SCREENSHOT_DIR when set, else the temporary
// folder the run was given, which outlives the run's own.
std::string KeptFilesFolder();
// True when TOVAR_SCREENSHOT_DIR asks for such files whatever the outcome.
bool KeepingFilesAsked();
// Ends the process at once with the status, as std::_Exit does (no
// destructor runs), removing its temporary folder first: for a test's child
// process that must not return into the test.
[[noreturn]] void ExitRemovingRunFolder(int status);

}  // namespace testsupport
