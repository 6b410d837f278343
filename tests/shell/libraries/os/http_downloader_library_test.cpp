/*
 * Tests the downloader on several levels: its address and letter helpers as plain functions, its
 * script functions against a loopback server, and the downloader object and its dispatcher without
 * a script. A script test routes replies on a server, writes its calls with CHTTPScript and passes
 * them to Run, which fills the string globals, executes the script and returns the stack and
 * variables. Requests go on in the background, so scripts poll IsBusy or GetSize before they read
 * a body. Failures reach the tests as lines in the fixture's log sink, since Get returns true even
 * for a request that fails later. Limits have to be set on the downloader before the script starts
 * its request.
 */
#include "shell/libraries/os/http_downloader_library.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "foundation/main_system.h"
#include "shell/libraries/output_log_library.h"
#include "support/await.h"
#include "support/fake_main_system.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"
#include "support/vm_fixture.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/system_library.h"

namespace {

using httpdownloader::CHTTPDownloader;
using testsupport::CLoopbackHttpServer;
using testsupport::SHttpServerReply;
using Strings = std::vector<std::string>;

// ---- addresses and letters

TEST(HTTPDownloaderAddress, SplitsHostPortAndObject) {
    struct SCase {
        const char* url;
        bool secure;
        const char* host;
        uint32_t port;
        const char* object;
        const char* request;
    };
    // In the last case the colon after "ftp" starts a port without digits, which gives 0. One
    // slash is then taken as the separator and the other stays in the object, hence the double
    // slash in the request.
    const SCase cases[] = {
        {"http://h:8080/a/b.php?x=1", false, "h", 8080, "a/b.php?x=1", "http://h:8080/a/b.php?x=1"},
        {"example.com", false, "example.com", 80, "", "http://example.com:80/"},
        {"http://example.com/", false, "example.com", 80, "", "http://example.com:80/"},
        // https is sent as TLS, to its own port unless one is named.
        {"https://secure.example/p", true, "secure.example", 443, "p", "https://secure.example:443/p"},
        {"https://h:8443/x/y", true, "h", 8443, "x/y", "https://h:8443/x/y"},
        // The port is the digits after the colon.
        {"http://h:81x/", false, "h", 81, "", "http://h:81/"},
        // Only a leading scheme counts; the colon of another is a port.
        {"ftp://h/f", false, "ftp", 0, "/h/f", "http://ftp:0//h/f"},
    };
    for (const SCase& c : cases) {
        const httpdownloader::SHTTPAddress a = httpdownloader::SplitHTTPAddress(c.url);
        EXPECT_EQ(a.secure, c.secure) << c.url;
        EXPECT_EQ(a.host, c.host) << c.url;
        EXPECT_EQ(a.port, c.port) << c.url;
        EXPECT_EQ(a.object, c.object) << c.url;
        EXPECT_EQ(httpdownloader::RequestURL(a), c.request) << c.url;
    }
}

TEST(HTTPDownloaderLetters, EncodeAndDecode) {
    // A byte becomes two letters, its quotient and remainder by 26 counted from A. 'A' is 65, or 2
    // * 26 + 13, which gives C and N; 255 is 9 * 26 + 21, which gives J and V.
    EXPECT_EQ(httpdownloader::EncodeLetters("A"), "CN");
    EXPECT_EQ(httpdownloader::EncodeLetters(std::string("\x00\xff", 2)), "AAJV");
    std::string out = "unchanged";
    EXPECT_TRUE(httpdownloader::DecodeLetters("CN", out));
    EXPECT_EQ(out, "A");
    EXPECT_TRUE(httpdownloader::DecodeLetters("", out));
    EXPECT_EQ(out, "");
    out = "unchanged";
    // Letters are read in pairs, so an odd number of them is refused, and the output keeps its old
    // text even though the first pair was good.
    EXPECT_FALSE(httpdownloader::DecodeLetters("CNA", out));
    EXPECT_EQ(out, "unchanged");
    // All 256 byte values make the round trip, the zero byte included, so neither direction may
    // treat the text as ending at a zero.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    ASSERT_TRUE(httpdownloader::DecodeLetters(httpdownloader::EncodeLetters(all), out));
    EXPECT_EQ(out, all);
}

// ---- the downloader against a loopback server

// A log viewer's sink that keeps the log lines.
class CHTTPLogLines final : public IOutputLog {
public:
    virtual ~CHTTPLogLines() = default;
    Strings lines;
    // The sink is a member of the fixture, so references are not counted and Release never deletes
    // it. The fixed results merely look like those of an object that is still held.
    int32_t AddRef() override { return 2; }
    int32_t Release() override { return 1; }
    int AddChannel(const char*) override { return 0; }
    void Append(int, const char*) override {}
    void Clear(int) override {}
    bool SaveToFile(int, const char*) override { return false; }
    bool SetFileName(int, const char*) override { return false; }
    bool ClearFileName(int) override { return false; }
    // The lines arrive in the code page and are kept as UTF-8, so that they can be compared with
    // the Japanese literals in the tests.
    void AppendToScriptChannel(const char* text) override { lines.push_back(vmtest::Utf8(text)); }
    void SaveBackup() override {}
    void LoadBackup() override {}

