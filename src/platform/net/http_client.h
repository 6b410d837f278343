// One HTTP or HTTPS request through libcurl, run to its end on the calling
// thread.
//
// https is TLS with the peer's certificate and name verified, against the
// system's certificate store, or against the certificate authorities in the
// file named by TOVAR_CA_FILE when that is set (tests name their own
// authority this way). A connection that takes too long to open, or a
// transfer that stalls, ends the request; so does a body past the size cap.
// The caller stops a request from another thread through the cancel check,
// which is asked while data arrives and at least about once a second while
// none does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::net {

struct SHttpRequest {
    // With its scheme: http:// or https://; other schemes are refused.
    std::string url;
    bool post = false;
    // The body of a POST (may be empty).
    std::string postData;
    // Whole header lines ("Name: value").
    std::vector<std::string> headers;
    std::string userAgent;
    uint32_t connectTimeoutMs = 30000;
    // The transfer ends when fewer than lowSpeedBytes a second arrive for
    // lowSpeedSeconds seconds.
    uint32_t lowSpeedBytes = 1;
    uint32_t lowSpeedSeconds = 60;
    // Body bytes past the cap are not delivered, and end the transfer.
    size_t maxBodyBytes = size_t{64} << 20;
};

struct SHttpResult {
    // The whole body arrived.
    bool complete = false;
    bool cancelled = false;
    // The body was longer than the cap.
    bool truncated = false;
    // The response's status code; 0 when none came.
    int32_t status = 0;
    // What went wrong, for the log; empty after a complete transfer.
    std::string error;
};

// Receives each piece of the body as it arrives.
using HttpBodySink = std::function<void(const char* data, size_t size)>;
// True asks the request to stop.
using HttpCancelCheck = std::function<bool()>;

SHttpResult PerformHttpRequest(const SHttpRequest& request, const HttpBodySink& sink, const HttpCancelCheck& cancelled);

}  // namespace platform::net
