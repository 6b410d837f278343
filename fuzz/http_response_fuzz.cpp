// Feeds arbitrary response bodies to the script's HTTP downloader as a game's
// server would send them: a loopback server answers the request with the
// body, and the downloader's reads take it apart in the order the input
// asks, each piece then converted between the two encodings and decoded
// from letters as a script does. The input is the reads (a byte each), the
// member marker, then the body; without a marker the whole input is a body
// read as text. What the reads take must add up to what came.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/sjis.h"
#include "fuzz_support.h"
#include "shell/libraries/os/http_downloader_library.h"
#include "support/loopback_http_server.h"

namespace {

// Every text a script reads is converted and decoded as it may be.
void TakeText(const std::string& text) {
    std::string converted;
    static_cast<void>(ConvertSJISToUTF8(converted, text));
    static_cast<void>(ConvertUTF8ToSJIS(converted, text));
    static_cast<void>(httpdownloader::DecodeLetters(text, converted));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::InstallQuietDialogs();
    // A proxy named by the environment is never asked for the loopback
    // server.
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20) + 4096) return 0;
    const std::vector<std::string_view> members = fuzzsupport::CutIntoMembers(data, size, 2);
    const std::string_view reads = members.size() == 2 ? members[0] : std::string_view("\x04", 1);
    const std::string body(members.back());

    // A server of its own for each input: its connections' threads end with
    // it.
    testsupport::CLoopbackHttpServer server;
    if (!server.IsListening()) std::abort();
    server.Route("/r", {200, body});
    httpdownloader::CHTTPDownloader downloader;
    if (!downloader.Get("http://127.0.0.1:" + std::to_string(server.Port()) + "/r")) std::abort();
    while (downloader.IsBusy()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (downloader.GetSize() != body.size()) std::abort();

    size_t left = body.size();
    for (const char read : reads) {
        int32_t number = 0;
        float real = 0;
        std::string text;
        switch (static_cast<uint8_t>(read) % 6) {
        case 0:
            if (downloader.ReadByte(number)) left -= 1;
            break;
        case 1:
            if (downloader.ReadInt(number)) left -= 4;
            break;
        case 2:
            if (downloader.ReadFloat(real)) left -= 4;
            break;
        case 3:
            if (downloader.ReadString(text)) {
                left -= text.size() + 1;
                TakeText(text);
            }
            break;
        case 4:
            if (downloader.GetText(text)) {
                left = 0;
                TakeText(text);
            }
            break;
        default: break;
        }
        if (downloader.GetSize() != left) std::abort();
    }
    return 0;
}