    // Searches for a part of a line, because the log lines carry more text than the tests want to
    // fix, such as the details of a failure.
    bool Mentions(const std::string& part) const {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
};

const char* const kHTTPLibrary = R"(
library HTTPDownloader
    function bool Get(string url)
    function bool Post(string url, string data)
    function bool IsBusy()
    function void Stop()
    function int GetSize()
    function bool GetText(ref string text)
    function bool ReadByte(ref int value)
    function bool ReadInt(ref int value)
    function bool ReadFloat(ref float value)
    function bool ReadString(ref string text)
    function bool UTF8ToSJIS(ref string text)
    function bool SJISToUTF8(ref string text)
    function bool EncodeLetters(ref string text)
    function bool DecodeLetters(ref string text)
end
)";

// Run fills this many slots from 0 on, so the string globals have to stay in front of the int and
// the float.
constexpr int kHTTPStringGlobals = 4;
// Globals: strings t0..t3 (slots 0-3), int n (4), float x (5).
const char* const kHTTPGlobals =
    "global string t0\nglobal string t1\nglobal string t2\nglobal string t3\nglobal int n\nglobal float x\n";
constexpr int kHTTPIntSlot = 4;
constexpr int kHTTPFloatSlot = 5;

// A script's body, written call by call; every result stays on the stack.
class CHTTPScript {
public:
    void Text(const std::string& text) { m_body += "    NewString " + vmtest::Literal(text) + "\n"; }
    void Number(int32_t value) { m_body += "    Push " + std::to_string(value) + "\n"; }
    void Call(const char* function) { m_body += std::string("    CallHll HTTPDownloader.") + function + ", 0\n"; }
    // Passes a string variable for a ref parameter: Ref 1 loads its page number from the slot.
    void StringVariable(int slot) {
        m_body += "    PushGlobalPage\n    Push " + std::to_string(slot) + "\n    Ref 1\n";
    }
    // Passes an int or float variable for a ref parameter as its page and slot, with no Ref 1, so
    // that the function can write to the slot.
    void ValueVariable(int slot) { m_body += "    PushGlobalPage\n    Push " + std::to_string(slot) + "\n"; }
    // Sleeps in steps of 5 ms until the request has ended.
    void WaitWhileBusy() { Loop("    CallHll HTTPDownloader.IsBusy, 0\n"); }
    // Sleeps until at least that many bytes arrived.
    void WaitForBytes(int32_t bytes) {
        // The condition is "size < bytes", so the loop ends as soon as enough has arrived, even if
        // the request is still running.
        Loop("    CallHll HTTPDownloader.GetSize, 0\n    Push " + std::to_string(bytes) + "\n    IntLess\n");
    }
    std::string Source() const {
        // The system library is declared as far as Sleep because the waiting loops call it.
        return std::string(kHTTPGlobals) + vmtest::kSystemLibraryThroughSleep + kHTTPLibrary + "function int main()\n" +
               m_body + "    Push 0\n    Return\nend\n";
    }

private:
    // Repeats while the condition leaves a value other than zero. IfZero takes that value off the
    // stack, so the polls add nothing to the results the tests compare, however many there are.
    // The counter keeps labels apart: the first loop uses wait0 and wait0_done, the next wait1.
    void Loop(const std::string& condition) {
        const std::string label = "wait" + std::to_string(m_labels++);
        m_body += label + ":\n" + condition + "    IfZero " + label +
                  "_done\n    Push 5\n    CallHll system.Sleep, 0\n" +
                  "    Jump " + label + "\n" + label + "_done:\n";
    }
    std::string m_body;
    int m_labels = 0;
};

// A proxy named by the environment is never asked for the loopback server.
class CLoopbackWithoutProxy {
public:
    // Both spellings are set because programs differ in which one they read. Hosts are listed
    // without a port, as the loopback servers get a new one each time.
    CLoopbackWithoutProxy() : m_lower("no_proxy", "127.0.0.1,localhost"), m_upper("NO_PROXY", "127.0.0.1,localhost") {}

private:
    testsupport::CScopedEnv m_lower;
    testsupport::CScopedEnv m_upper;
};

class HTTPDownloaderScript : public ::testing::Test {
protected:
    HTTPDownloaderScript() {
        // These scripts really call system.Sleep, so the machine's own system library has to be
        // registered as well.
        vant3vm::RegisterSystemLibrary();
        httpdownloader::CreateHTTPDownloader();
        outputlog::ReleaseOutputLog();
    }
    ~HTTPDownloaderScript() override {
        httpdownloader::DestroyHTTPDownloader();
        hllbinder::RegisterDispatcher("HTTPDownloader", nullptr);
        vmtest::ForgetMachineLibraries();
        // The log sink dies with the fixture, so the output log must let go of it before the next
        // test.
        outputlog::ReleaseOutputLog();
        mainsystem::SetMainSystem(nullptr);
    }

