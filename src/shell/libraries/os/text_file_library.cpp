/*
 * Reads and writes script text files, by path in one step or through integer handles kept in one
 * shared state. CreateTextFile must run before a handle can be given out, while SaveText and
 * LoadText need no state. Text on its way out passes ToCrLfText and then a CTextFileWriter or a
 * whole-file write; text on its way in is cut at the first 0 byte. Dropping the state closes its
 * open writers, which is what puts their files in place.
 */
#include "shell/libraries/os/text_file_library.h"

#include <cerrno>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/filesystem.h"
#include "foundation/id_manager.h"
#include "foundation/logline.h"
#include "foundation/named_path.h"
#include "foundation/strings.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace textfile {

namespace {

// The open files of one generation. Both maps draw their keys from the same ids, so a handle names
// either a writer or a reader and Close can tell which by looking in both.
struct STextFileState {
    // Ids 0 to 999998, smallest free first; writers and readers share them.
    common::CIDManager ids{0, 999999};
    std::unordered_map<int32_t, std::unique_ptr<CTextFileWriter>> writers;
    std::unordered_map<int32_t, std::unique_ptr<CTextFileReader>> readers;
};

std::unique_ptr<STextFileState>& TextFileState() {
    static std::unique_ptr<STextFileState> state;
    return state;
}

// Paths are taken from the game folder and must stay where scripts may go.
bool TextFilePath(const std::string& path, std::string& full) {
    return !path.empty() && filesystem::CheckNamedPath(path, filesystem::ENamedPathForm::Any, full);
}

CTextFileWriter* FindTextWriter(int32_t id) {
    STextFileState* state = TextFileState().get();
    if (!state) return nullptr;
    const auto it = state->writers.find(id);
    return it == state->writers.end() ? nullptr : it->second.get();
}

CTextFileReader* FindTextReader(int32_t id) {
    STextFileState* state = TextFileState().get();
    if (!state) return nullptr;
    const auto it = state->readers.find(id);
    return it == state->readers.end() ? nullptr : it->second.get();
}

// The CR state lives in the writer because one line end may be split over two calls. An empty
// piece succeeds without touching the file.
bool WriteTextConverted(CTextFileWriter& writer, const std::string& text) {
    const std::string converted = ToCrLfText(text, writer.crPending);
    return converted.empty() || writer.Write(converted);
}

// The bytes before the first 0 byte.
std::string TextBeforeZero(const std::vector<char>& bytes) {
    // The 0 byte is dropped together with everything after it; "ab", 0, "cd" gives "ab".
    std::string text(bytes.begin(), bytes.end());
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

// Goes back to the start first, so ReadAll gives the whole file even after some ReadLine calls,
// and leaves the position at the end. An empty file skips the read and gives an empty text; a
// failed seek or read leaves text as it was.
bool ReadWholeTextFile(filesystem::CFile& file, std::string& text) {
    const uint32_t size = file.GetSize();
    if (size == 0) {
        text.clear();
        return true;
    }
    std::vector<char> bytes(size);
    if (!file.Seek(0) || !file.Read(bytes.data(), size)) return false;
    text = TextBeforeZero(bytes);
    return true;
}

// A file there that cannot be read (a pipe, a device, a folder, no
// permission) is told; a missing one is only the script's to handle.
bool OpenTextFile(filesystem::CFile& file, const std::string& full) {
    // Cleared so that a value left by an earlier call cannot pass for the reason of this failure.
    errno = 0;
    if (file.Open(full)) return true;
    // Copied at once, since the status query below may change errno.
    const int error = errno;
    platform::fs::SFileStatus status;
    if (platform::fs::GetFileStatus(full, status))
        WriteLogLine(filesystem::ReadFailureLine(full, filesystem::ReadFailureReason(status, error)));
    return false;
}

}  // namespace

// The result is lost here, though a failed commit is still logged by Tell; a caller that needs the
// answer calls Close itself.
CTextFileWriter::~CTextFileWriter() { (void)Close(); }

// Refuses a writer that is already open and a path without a file name, both without a log line.
// Tell returns false, so "|| Tell()" here and in the methods below means: log the failure and
// fail.
bool CTextFileWriter::Create(const std::string& fullPath) {
    const std::string name = common::GetFileName(fullPath);
    if (m_file.IsOpen() || name.empty()) return false;
    m_path = fullPath;
    m_told = false;
    errno = 0;
    return m_file.Begin(fullPath) || Tell();
}

bool CTextFileWriter::Write(const std::string& bytes) {
    errno = 0;
    return m_file.Write(bytes.data(), bytes.size()) || Tell();
}

bool CTextFileWriter::Close() {
    if (!m_file.IsOpen()) return true;
    errno = 0;
    return m_file.Commit() || Tell();
}

// The callers set errno to 0 just before their file operation, so the value logged here is not
// left over from older work.
bool CTextFileWriter::Tell() {
    // Once a file: every later piece and the close fail for the same reason.
    if (!m_told) filesystem::LogWriteFailure(m_path, errno);
    m_told = true;
    return false;
}

// Traced: "a\nb" becomes "a\r\nb". With the pieces "a\r" and "\nb", the first leaves crPending
// true, so the second goes out unchanged and the file holds "a\r\nb" again. A CR without an LF
// after it stays a lone CR.
std::string ToCrLfText(const std::string& text, bool& crPending) {
    std::string out;
    // Room for one added CR in every eight bytes, 90 bytes for a text of 80; a text with more line
    // ends just grows the string.
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (common::IsLeadByte(static_cast<unsigned char>(c))) {
            out += c;
            // The second byte is copied unexamined, so its value cannot be taken for a CR or LF.
            // The bound check covers a text that ends in a lead byte.
            if (i + 1 < text.size()) out += text[++i];
            crPending = false;
        } else if (c == '\r') {
            out += c;
            crPending = true;
        } else if (c == '\n') {
            if (!crPending) out += '\r';
            out += c;
            crPending = false;
        } else {
            out += c;
            crPending = false;
        }
    }
    return out;
}

