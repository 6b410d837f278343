/*
 * Runs one blocking http or https request through a libcurl loaded at run time, and reports
 * status, cancellation, truncation and an error text in the result. The first request to pass the
 * scheme check loads the library and fills a function table that later requests on any thread
 * share. Each request then has its own curl handle and its own transfer state on the stack. While
 * the transfer runs, libcurl calls back into that state to pass body bytes to the sink, remember
 * redirect targets and ask whether to stop. Afterwards the same state decides which error the
 * caller sees.
 */
#include "platform/net/http_client.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace platform::net {

namespace {

// libcurl is opened on the first request, not linked: its TLS, name and
// authentication libraries are dozens of shared objects that every start of
// the runtime would otherwise map and relocate before the first frame, for
// a library most games never call. The name is the ABI's, the one a link
// against libcurl would record.
struct SCurlApi {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

// The function type is deduced from the table's field, so the untyped address from dlsym takes the
// signature declared in curl's header.
template <typename Function>
bool FindCurlFunction(void* library, const char* name, Function& out) {
    out = reinterpret_cast<Function>(::dlsym(library, name));
    return out != nullptr;
}

// libcurl's global set-up is not thread-safe; requests start on several
// threads over a run. Null when libcurl cannot be opened or set up; the
// library stays loaded for the rest of the run.
const SCurlApi* CurlApi() {
    static std::once_flag once;
    static SCurlApi api;
    static bool ready = false;
    // Threads arriving during the load wait here for its outcome. An early return still counts as
    // done, so a failed load is not tried again and later requests get null as well.
    std::call_once(once, [] {
        void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        SCurlApi found;
        if (!FindCurlFunction(library, "curl_global_init", found.globalInit) ||
            !FindCurlFunction(library, "curl_easy_init", found.easyInit) ||
            !FindCurlFunction(library, "curl_easy_cleanup", found.easyCleanup) ||
            !FindCurlFunction(library, "curl_easy_setopt", found.easySetopt) ||
            !FindCurlFunction(library, "curl_easy_perform", found.easyPerform) ||
            !FindCurlFunction(library, "curl_easy_getinfo", found.easyGetinfo) ||
            !FindCurlFunction(library, "curl_easy_strerror", found.easyStrerror) ||
            !FindCurlFunction(library, "curl_slist_append", found.slistAppend) ||
            !FindCurlFunction(library, "curl_slist_free_all", found.slistFreeAll))
            return;
        // The table is published only after every lookup and the global set-up succeeded, so
        // callers never see a partly filled one.
        if (found.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return;
        api = found;
        ready = true;
    });
    return ready ? &api : nullptr;
}

// Per-request state, given to the callbacks as their user pointer. It borrows the caller's
// request, sink and check, which must outlive the transfer. The callbacks run on the thread inside
// easyPerform, so no lock is needed.
struct SHttpTransfer {
    const SHttpRequest* request;
    const HttpBodySink* sink;
    const HttpCancelCheck* cancelled;
    size_t received = 0;
    bool truncated = false;
    bool stopped = false;
    // The Location of the last response that named one.
    std::string location;

    // The answer latches: after the first yes the caller's check is not asked again. An unset
    // check means the request cannot be cancelled.
    bool AskCancelled() {
        if (!stopped && *cancelled && (*cancelled)()) stopped = true;
        return stopped;
    }
};

// Returning a count other than the one offered makes libcurl abort the transfer. With a limit of
// 100 and 90 received, a chunk of 20 has room for 10: the sink gets those 10, truncated is set and
// 0 is returned. A body of exactly 100 is not truncated.
size_t OnHttpBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<SHttpTransfer*>(user);
    const size_t bytes = size * count;
    if (transfer->AskCancelled()) return 0;
    // received never exceeds maxBodyBytes, because taken is capped by room, so this subtraction
    // cannot wrap.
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

// Each header line of each response, redirects included.
size_t OnHttpHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<SHttpTransfer*>(user);
    const size_t bytes = size * count;
    // The data has no terminating zero, so the line is bounded by its length.
    std::string_view line(data, bytes);
    constexpr std::string_view kName = "location:";
    // Guards the indexing below; a bare name without anything after it is ignored.
    if (line.size() > kName.size()) {
        bool named = true;
        for (size_t i = 0; i < kName.size() && named; ++i) {
            char c = line[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            named = c == kName[i];
        }
        if (named) {
            line.remove_prefix(kName.size());
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
                line.remove_suffix(1);
            // "LOCATION: /next\r\n" is stored as "/next". A later response's value overwrites it,
            // so after a chain of redirects the last one remains.
            transfer->location.assign(line);
        }
    }
    return bytes;
}

// A nonzero return aborts the transfer. libcurl also calls this while no data arrives, so a
// stalled request can still be cancelled.
int OnHttpProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<SHttpTransfer*>(user)->AskCancelled() ? 1 : 0;
}

// The prefix is lower case; the address's scheme may be in any case.
bool HasScheme(const std::string& url, const char* prefix) {
    const std::string p(prefix);
    if (url.size() < p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != p[i]) return false;
    }
    return true;
}

bool HasHttpScheme(const std::string& url) { return HasScheme(url, "http://") || HasScheme(url, "https://"); }

struct SCurlDeleter {
    const SCurlApi* api;
    void operator()(CURL* handle) const { api->easyCleanup(handle); }
};
struct SHeaderListDeleter {
    const SCurlApi* api;
    void operator()(curl_slist* list) const { api->slistFreeAll(list); }
};

}  // namespace