    // What a script left behind, copied out while its virtual machine was alive: the stack, the
    // four strings, the int and the float.
    struct SOutcome {
        std::vector<int32_t> stack;
        Strings texts;
        int32_t number = 0;
        float real = 0;
    };

    // Runs the script with its string globals set to the texts given.
    SOutcome Run(const CHTTPScript& script, const Strings& texts = {}) {
        // The virtual machine is new for each run, while the downloader belongs to the test
        // fixture and carries its limits and its state from one run to the next.
        vmtest::CVMFixture f;
        f.Start(script.Source());
        SOutcome outcome;
        if (::testing::Test::HasFatalFailure()) return outcome;
        // Failure messages find the sink through the main system under this interface, so it must
        // be registered before the script starts a request.
        f.system.Register(kIID_IOutputLog, &log);
        mainsystem::SetMainSystem(&f.system);
        vant3vm::CPageTable& table = f.Vm().GetPageTable();
        const int32_t globals = table.GetGlobalPageNumber();
        std::vector<int32_t> pages;
        for (int slot = 0; slot < kHTTPStringGlobals; ++slot) {
            // Slots without a given text start out as empty strings.
            const int32_t page = table.CreateStringPage(slot < static_cast<int>(texts.size()) ? texts[slot] : "");
            EXPECT_TRUE(table.SetVariable(globals, slot, page));
            table.AddRef(page);  // ours, past the end of main
            pages.push_back(page);
        }
        f.RunToHalt();
        EXPECT_EQ(f.dialogs.Texts(), Strings{vmtest::kEndOfMain});
        outcome.stack = f.Stack();
        for (const int32_t page : pages) {
            const vant3vm::CStringPage* text = table.GetStringPage(page);
            outcome.texts.push_back(text && text->Get() ? text->Get() : "<none>");
            table.Release(page);
        }
        outcome.number = vmtest::GlobalSlot(f, kHTTPIntSlot);
        // A float variable is kept as a 32-bit word, so its bits are reinterpreted and not
        // converted as a number.
        outcome.real = std::bit_cast<float>(vmtest::GlobalSlot(f, kHTTPFloatSlot));
        return outcome;
    }