bool CreateTextFile() {
    // Destroying the old state first commits its writers before the new generation can open the
    // same files.
    TextFileState().reset();
    TextFileState() = std::make_unique<STextFileState>();
    return true;
}

void DestroyTextFile() { TextFileState().reset(); }

// The handle is gone afterwards even when closing the file failed. An unknown handle answers
// false.
bool Close(int32_t id) {
    STextFileState* state = TextFileState().get();
    if (!state) return false;
    bool closed = false;
    if (const auto w = state->writers.find(id); w != state->writers.end()) {
        // Closed explicitly before the erase, because the destructor would discard whether the
        // commit worked.
        closed = w->second->Close();
        state->writers.erase(w);
    } else if (const auto r = state->readers.find(id); r != state->readers.end()) {
        closed = r->second->file.Close();
        state->readers.erase(r);
    }
    state->ids.ReleaseID(id);
    return closed;
}

bool SaveText(const std::string& path, const std::string& text) {
    std::string full;
    if (!TextFilePath(path, full)) return false;
    // A text saved whole has no piece before it, so the CR state starts false and is not kept.
    bool crPending = false;
    const std::string converted = ToCrLfText(text, crPending);
    // Written whole or not at all: a crash never leaves half a text behind.
    return filesystem::WriteFileWhole(full, converted.data(), converted.size());
}

int32_t OpenForWrite(const std::string& path) {
    STextFileState* state = TextFileState().get();
    std::string full;
    if (!state || !TextFilePath(path, full)) return -1;
    // One writer a file, as the system would refuse a second one.
    for (const auto& [otherId, other] : state->writers)
        if (other->GetPath() == full) return -1;
    // The id is taken before the file is begun, so running out of ids creates no temporary file; a
    // failed Create gives the id back.
    const int32_t id = state->ids.CreateID();
    if (id < 0) return -1;
    auto writer = std::make_unique<CTextFileWriter>();
    if (!writer->Create(full)) {
        state->ids.ReleaseID(id);
        return -1;
    }
    state->writers[id] = std::move(writer);
    return id;
}

bool Write(int32_t id, const std::string& text) {
    CTextFileWriter* writer = FindTextWriter(id);
    return writer && WriteTextConverted(*writer, text);
}

// The line end goes through the same conversion as the text: "a" is written as "a\r\n", and "a\n"
// as "a\r\n\r\n", which adds an empty line.
bool WriteLine(int32_t id, const std::string& text) {
    CTextFileWriter* writer = FindTextWriter(id);
    return writer && WriteTextConverted(*writer, text + "\r\n");
}

