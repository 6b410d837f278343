// The script's "HTTPDownloader" library: one GET or POST at a time on a
// worker thread while the script runs on, the body read afterwards whole or
// piece by piece, conversion between UTF-8 and Shift-JIS, and a
// two-letters-per-byte encoding for binary data in addresses and forms.
//
// Addresses keep their old form: "http://" or "https://" (or neither), the
// host, an optional ":port", then "/" and the object. http goes to port 80
// unless a port is named; https is TLS with certificate verification, on
// port 443 unless a port is named. A request that fails or answers an error
// status still leaves what body came, and is written to the log.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/thread.h"
#include "platform/net/http_client.h"

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace httpdownloader {

enum EHTTPDownloaderFunction : unsigned {
    kHTTPGet = 0,
    kHTTPPost = 1,
    kHTTPIsBusy = 2,
    kHTTPStop = 3,
    kHTTPGetSize = 4,
    kHTTPGetText = 5,
    kHTTPReadByte = 6,
    kHTTPReadInt = 7,
    kHTTPReadFloat = 8,
    kHTTPReadString = 9,
    kHTTPUTF8ToSJIS = 10,
    kHTTPSJISToUTF8 = 11,
    kHTTPEncodeLetters = 12,
    kHTTPDecodeLetters = 13,
    kHTTPFunctionCount = 14,
};

struct SHTTPAddress {
    bool secure = false;
    std::string host;
    uint32_t port = 80;
    // After the first '/' following the host, without it.
    std::string object;
};

SHTTPAddress SplitHTTPAddress(const std::string& url);
// The address libcurl is given: scheme, host, port and object.
std::string RequestURL(const SHTTPAddress& address);

// Each byte b becomes the letters 'A' + b / 26 and 'A' + b % 26.
std::string EncodeLetters(const std::string& text);
// False, leaving out as it was, for an odd length.
bool DecodeLetters(const std::string& text, std::string& out);

// How long a request may take to connect or stall, and how large a body may
// grow.
struct SHTTPLimits {
    uint32_t connectTimeoutMs = 30000;
    uint32_t lowSpeedSeconds = 60;
    size_t maxBodyBytes = size_t{64} << 20;
};

class CHTTPDownloader {
public:
    CHTTPDownloader() = default;
    // Stops the request.
    virtual ~CHTTPDownloader();
    CHTTPDownloader(const CHTTPDownloader&) = delete;
    CHTTPDownloader& operator=(const CHTTPDownloader&) = delete;

    bool Get(const std::string& url);
    bool Post(const std::string& url, const std::string& data);
    // When the worker has ended it is joined here.
    bool IsBusy();
    // Cancels a running request and joins its worker.
    void Stop();
    // Bytes unread, also while the worker still appends.
    size_t GetSize() const { return m_unread.load(std::memory_order_acquire); }

    // False while busy; each removes what it reads from the front.
    bool GetText(std::string& text);
    bool ReadByte(int32_t& value);
    bool ReadInt(int32_t& value);
    bool ReadFloat(float& value);
    bool ReadString(std::string& text);

    void SetLimits(const SHTTPLimits& limits) { m_limits = limits; }

private:
    bool Start(const std::string& url, bool post, const std::string& data);
    // Joins an ended worker, closes its event and logs how it went.
    void Finish();
    static unsigned WorkerEntry(void* self);
    void Work();
    // True with the worker ended and joined.
    bool Idle();
    const uint8_t* Unread() const { return m_response.data() + m_readPosition; }
    void Consume(size_t bytes);

    thread::CThread m_worker;
    thread::CEvent m_cancel;
    bool m_joined = true;
    std::string m_url;
    bool m_post = false;
    std::string m_postData;
    // Written by the worker only while it runs; read by the script's thread
    // only after the join.
    std::vector<uint8_t> m_response;
    platform::net::SHttpResult m_result;
    size_t m_readPosition = 0;
    std::atomic<size_t> m_unread{0};
    SHTTPLimits m_limits;
};

// The factory step: destroys a downloader (stopping its request) and makes a
// new idle one; serves the library. Always true.
bool CreateHTTPDownloader();
void DestroyHTTPDownloader();
// Null outside a generation of modules.
CHTTPDownloader* GetHTTPDownloader();

void HTTPDownloaderDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterHTTPDownloaderLibrary();

}  // namespace httpdownloader