    std::string Address(const CLoopbackHttpServer& server, const std::string& target, bool secure = false) {
        return std::string(secure ? "https" : "http") + "://127.0.0.1:" + std::to_string(server.Port()) + target;
    }

    CHTTPLogLines log;
    // Members are built before the constructor's body runs, so the variables are in place when the
    // downloader is created.
    CLoopbackWithoutProxy noProxy;
};

TEST_F(HTTPDownloaderScript, GetAndPostDeliverTheirBodies) {
    CLoopbackHttpServer server;
    ASSERT_TRUE(server.IsListening());
    server.Route("/a/b.php?x=1", {200, "hello"});
    server.Route("/form", {200, "posted"});
    CHTTPScript s;
    // The text is pushed first and the call written after it. The comma merely keeps an argument
    // and its call together on one line.
    s.Text(Address(server, "/a/b.php?x=1")), s.Call("Get");
    s.WaitWhileBusy();
    s.Call("GetSize");
    s.StringVariable(0), s.Call("GetText");
    s.Call("GetSize");
    s.Text(Address(server, "/form")), s.Text("name=%E3%81%82&x=1"), s.Call("Post");
    s.WaitWhileBusy();
    s.StringVariable(1), s.Call("GetText");
    const SOutcome out = Run(s, {"old", "old"});
    // Get, size 5, GetText, size 0, Post, GetText. The 0 shows that GetText takes the body away as
    // it reads it.
    EXPECT_EQ(out.stack, (std::vector<int32_t>{1, 5, 1, 0, 1, 1}));
    EXPECT_EQ(out.texts[0], "hello");
    EXPECT_EQ(out.texts[1], "posted");

    const std::vector<testsupport::SHttpServerRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/a/b.php?x=1");
    EXPECT_EQ(requests[0].headers.at("user-agent"), "Downloader");
    // The referer is the host alone, without scheme or port.
    EXPECT_EQ(requests[0].headers.at("referer"), "127.0.0.1");
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].target, "/form");
    EXPECT_EQ(requests[1].headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[1].body, "name=%E3%81%82&x=1");
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(HTTPDownloaderScript, ReadsTheBodyPieceByPiece) {
    CLoopbackHttpServer server;
    ASSERT_TRUE(server.IsListening());
    // The lengths are given because the pieces contain zero bytes, at which a plain literal would
    // end. Together they make 18 bytes, with the numbers stored lowest byte first.
    std::string body = std::string("ab\0c", 4);
    body += std::string("\x41\x00\x00\x00", 4);            // 65
    body += std::string("\x00\x00\xc0\x3f", 4);            // 1.5f
    body += std::string("\xfe\xff\xff\xff", 4);            // -2
    body += "xy";                                          // no 0 byte
    server.Route("/bin", {200, body});
    CHTTPScript s;
    s.Text(Address(server, "/bin")), s.Call("Get");
    s.WaitWhileBusy();
    s.ValueVariable(kHTTPIntSlot), s.Call("ReadByte");  // 97
    s.Call("GetSize");
    s.StringVariable(0), s.Call("ReadString");  // "b"
    s.ValueVariable(kHTTPIntSlot), s.Call("ReadByte");  // 99
    s.ValueVariable(kHTTPIntSlot), s.Call("ReadInt");   // 65
    s.ValueVariable(kHTTPFloatSlot), s.Call("ReadFloat");
    // The search for a zero byte fails over the six bytes that are left. The failed read must
    // consume nothing, or the ReadInt after it would not find -2.
    s.StringVariable(1), s.Call("ReadString");  // fe ff ff ff x y: no 0 byte
    s.ValueVariable(kHTTPIntSlot), s.Call("ReadInt");  // -2
    s.StringVariable(2), s.Call("ReadString");     // "xy" has no 0 byte
    s.ValueVariable(kHTTPIntSlot), s.Call("ReadInt");  // two bytes are too few
    s.Call("GetSize");
    s.StringVariable(3), s.Call("GetText");
    s.ValueVariable(kHTTPIntSlot), s.Call("ReadByte");  // empty now
    const SOutcome out = Run(s, {"", "kept1", "kept2", ""});
    // The size is 17 after the first byte. "b" with its zero, "c", an int and a float then take
    // 12, leaving 6 when used up to the first failed ReadString, and the int takes 4 more. The 2
    // near the end shows that the failed reads took nothing.
    EXPECT_EQ(out.stack, (std::vector<int32_t>{1, 1, 17, 1, 1, 1, 1, 0, 1, 0, 0, 2, 1, 0}));
    EXPECT_EQ(out.texts, (Strings{"b", "kept1", "kept2", "xy"}));
    // The last ReadInt and ReadByte failed, so the variable still holds the last value that was
    // read.
    EXPECT_EQ(out.number, -2);
    EXPECT_EQ(out.real, 1.5f);
}