bool LoadText(const std::string& path, std::string& text) {
    std::string full;
    filesystem::CFile file;
    return TextFilePath(path, full) && OpenTextFile(file, full) && ReadWholeTextFile(file, text);
}

int32_t OpenForRead(const std::string& path) {
    STextFileState* state = TextFileState().get();
    std::string full;
    if (!state || !TextFilePath(path, full)) return -1;
    auto reader = std::make_unique<CTextFileReader>();
    // Here the file is opened before an id is drawn, so a failed open has no id to give back.
    if (!OpenTextFile(reader->file, full)) return -1;
    const int32_t id = state->ids.CreateID();
    if (id < 0) return -1;
    state->readers[id] = std::move(reader);
    return id;
}

bool ReadAll(int32_t id, std::string& text) {
    CTextFileReader* reader = FindTextReader(id);
    return reader && ReadWholeTextFile(reader->file, text);
}

// Reads byte by byte up to an LF or the end of the file. For "ab\r\ncd" the first call gives "ab"
// and stops at position 4, the second gives "cd" at position 6. A further call still succeeds,
// with an empty line, so a script has to ask IsEOF to tell the end from an empty line.
bool ReadLine(int32_t id, std::string& line) {
    CTextFileReader* reader = FindTextReader(id);
    if (!reader) return false;
    filesystem::CFile& file = reader->file;
    std::vector<char> kept;
    while (file.GetPosition() < file.GetSize()) {
        char c = 0;
        // A failed read drops what was gathered and leaves line as it was.
        if (!file.Read(&c, 1)) return false;
        if (c == '\n') break;
        if (c != '\r') kept.push_back(c);
    }
    line = TextBeforeZero(kept);
    return true;
}

// A reader whose file is not open counts as being at its end, but an unknown handle or a writer's
// handle answers false.
bool IsEOF(int32_t id) {
    CTextFileReader* reader = FindTextReader(id);
    return reader && (!reader->file.IsOpen() || reader->file.GetPosition() >= reader->file.GetSize());
}

void TextFileDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (result == nullptr) return;
    // The text a reading function hands to its string variable.
    auto deliver = [&](bool ok, const std::string& text) {
        const vant3vm::SHLLArg* target = vant3vm::Arg(args, 1);
        IString* out = target ? target->GetStringObject() : nullptr;
        // On failure the script's variable keeps its old text. A missing variable does not turn a
        // successful read into a failure.
        if (ok && out) out->SetString(text.c_str());
        result->SetBool(ok);
    };
    std::string text;
    switch (index) {
    case kTextFileClose: result->SetBool(Close(vant3vm::IntArg(args, 0))); return;
    case kTextFileSaveText:
        result->SetBool(SaveText(vant3vm::StringArg(args, 0), vant3vm::StringArg(args, 1)));
        return;
    case kTextFileOpenForWrite: result->SetInt(OpenForWrite(vant3vm::StringArg(args, 0))); return;
    case kTextFileWrite: result->SetBool(Write(vant3vm::IntArg(args, 0), vant3vm::StringArg(args, 1))); return;
    case kTextFileWriteLine:
        result->SetBool(WriteLine(vant3vm::IntArg(args, 0), vant3vm::StringArg(args, 1)));
        return;
    case kTextFileLoadText: {
        const bool ok = LoadText(vant3vm::StringArg(args, 0), text);
        deliver(ok, text);
        return;
    }
    case kTextFileOpenForRead: result->SetInt(OpenForRead(vant3vm::StringArg(args, 0))); return;
    case kTextFileReadAll: {
        const bool ok = ReadAll(vant3vm::IntArg(args, 0), text);
        deliver(ok, text);
        return;
    }
    case kTextFileReadLine: {
        const bool ok = ReadLine(vant3vm::IntArg(args, 0), text);
        deliver(ok, text);
        return;
    }
    case kTextFileIsEOF: result->SetBool(IsEOF(vant3vm::IntArg(args, 0))); return;
    default: result->SetInvalid(); return;
    }
}

void RegisterTextFileLibrary() { static_cast<void>(hllbinder::RegisterDispatcher("TextFile", &TextFileDispatch)); }

}  // namespace textfile
