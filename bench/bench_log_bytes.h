// The bytes the log writes while one of these lives: the debugger output leg
// of every log line, turned on and sent to a temporary file in place of
// standard error, so that a benchmark counts what a reader writes to the log
// and pays what writing it costs.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace benchlog {

class CLogBytes {
public:
    CLogBytes() {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        m_file = std::tmpfile();
        if (m_file) dup2(fileno(m_file), STDERR_FILENO);
        setenv("TOVAR_DEBUG_OUTPUT", "1", 1);
    }
    ~CLogBytes() {
        unsetenv("TOVAR_DEBUG_OUTPUT");
        std::fflush(stderr);
        if (m_saved >= 0) {
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
        }
        if (m_file) std::fclose(m_file);
    }
    CLogBytes(const CLogBytes&) = delete;
    CLogBytes& operator=(const CLogBytes&) = delete;

    // Written since the last call.
    long Take() {
        std::fflush(stderr);
        if (!m_file) return 0;
        const off_t end = lseek(fileno(m_file), 0, SEEK_END);
        const long taken = static_cast<long>(end - m_taken);
        m_taken = end;
        return taken;
    }

private:
    int m_saved = -1;
    std::FILE* m_file = nullptr;
    off_t m_taken = 0;
};

}  // namespace benchlog
