/*
 * Fetches one HTTP response at a time on a worker thread and lets the script read it piece by
 * piece. Start copies the request into members and launches Work, which appends the body to
 * m_response and leaves the outcome in m_result. Finish joins the thread, and the read methods
 * wait for that: while the request runs they fail and take nothing. Each successful read moves
 * m_readPosition forward, so bytes are delivered once and in order. The dispatcher uses the one
 * downloader held in DownloaderSlot, which exists between CreateHTTPDownloader and
 * DestroyHTTPDownloader.
 */
#include "shell/libraries/os/http_downloader_library.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/named_path.h"
#include "foundation/sjis.h"
#include "foundation/strings.h"
#include "vm/hll_args.h"
#include "vm/library_binding.h"

namespace httpdownloader {

namespace {

std::unique_ptr<CHTTPDownloader>& DownloaderSlot() {
    static std::unique_ptr<CHTTPDownloader> downloader;
    return downloader;
}

// The comparison is exact, so letter case counts; a text shorter than the prefix simply does not
// match.
bool StartsWithScheme(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

// ---- addresses and letters

SHTTPAddress SplitHTTPAddress(const std::string& url) {
    SHTTPAddress address;
    std::string rest = url;
    if (StartsWithScheme(rest, "http://")) {
        rest.erase(0, 7);
    } else if (StartsWithScheme(rest, "https://")) {
        rest.erase(0, 8);
        address.secure = true;
        address.port = 443;
    }
    const size_t slash = rest.find('/');
    // Without a slash the position is npos and substr takes the whole rest as the host.
    address.host = rest.substr(0, slash);
    if (slash != std::string::npos) address.object = rest.substr(slash + 1);
    // Searched only in the host part, so a colon later in the object is not taken for a port. A
    // port given here replaces the 443 set for https.
    if (const size_t colon = address.host.find(':'); colon != std::string::npos) {
        // Digits up to the first other character, as an unsigned number is
        // read; past 65535 no port can be reached.
        uint32_t port = 0;
        for (size_t i = colon + 1; i < address.host.size(); ++i) {
            const char c = address.host[i];
            if (c < '0' || c > '9') break;
            port = port * 10 + static_cast<uint32_t>(c - '0');
            // Holding the value at 65536 keeps the next step at 655369 or less, so a long run of
            // digits cannot overflow, and the result stays recognisably out of range.
            if (port > 65535) port = 65536;
        }
        address.port = port;
        address.host.erase(colon);
    }
    return address;
}

std::string RequestURL(const SHTTPAddress& address) {
    // The port is always written out, even when the script's address had none.
    return std::string(address.secure ? "https://" : "http://") + address.host + ":" + std::to_string(address.port) +
           "/" + address.object;
}

// Writes each byte as two capital letters, the quotient and the remainder of a division by 26.
// Byte 200 is 7 * 26 + 18 and becomes "HS"; the highest byte, 255, becomes "JV".
std::string EncodeLetters(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        out += static_cast<char>('A' + b / 26);
        out += static_cast<char>('A' + b % 26);
    }
    return out;
}

bool DecodeLetters(const std::string& text, std::string& out) {
    if (text.size() % 2 != 0) return false;
    std::string decoded;
    decoded.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto d = static_cast<unsigned char>(text[i + 1]);
        // The 37 cancels the two 'A' offsets: 65 * 26 + 65 + 37 is 1792, a multiple of 256. For
        // "HS", 72 * 26 + 83 + 37 is 1992, which leaves 200. Letters are not checked, so other
        // characters also decode to some byte.
        decoded += static_cast<char>((c * 26u + d + 37u) % 256u);
    }
    // Handed over only at the end; an odd length returns earlier and leaves out as it was.
    out = std::move(decoded);
    return true;
}

// ---- the downloader

CHTTPDownloader::~CHTTPDownloader() { Stop(); }

bool CHTTPDownloader::Get(const std::string& url) { return Start(url, false, std::string()); }

bool CHTTPDownloader::Post(const std::string& url, const std::string& data) { return Start(url, true, data); }

bool CHTTPDownloader::Start(const std::string& url, bool post, const std::string& data) {
    // Must come first: a worker still running writes the members reset below. It blocks until that
    // worker has ended, and unread bytes of the earlier response are then discarded.
    Stop();
    m_response.clear();
    m_readPosition = 0;
    m_unread.store(0, std::memory_order_release);
    m_result = {};
    m_url = url;
    m_post = post;
    m_postData = data;
    // Stop has left m_joined true, so after a failure here Finish finds no thread to join.
    if (!m_cancel.Create()) return false;
    m_joined = false;
    if (m_worker.Start(&CHTTPDownloader::WorkerEntry, this)) return true;
    // The thread never ran, so the flag goes back and the event is closed here; otherwise Finish
    // would try to join it.
    m_joined = true;
    m_cancel.Close();
    return false;
}

unsigned CHTTPDownloader::WorkerEntry(void* self) {
    static_cast<CHTTPDownloader*>(self)->Work();
    return 0;
}

// Runs on the worker thread. It reads the request members without a lock, which holds because
// Start changes them only after Stop has joined the previous worker.
void CHTTPDownloader::Work() {
    platform::net::SHttpRequest request;
    const SHTTPAddress address = SplitHTTPAddress(m_url);
    request.url = RequestURL(address);
    request.post = m_post;
    request.postData = m_postData;
    if (m_post) request.headers.emplace_back("Content-Type: application/x-www-form-urlencoded");
    // The host names itself as the referrer, as the system's client sent it;
    // a host with control bytes would break the header (and is no host).
    const bool plainHost = std::none_of(address.host.begin(), address.host.end(),
                                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    if (plainHost) request.headers.push_back("Referer: " + address.host);
    request.userAgent = "Downloader";
    request.connectTimeoutMs = m_limits.connectTimeoutMs;
    request.lowSpeedSeconds = m_limits.lowSpeedSeconds;
    request.maxBodyBytes = m_limits.maxBodyBytes;
    // The result is stored without a lock too, as Finish reads it only after the join. The cancel
    // event is polled with a zero wait, so a running transfer is not held up by the question.
    m_result = platform::net::PerformHttpRequest(
        request,
        [this](const char* data, size_t size) {
            // Bytes are appended before the count is raised, so m_unread does not run ahead of
            // what is stored. The append can move the buffer, which is why the read methods wait
            // for the worker to end.
            m_response.insert(m_response.end(), data, data + size);
            m_unread.fetch_add(size, std::memory_order_release);
        },
        [this] { return m_cancel.Wait(0); });
}

// Runs its body once per request, guarded by m_joined, from IsBusy or Stop. The join must precede
// every look at m_result, and the event is closed only once the worker can no longer poll it.
void CHTTPDownloader::Finish() {
    if (m_joined) return;
    m_worker.Join();
    m_cancel.Close();
    m_joined = true;
    // A cancelled request is not logged as a failure. What had arrived by then stays readable
    // until the next Start.
    if (m_result.cancelled) return;
    const std::string where = filesystem::PrintablePath(m_url);
    if (!m_result.complete) {
        WriteLogLine(common::Format(messages::Text(messages::Id::HTTPRequestFailed), where,
                                    filesystem::PrintablePath(m_result.error)));
    } else if (m_result.status >= 400) {
        WriteLogLine(common::Format(messages::Text(messages::Id::HTTPErrorStatus), m_result.status, where));
    }
}

// More than a query: the first call after the worker ends also joins it and writes the log line.
bool CHTTPDownloader::IsBusy() {
    if (m_worker.IsRunning()) return true;
    Finish();
    return false;
}

void CHTTPDownloader::Stop() {
    // Only asks the worker to end; the wait itself is the join in Finish.
    if (m_worker.IsRunning()) m_cancel.Set();
    Finish();
}

bool CHTTPDownloader::Idle() { return !IsBusy(); }

// Called by the read methods once the worker is joined, with no more bytes than are unread. When
// the last byte is taken the buffer is emptied and the position returns to 0, keeping the two in
// step.
void CHTTPDownloader::Consume(size_t bytes) {
    m_readPosition += bytes;
    m_unread.fetch_sub(bytes, std::memory_order_release);
    if (m_readPosition == m_response.size()) {
        m_response.clear();
        m_readPosition = 0;
    }
}

// Takes everything unread. With nothing left it still succeeds and gives an empty text, unlike the
// other reads.
bool CHTTPDownloader::GetText(std::string& text) {
    if (!Idle()) return false;
    const size_t size = GetSize();
    text.assign(reinterpret_cast<const char*>(Unread()), size);
    Consume(size);
    return true;
}

bool CHTTPDownloader::ReadByte(int32_t& value) {
    if (!Idle() || GetSize() < 1) return false;
    value = Unread()[0];
    Consume(1);
    return true;
}

bool CHTTPDownloader::ReadInt(int32_t& value) {
    if (!Idle() || GetSize() < 4) return false;
    const uint8_t* p = Unread();
    // Lowest byte first, whatever the machine's own order: 10 27 00 00 in hex gives 10000. The
    // shifts are done unsigned so that a high top byte does not shift into a sign bit.
    value = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                 (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
    Consume(4);
    return true;
}

bool CHTTPDownloader::ReadFloat(float& value) {
    int32_t bits = 0;
    if (!ReadInt(bits)) return false;
    // The four bytes are taken as the bit pattern of the float, not converted as a number: 00 00
    // 80 3F gives 1.0.
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool CHTTPDownloader::ReadString(std::string& text) {
    if (!Idle() || GetSize() < 1) return false;
    const auto* begin = reinterpret_cast<const char*>(Unread());
    const void* zero = std::memchr(begin, 0, GetSize());
    // Without a terminating zero nothing is consumed, so the same bytes can still be fetched by
    // another read.
    if (!zero) return false;
    const size_t length = static_cast<size_t>(static_cast<const char*>(zero) - begin);
    text.assign(begin, length);
    // The zero is consumed but not returned: "abc" and its zero take four bytes, and an empty
    // string takes one.
    Consume(length + 1);
    return true;
}

// ---- the module

bool CreateHTTPDownloader() {
    // Destroying the old downloader first stops and joins its worker before a new one is built.
    DownloaderSlot().reset();
    DownloaderSlot() = std::make_unique<CHTTPDownloader>();
    RegisterHTTPDownloaderLibrary();
    return true;
}

void DestroyHTTPDownloader() { DownloaderSlot().reset(); }

CHTTPDownloader* GetHTTPDownloader() { return DownloaderSlot().get(); }

// ---- the library

namespace {

using vant3vm::Arg;
using vant3vm::StringArg;

int32_t* HTTPIntRef(vant3vm::SHLLArg** args, size_t n) {
    const vant3vm::SHLLArg* arg = Arg(args, n);
    return arg ? arg->GetIntRef() : nullptr;
}

IString* HTTPStringRef(vant3vm::SHLLArg** args, size_t n) {
    const vant3vm::SHLLArg* arg = Arg(args, n);
    return arg ? arg->GetStringObject() : nullptr;
}

std::string HTTPTextOf(IString* text) {
    const char* value = text ? text->GetString() : nullptr;
    return value ? value : "";
}

// A read into a script variable: the variable changes only when the read
// succeeds.
template <class T, class Read>
bool HTTPReadInto(T* variable, Read&& read) {
    T value{};
    if (!variable || !read(value)) return false;
    *variable = value;
    return true;
}

// A read into the script's string: the variable changes only when the read
// succeeds.
bool HTTPReadTextInto(vant3vm::SHLLArg** args, CHTTPDownloader* downloader,
                      bool (CHTTPDownloader::*read)(std::string&)) {
    IString* text = HTTPStringRef(args, 0);
    std::string value;
    // The variable is tested before the read, so a call without one consumes no bytes.
    if (!text || !downloader || !(downloader->*read)(value)) return false;
    text->SetString(value.c_str());
    return true;
}

bool HTTPConvertInPlace(IString* text, bool toSJIS) {
    if (!text) return false;
    std::string out;
    const std::string in = HTTPTextOf(text);
    const bool complete = toSJIS ? ConvertUTF8ToSJIS(out, in) : ConvertSJISToUTF8(out, in);
    // Written even when the conversion was incomplete; here false means a partial result, not an
    // unchanged variable.
    text->SetString(out.c_str());
    return complete;
}

}  // namespace

void HTTPDownloaderDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (result == nullptr) return;
    // May be null outside the module's lifetime. The calls that need a downloader then give false
    // or 0, while the text conversions and letter codings work without one.
    CHTTPDownloader* downloader = GetHTTPDownloader();
    switch (index) {
    case kHTTPGet: result->SetBool(downloader && downloader->Get(StringArg(args, 0))); return;
    case kHTTPPost: result->SetBool(downloader && downloader->Post(StringArg(args, 0), StringArg(args, 1))); return;
    case kHTTPIsBusy: result->SetBool(downloader && downloader->IsBusy()); return;
    case kHTTPStop:
        if (downloader) downloader->Stop();
        result->SetType(vant3vm::kTypeVoid);
        return;
    case kHTTPGetSize: result->SetInt(downloader ? static_cast<int32_t>(downloader->GetSize()) : 0); return;
    case kHTTPGetText: result->SetBool(HTTPReadTextInto(args, downloader, &CHTTPDownloader::GetText)); return;
    case kHTTPReadByte:
        result->SetBool(downloader &&
                        HTTPReadInto(HTTPIntRef(args, 0), [&](int32_t& v) { return downloader->ReadByte(v); }));
        return;
    case kHTTPReadInt:
        result->SetBool(downloader &&
                        HTTPReadInto(HTTPIntRef(args, 0), [&](int32_t& v) { return downloader->ReadInt(v); }));
        return;
    case kHTTPReadFloat: {
        const vant3vm::SHLLArg* arg = Arg(args, 0);
        result->SetBool(downloader && HTTPReadInto(arg ? arg->GetFloatRef() : nullptr,
                                               [&](float& v) { return downloader->ReadFloat(v); }));
        return;
    }
    case kHTTPReadString: result->SetBool(HTTPReadTextInto(args, downloader, &CHTTPDownloader::ReadString)); return;
    case kHTTPUTF8ToSJIS: result->SetBool(HTTPConvertInPlace(HTTPStringRef(args, 0), true)); return;
    case kHTTPSJISToUTF8: result->SetBool(HTTPConvertInPlace(HTTPStringRef(args, 0), false)); return;
    case kHTTPEncodeLetters: {
        IString* text = HTTPStringRef(args, 0);
        if (text) text->SetString(EncodeLetters(HTTPTextOf(text)).c_str());
        result->SetBool(text != nullptr);
        return;
    }
    case kHTTPDecodeLetters: {
        IString* text = HTTPStringRef(args, 0);
        std::string decoded;
        // The script's text is replaced only after a full decode, so an odd number of letters
        // leaves it unchanged.
        const bool ok = text && DecodeLetters(HTTPTextOf(text), decoded);
        if (ok) text->SetString(decoded.c_str());
        result->SetBool(ok);
        return;
    }
    default: result->SetInvalid(); return;
    }
}

void RegisterHTTPDownloaderLibrary() {
    static_cast<void>(hllbinder::RegisterDispatcher("HTTPDownloader", &HTTPDownloaderDispatch));
}

}  // namespace httpdownloader