SHttpResult PerformHttpRequest(const SHttpRequest& request, const HttpBodySink& sink,
                               const HttpCancelCheck& cancelled) {
    SHttpResult result;
    if (!HasHttpScheme(request.url)) {
        result.error = "not an http or https address";
        return result;
    }
    const SCurlApi* api = CurlApi();
    if (!api) {
        result.error = "libcurl could not be loaded or initialised";
        return result;
    }
    std::unique_ptr<CURL, SCurlDeleter> curl(api->easyInit(), SCurlDeleter{api});
    if (!curl) {
        result.error = "libcurl could not make a request";
        return result;
    }
    CURL* handle = curl.get();
    SHttpTransfer transfer{&request, &sink, &cancelled};
    // Starts empty so that an untouched buffer can be told from a message written by libcurl.
    char errorText[CURL_ERROR_SIZE] = {};

    std::unique_ptr<curl_slist, SHeaderListDeleter> headers(nullptr, SHeaderListDeleter{api});
    for (const std::string& line : request.headers) {
        // On failure the append returns null and leaves the old list intact, still owned by
        // headers and freed on return.
        curl_slist* grown = api->slistAppend(headers.get(), line.c_str());
        if (!grown) {
            result.error = "out of memory";
            return result;
        }
        // The append usually returns the same head it was given. Ownership must be released before
        // the reset, or the reset would free the list it is about to hold.
        static_cast<void>(headers.release());
        headers.reset(grown);
    }

    api->easySetopt(handle, CURLOPT_URL, request.url.c_str());
    api->easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed as the system's own HTTP client follows them,
    // never to another kind of address, and never from https down to plain
    // http, which would send the path and its query in the clear.
    const bool secure = HasScheme(request.url, "https://");
    api->easySetopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    api->easySetopt(handle, CURLOPT_MAXREDIRS, 10L);
    api->easySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    // Keeps libcurl from using signals for its timeouts, which would be unsafe with requests on
    // several threads.
    api->easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
    api->easySetopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    api->easySetopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Names another file of certificate authorities; verification stays on. An empty value counts
    // as unset.
    if (const char* caFile = std::getenv("TOVAR_CA_FILE"); caFile && *caFile)
        api->easySetopt(handle, CURLOPT_CAINFO, caFile);
    // easySetopt is variadic and reads a long for these options, so the casts are required:
    // nothing converts the argument's type.
    api->easySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    // Aborts when the speed stays below lowSpeedBytes per second for lowSpeedSeconds. No total
    // time limit is set, so a long but steady download may finish.
    api->easySetopt(handle, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(request.lowSpeedBytes));
    api->easySetopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.lowSpeedSeconds));
    if (!request.userAgent.empty()) api->easySetopt(handle, CURLOPT_USERAGENT, request.userAgent.c_str());
    if (headers) api->easySetopt(handle, CURLOPT_HTTPHEADER, headers.get());
    if (request.post) {
        api->easySetopt(handle, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes. libcurl does not copy the data, so
        // the request must stay unchanged until easyPerform returns.
        api->easySetopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postData.size()));
        api->easySetopt(handle, CURLOPT_POSTFIELDS, request.postData.data());
    }
    api->easySetopt(handle, CURLOPT_WRITEFUNCTION, &OnHttpBody);
    api->easySetopt(handle, CURLOPT_WRITEDATA, &transfer);
    api->easySetopt(handle, CURLOPT_HEADERFUNCTION, &OnHttpHeader);
    api->easySetopt(handle, CURLOPT_HEADERDATA, &transfer);
    // Progress callbacks are off by default; without this line OnHttpProgress would not be called.
    api->easySetopt(handle, CURLOPT_NOPROGRESS, 0L);
    api->easySetopt(handle, CURLOPT_XFERINFOFUNCTION, &OnHttpProgress);
    api->easySetopt(handle, CURLOPT_XFERINFODATA, &transfer);
    api->easySetopt(handle, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = api->easyPerform(handle);
    long status = 0;
    if (api->easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
        result.status = static_cast<int32_t>(status);
    result.cancelled = transfer.stopped;
    result.truncated = transfer.truncated;
    // Complete means the transfer finished, not that the server agreed: a 404 with its whole body
    // is complete, with the status telling the difference.
    result.complete = code == CURLE_OK;
    if (!result.complete) {
        // The refused step is the last response's redirect.
        const bool downgrade =
            secure && code == CURLE_UNSUPPORTED_PROTOCOL && HasScheme(transfer.location, "http://");
        // Our own reasons come before libcurl's text, since a stop requested by a callback reaches
        // libcurl only as a generic abort or write error.
        if (result.cancelled) result.error = "cancelled";
        else if (downgrade) result.error = "redirect from https to plain http refused: " + transfer.location;
        else if (result.truncated) result.error = "response larger than the limit";
        else result.error = errorText[0] ? errorText : api->easyStrerror(code);
    }
    return result;
}

}  // namespace platform::net