TEST_F(HTTPDownloaderScript, StopCancelsARequestMidBodyAndKeepsWhatCame) {
    CLoopbackHttpServer server;
    ASSERT_TRUE(server.IsListening());
    SHttpServerReply slow{200, "abc"};
    // The reply promises 1000 bytes, sends 3 and stays open, so the request cannot finish by
    // itself before Stop.
    slow.announcedLength = 1000;
    slow.holdOpen = true;
    server.Route("/slow", slow);
    CHTTPScript s;
    s.Text(Address(server, "/slow")), s.Call("Get");
    s.WaitForBytes(3);
    s.Call("IsBusy");
    s.StringVariable(0), s.Call("GetText");  // busy: false
    s.Call("Stop");
    s.Call("IsBusy");
    s.StringVariable(0), s.Call("GetText");
    const SOutcome out = Run(s, {"unchanged"});
    // Get, IsBusy while the body is open, GetText refused, IsBusy after Stop, GetText. The fourth
    // word is 0 without any waiting, so Stop has ended the request by the time it returns.
    EXPECT_EQ(out.stack, (std::vector<int32_t>{1, 1, 0, 0, 1}));
    EXPECT_EQ(out.texts[0], "abc");
    // A cancelled request is the script's own doing: nothing is logged.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(HTTPDownloaderScript, StalledAndRefusedRequestsEndAndAreLogged) {
    CLoopbackHttpServer server;
    ASSERT_TRUE(server.IsListening());
    SHttpServerReply silent;
    silent.silent = true;
    server.Route("/silent", silent);
    server.Route("/gone", {404, "not here"});
    httpdownloader::SHTTPLimits limits;
    // Shortens the wait for a server that accepts the request and says nothing; the script's first
    // loop goes on until this limit ends the transfer.
    limits.lowSpeedSeconds = 1;
    httpdownloader::GetHTTPDownloader()->SetLimits(limits);
    // A port nobody listens on: the server's, once it is closed.
    uint16_t closedPort = 0;
    {
        CLoopbackHttpServer closed;
        closedPort = closed.Port();
    }
    CHTTPScript s;
    s.Text(Address(server, "/silent")), s.Call("Get");
    s.WaitWhileBusy();
    s.Call("GetSize");
    s.Text("http://127.0.0.1:" + std::to_string(closedPort) + "/x"), s.Call("Get");
    s.WaitWhileBusy();
    s.Call("GetSize");
    // An error status still delivers its body.
    s.Text(Address(server, "/gone")), s.Call("Get");
    s.WaitWhileBusy();
    s.StringVariable(0), s.Call("GetText");
    const SOutcome out = Run(s);
    // Get gives 1 in all three cases, because it tells only that the request was started. The two
    // that fail leave a size of 0.
    EXPECT_EQ(out.stack, (std::vector<int32_t>{1, 0, 1, 0, 1, 1}));
    EXPECT_EQ(out.texts[0], "not here");
    EXPECT_TRUE(log.Mentions("HTTP通信に失敗しました【 " + Address(server, "/silent")));
    EXPECT_TRUE(log.Mentions("HTTP通信に失敗しました【 http://127.0.0.1:" + std::to_string(closedPort)));
    // The 404 is logged in words of its own, although its body was delivered like that of a
    // success.
    EXPECT_TRUE(log.Mentions("【 404 】でした【 " + Address(server, "/gone")));
}

