#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace platform::net {

namespace {

// libcurl's global set-up is not thread-safe; requests start on several
// threads over a run.
bool EnsureCurlReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

struct SHttpTransfer {
    const SHttpRequest* request;
    const HttpBodySink* sink;
    const HttpCancelCheck* cancelled;
    size_t received = 0;
    bool truncated = false;
    bool stopped = false;

    bool AskCancelled() {
        if (!stopped && *cancelled && (*cancelled)()) stopped = true;
        return stopped;
    }
};

size_t OnHttpBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<SHttpTransfer*>(user);
    const size_t bytes = size * count;
    if (transfer->AskCancelled()) return 0;
    const size_t room = transfer->request->maxBodyBytes - transfer->received;
    const size_t taken = bytes < room ? bytes : room;
    if (taken > 0 && *transfer->sink) (*transfer->sink)(data, taken);
    transfer->received += taken;
    if (taken < bytes) {
        transfer->truncated = true;
        return 0;
    }
    return bytes;
}

int OnHttpProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<SHttpTransfer*>(user)->AskCancelled() ? 1 : 0;
}

bool HasHttpScheme(const std::string& url) {
    auto starts = [&](const char* prefix) {
        const std::string p(prefix);
        if (url.size() < p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != p[i]) return false;
        }
        return true;
    };
    return starts("http://") || starts("https://");
}

struct SCurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SHeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

SHttpResult PerformHttpRequest(const SHttpRequest& request, const HttpBodySink& sink,
                               const HttpCancelCheck& cancelled) {
    SHttpResult result;
    if (!HasHttpScheme(request.url)) {
        result.error = "not an http or https address";
        return result;
    }
    if (!EnsureCurlReady()) {
        result.error = "libcurl could not be initialised";
        return result;
    }
    std::unique_ptr<CURL, SCurlDeleter> curl(curl_easy_init());
    if (!curl) {
        result.error = "libcurl could not make a request";
        return result;
    }
    CURL* handle = curl.get();
    SHttpTransfer transfer{&request, &sink, &cancelled};
    char errorText[CURL_ERROR_SIZE] = {};

    std::unique_ptr<curl_slist, SHeaderListDeleter> headers;
    for (const std::string& line : request.headers) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown) {
            result.error = "out of memory";
            return result;
        }
        static_cast<void>(headers.release());
        headers.reset(grown);
    }

    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed as the system's own HTTP client follows them,
    // never to another kind of address.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char* caFile = std::getenv("TOVAR_CA_FILE"); caFile && *caFile)
        curl_easy_setopt(handle, CURLOPT_CAINFO, caFile);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(request.lowSpeedBytes));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.lowSpeedSeconds));
    if (!request.userAgent.empty()) curl_easy_setopt(handle, CURLOPT_USERAGENT, request.userAgent.c_str());
    if (headers) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    if (request.post) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postData.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.postData.data());
    }
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &OnHttpBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &OnHttpProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = curl_easy_perform(handle);
    long status = 0;
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
        result.status = static_cast<int32_t>(status);
    result.cancelled = transfer.stopped;
    result.truncated = transfer.truncated;
    result.complete = code == CURLE_OK;
    if (!result.complete) {
        if (result.cancelled) result.error = "cancelled";
        else if (result.truncated) result.error = "response larger than the limit";
        else result.error = errorText[0] ? errorText : curl_easy_strerror(code);
    }
    return result;
}

}  // namespace platform::net
