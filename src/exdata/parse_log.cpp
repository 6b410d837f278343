/*
 * Builds the log as one growing string: the token and line forms format their text and pass it to
 * AppendLogMessage, which ends each entry with a line feed. ReportLoadFailure takes the text out
 * of the analyser for its notice, while FlushLogToOutput leaves the log in place.
 */
#include "exdata/parse_log.h"

#include <utility>

#include "exdata/ex_reader.h"
#include "exdata/ex_token.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/usernotice.h"

namespace exfile {

using messages::Id;

void CParseLog::AppendLogMessage(const std::string& message) {
    m_text += message;
    m_text += "\n";
}

void CParseLog::AppendTokenMessage(const std::string& message, const SToken* token) {
    if (!token) {
        AppendLogMessage(message);
        return;
    }
    AppendLogMessage(common::Format(messages::Text(Id::ExTokenLine), token->line, token->source, message));
}

void CParseLog::AppendLineMessage(int line, const std::string& message) {
    AppendLogMessage(common::Format(messages::Text(Id::ExLine), line, message));
}

// The exchange leaves m_text definitely empty; a plain move would only leave it in some valid
// state.
std::string CParseLog::TakeLog() { return std::exchange(m_text, std::string()); }

void CParseLog::FlushLogToOutput() const { WriteLogString(m_text + "\n"); }

void ReportLoadFailure(const common::CInterfacePtr<IEXReader>& holder) {
    IEXReader* reader = holder.Get();
    if (!reader) return;
    // Sources of other modules keep no analyser; their report is the header.
    auto* own = dynamic_cast<CEXReader*>(reader);
    const std::string log = own ? own->GetAnalyser().TakeLog() : std::string();
    usernotice::Error(messages::Text(Id::ExLoadFailureReport) + log);
}

}  // namespace exfile