// A response is outside input of any size: what passes the body's limit is
// never kept, the transfer ends there and the line names the address.
TEST_F(HTTPDownloaderScript, ABodyPastItsLimitEndsTheRequestKeepingTheLimitAndIsLogged) {
    CLoopbackHttpServer server;
    ASSERT_TRUE(server.IsListening());
    constexpr int32_t kLimit = 4096;
    httpdownloader::SHTTPLimits limits;
    limits.maxBodyBytes = kLimit;
    httpdownloader::GetHTTPDownloader()->SetLimits(limits);
    // The sizes lie at the limit, one byte past it and far past it. The first must be accepted
    // without a log line, which fixes the limit as the largest size allowed.
    const struct {
        const char* target;
        int32_t size;
        bool refused;
    } cases[] = {{"/at", kLimit, false}, {"/past", kLimit + 1, true}, {"/far", 64 * kLimit, true}};
    CHTTPScript s;
    for (const auto& c : cases) {
        std::string body(static_cast<size_t>(c.size), 'b');
        // The first byte differs from the rest, so the test can tell whether the beginning of the
        // body was kept or some later part.
        body[0] = 'a';
        server.Route(c.target, {200, body});
        s.Text(Address(server, c.target)), s.Call("Get");
        s.WaitWhileBusy();
        s.Call("GetSize");
    }
    s.StringVariable(0), s.Call("GetText");
    const SOutcome out = Run(s, {""});
    // A case leaves two words, the result of Get and the size, and the closing GetText adds one: 7
    // for three cases. The sizes are therefore at 1, 3 and 5.
    ASSERT_EQ(out.stack.size(), 2 * std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(out.stack[2 * i + 1], kLimit) << c.target;
        EXPECT_EQ(log.Mentions("HTTP通信に失敗しました【 " + Address(server, c.target) +
                               " 】\nresponse larger than the limit"),
                  c.refused)
            << c.target;
    }
    // What is kept is the body's beginning.
    EXPECT_EQ(out.texts[0].size(), static_cast<size_t>(kLimit));
    // Every byte after the first must be 'b'. The text is that of "/far", the last request, since
    // each new request discards the body before it.
    EXPECT_EQ(out.texts[0].find_first_not_of('b', 1), std::string::npos);
    EXPECT_EQ(out.texts[0].front(), 'a');
}

