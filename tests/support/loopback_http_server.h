// A small HTTP/1.1 server on the loopback interface for tests of HTTP
// clients, plain or over TLS with a certificate authority made for the test.
// Each connection gets its own thread; every thread sleeps in the system
// (accept, receive) or on a condition, never spins.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A test certificate authority and a server certificate it signed for
// 127.0.0.1 and localhost, made in memory; the authority is written as a PEM
// file for the client to trust.
class CTestCertificates {
public:
    // Writes the authority's certificate to caFile.
    explicit CTestCertificates(const std::string& caFile);
    ~CTestCertificates();
    CTestCertificates(const CTestCertificates&) = delete;
    CTestCertificates& operator=(const CTestCertificates&) = delete;

    bool IsValid() const { return m_valid; }
    // OpenSSL's X509 and EVP_PKEY of the server.
    void* ServerCertificate() const { return m_serverCertificate; }
    void* ServerKey() const { return m_serverKey; }

private:
    bool m_valid = false;
    void* m_caCertificate = nullptr;
    void* m_caKey = nullptr;
    void* m_serverCertificate = nullptr;
    void* m_serverKey = nullptr;
};

struct SHttpServerReply {
    int status = 200;
    std::string body;
    // The Content-Length announced; the body's size when negative. A longer
    // announcement with holdOpen leaves the client waiting for the rest.
    int64_t announcedLength = -1;
    // Nothing at all is sent (the connection stays open until released).
    bool silent = false;
    // After what is sent, the connection stays open until Release or the
    // server stops.
    bool holdOpen = false;
    // Sent as a Location header when not empty (with a 3xx status, a
    // redirect).
    std::string location;
};

struct SHttpServerRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names lowered
    std::string body;
};

class CLoopbackHttpServer {
public:
    // Plain HTTP; with certificates, TLS only.
    explicit CLoopbackHttpServer(const CTestCertificates* tls = nullptr);
    ~CLoopbackHttpServer();
    CLoopbackHttpServer(const CLoopbackHttpServer&) = delete;
    CLoopbackHttpServer& operator=(const CLoopbackHttpServer&) = delete;

    bool IsListening() const { return m_listener >= 0; }
    uint16_t Port() const { return m_port; }

    // The reply for a request target ("/a/b?x=1"); others get 404 "missing".
    void Route(const std::string& target, SHttpServerReply reply);
    // Lets connections held open go.
    void Release();
    // The requests read so far.
    std::vector<SHttpServerRequest> Requests();
    // Waits (at most the time given) until that many requests were read.
    bool WaitForRequests(size_t count, int timeoutMs);

private:
    class CConnection;
    void AcceptLoop();
    void Serve(int socket);

    const CTestCertificates* m_tls;
    void* m_tlsContext = nullptr;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stopping = false;
    uint64_t m_releases = 0;
    std::map<std::string, SHttpServerReply> m_routes;
    std::vector<SHttpServerRequest> m_requests;
    std::vector<std::thread> m_connections;
    std::thread m_acceptor;
};

}  // namespace testsupport
