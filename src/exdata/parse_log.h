// The parse log: the one text into which every stage that reads an EX source
// writes its complaints, innermost first, in the order they were found. When
// a load fails the whole log goes to the log line or into one error notice.
#pragma once

#include <string>

#include "foundation/interface.h"

class IEXReader;

namespace exfile {

struct SToken;

class CParseLog {
public:
    CParseLog() = default;
    virtual ~CParseLog() = default;

    // The message and a line feed.
    void AppendLogMessage(const std::string& message);
    // "　%4d行目: 【%s】%s" with the token's line and source text; without a
    // token the message alone.
    void AppendTokenMessage(const std::string& message, const SToken* token);
    // "　%4d行目: %s", for places without a token at hand.
    void AppendLineMessage(int line, const std::string& message);

    const std::string& GetText() const { return m_text; }
    // Replaces the whole log (a load's header lines).
    void SetText(const std::string& text) { m_text = text; }
    void Clear() { m_text.clear(); }
    // Hands the text over and empties the log.
    std::string TakeLog();
    // The text and one more line feed, through the log line.
    void FlushLogToOutput() const;

private:
    std::string m_text;
};

// Shows the log of the reader's analyser in one error notice, under the
// report's two header lines (even when the log is empty). An empty holder
// shows nothing.
void ReportLoadFailure(const common::CInterfacePtr<IEXReader>& holder);

}  // namespace exfile