TEST_F(HTTPDownloaderScript, HttpsIsTLSVerifiedAgainstTheNamedAuthority) {
    testsupport::CTempDir dir;
    // The file lies in the temporary folder, which is declared first and so outlives the
    // certificates and the server.
    const std::string caFile = dir.Native("ca.pem");
    testsupport::CTestCertificates certificates(caFile);
    ASSERT_TRUE(certificates.IsValid());
    CLoopbackHttpServer server(&certificates);
    ASSERT_TRUE(server.IsListening());
    server.Route("/secret", {200, "over tls"});
    CHTTPScript s;
    // The same script is run twice, so the trusted authority is the one thing that differs between
    // the first two runs.
    s.Text(Address(server, "/secret", true)), s.Call("Get");
    s.WaitWhileBusy();
    s.StringVariable(0), s.Call("GetText");
    {
        // Trusted through the test's authority.
        testsupport::CScopedEnv ca("TOVAR_CA_FILE", caFile.c_str());
        // The downloader was created before the variable was set and serves all three runs, so the
        // variable has to be looked up again after creation.
        const SOutcome out = Run(s);
        EXPECT_EQ(out.stack, (std::vector<int32_t>{1, 1}));
        EXPECT_EQ(out.texts[0], "over tls");
    }
    {
        // The system's store does not know the test's authority.
        testsupport::CScopedEnv ca("TOVAR_CA_FILE", nullptr);
        log.lines.clear();
        const SOutcome out = Run(s);
        // A refused certificate does not show in the results: Get has started and GetText succeeds
        // with an empty body. The log line is what tells this from an empty reply.
        EXPECT_EQ(out.stack, (std::vector<int32_t>{1, 1}));
        EXPECT_EQ(out.texts[0], "");
        EXPECT_TRUE(log.Mentions("HTTP通信に失敗しました"));
    }
    {
        // The plain form of the address reaches no TLS server.
        testsupport::CScopedEnv ca("TOVAR_CA_FILE", caFile.c_str());
        CHTTPScript plain;
        plain.Text(Address(server, "/secret")), plain.Call("Get");
        plain.WaitWhileBusy();
        plain.StringVariable(0), plain.Call("GetText");
        log.lines.clear();
        const SOutcome out = Run(plain);
        EXPECT_EQ(out.texts[0], "");
    }
    // Only the trusted request got through to the server.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(HTTPDownloaderScript, HttpsFollowsRedirectsOnlyToHttps) {
    testsupport::CTempDir dir;
    const std::string caFile = dir.Native("ca.pem");
    testsupport::CTestCertificates certificates(caFile);
    ASSERT_TRUE(certificates.IsValid());
    testsupport::CScopedEnv ca("TOVAR_CA_FILE", caFile.c_str());
    CLoopbackHttpServer secure(&certificates);
    CLoopbackHttpServer plain;
    ASSERT_TRUE(secure.IsListening());
    ASSERT_TRUE(plain.IsListening());
    SHttpServerReply toPlain{302, ""};
    // The query stands for something private that must not travel unencrypted; the check on the
    // plain server's requests below looks for exactly this target.
    toPlain.location = Address(plain, "/leak?token=42");
    secure.Route("/down", toPlain);
    SHttpServerReply toSecure{302, ""};
    toSecure.location = Address(secure, "/there", true);
    secure.Route("/moved", toSecure);
    secure.Route("/there", {200, "still secret"});
    plain.Route("/leak?token=42", {200, "in the clear"});
    // This reply leads from http to https, the direction that is allowed, and ends at the same
    // page as "/moved".
    plain.Route("/up", toSecure);

    CHTTPScript s;
    s.Text(Address(secure, "/down", true)), s.Call("Get");
    s.WaitWhileBusy();
    s.StringVariable(0), s.Call("GetText");
    s.Text(Address(secure, "/moved", true)), s.Call("Get");
    s.WaitWhileBusy();
    s.StringVariable(1), s.Call("GetText");
    s.Text(Address(plain, "/up")), s.Call("Get");
    s.WaitWhileBusy();
    s.StringVariable(2), s.Call("GetText");
    const SOutcome out = Run(s, {"", "", ""});
    // The downgrade gets nothing; https to https and an upgrade from http go on.
    EXPECT_EQ(out.texts, (Strings{"", "still secret", "still secret", ""}));
    // The plain server expects one request, the "/up" the script itself made. An empty body alone
    // would not show that the refused redirect was never sent.
    EXPECT_TRUE(plain.Requests().size() == 1 && plain.Requests()[0].target == "/up")
        << "the plain server must not hear the path or its query";
    EXPECT_TRUE(log.Mentions("HTTP通信に失敗しました【 " + Address(secure, "/down", true)));
    EXPECT_TRUE(log.Mentions("redirect from https to plain http refused: " + Address(plain, "/leak?token=42")))
        << (log.lines.empty() ? std::string("nothing logged") : log.lines.back());
}

TEST_F(HTTPDownloaderScript, ConvertsAndCodesTextInPlace) {
    CHTTPScript s;
    s.StringVariable(0), s.Call("UTF8ToSJIS");
    s.StringVariable(1), s.Call("SJISToUTF8");
    s.StringVariable(2), s.Call("EncodeLetters");
    s.StringVariable(3), s.Call("DecodeLetters");
    // A Shift-JIS 'あ' (82 A0), and a four-byte character that has no
    // Shift-JIS form.
    const SOutcome out = Run(s, {"\xe3\x81\x82\xf0\x9f\x98\x80", "\x82\xa0", "A", "CNA"});
    // The first conversion returns 0 because of the four-byte character, yet the text is still
    // replaced, with "*" in its place. DecodeLetters also returns 0 but leaves its three letters
    // as they were.
    EXPECT_EQ(out.stack, (std::vector<int32_t>{0, 1, 1, 0}));
    EXPECT_EQ(out.texts, (Strings{"\x82\xa0*", "\xe3\x81\x82", "CN", "CNA"}));
}

TEST(HTTPDownloaderState, ReadingWhileBusyFailsAndChangesNothing) {
    CLoopbackWithoutProxy noProxy;
    CLoopbackHttpServer server;
    ASSERT_TRUE(server.IsListening());
    SHttpServerReply held{200, "ab"};
    // Two of ten announced bytes arrive and the connection stays open, which holds the downloader
    // in the busy state until the server is released.
    held.holdOpen = true;
    held.announcedLength = 10;
    server.Route("/held", held);
    CHTTPDownloader downloader;
    ASSERT_TRUE(downloader.Get("http://127.0.0.1:" + std::to_string(server.Port()) + "/held"));
    ASSERT_TRUE(server.WaitForRequests(1, testsupport::kAwaitPatienceMs));
    std::string text = "same";
    int32_t value = 7;
    // The request reaching the server does not mean that its reply has arrived, so the bytes are
    // awaited too. The check inside the loop ends the test if the request stops early, where the
    // loop would otherwise never finish.
    while (downloader.GetSize() < 2) {
        ASSERT_TRUE(downloader.IsBusy());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(downloader.IsBusy());
    EXPECT_FALSE(downloader.GetText(text));
    EXPECT_FALSE(downloader.ReadByte(value));
    EXPECT_EQ(text, "same");
    EXPECT_EQ(value, 7);
    // The server finishes: the body is complete.
    server.Release();
    while (downloader.IsBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The refused reads took nothing, so both bytes are still there.
    EXPECT_EQ(downloader.GetSize(), 2u);
    // A new request discards what the last left unread.
    server.Route("/next", {200, "n"});
    ASSERT_TRUE(downloader.Get("http://127.0.0.1:" + std::to_string(server.Port()) + "/next"));
    while (downloader.IsBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The text is "n" and not "abn", so the unread body was dropped when the new request began.
    EXPECT_TRUE(downloader.GetText(text));
    EXPECT_EQ(text, "n");
}

TEST(HTTPDownloaderState, WithoutADownloaderTheLibraryIsNeutral) {
    httpdownloader::DestroyHTTPDownloader();
    // Runs one index past the last function to include an unknown one. With no downloader the null
    // arguments must not be read, whatever the index.
    for (unsigned index = 0; index < httpdownloader::kHTTPFunctionCount + 1; ++index) {
        vant3vm::SVMValue result;
        httpdownloader::HTTPDownloaderDispatch(&result, index, nullptr);
        if (index == httpdownloader::kHTTPStop) EXPECT_EQ(result.type, vant3vm::kTypeVoid);
        else if (index == httpdownloader::kHTTPGetSize) EXPECT_EQ(result.type, vant3vm::kTypeInt);
        else if (index == httpdownloader::kHTTPFunctionCount) EXPECT_EQ(result.type, vant3vm::kTypeInvalid);
        else EXPECT_EQ(result.type, vant3vm::kTypeBool) << index;
        // The payload is zero for every index, so a script sees false or 0, while the type still
        // fits the function's declaration.
        EXPECT_EQ(result.payload, 0) << index;
    }
}

}  // namespace
