#include "support/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace testsupport {

namespace {

X509* AsTestCertificate(void* p) { return static_cast<X509*>(p); }
EVP_PKEY* AsTestKey(void* p) { return static_cast<EVP_PKEY*>(p); }

// The context names issuer and subject because values such as "hash" and "keyid" are computed from
// those certificates. X509_add_ext stores a copy, so the extension is freed whether or not adding
// it worked.
bool AddTestExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for the key, named cn, signed by the issuer's key (itself
// when issuer is null).
X509* MakeTestCertificate(EVP_PKEY* key, const char* cn, long serial, X509* issuer, EVP_PKEY* issuerKey,
                          bool authority) {
    X509* certificate = X509_new();
    if (!certificate) return nullptr;
    // Version 2 in the encoding means X.509 v3, which extensions need. The start lies an hour
    // back, so the certificate is already valid when made. From here each step runs only if those
    // before it succeeded.
    bool ok = X509_set_version(certificate, 2) == 1 &&
              ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial) == 1 &&
              X509_gmtime_adj(X509_getm_notBefore(certificate), -3600) != nullptr &&
              X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600) != nullptr &&
              X509_set_pubkey(certificate, key) == 1;
    X509_NAME* name = X509_get_subject_name(certificate);
    ok = ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1,
                                          -1, 0) == 1;
    X509* signer = issuer ? issuer : certificate;
    // The issuer name is copied from the signer's subject, so a self-signed certificate must have
    // its own name set first.
    ok = ok && X509_set_issuer_name(certificate, X509_get_subject_name(signer)) == 1;
    if (authority) {
        ok = ok && AddTestExtension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE") &&
             AddTestExtension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
             AddTestExtension(certificate, signer, NID_subject_key_identifier, "hash");
    } else {
        // "keyid" copies the issuer's subject key identifier, so the authority must already carry
        // the one added in the branch above.
        ok = ok && AddTestExtension(certificate, signer, NID_basic_constraints, "CA:FALSE") &&
             AddTestExtension(certificate, signer, NID_ext_key_usage, "serverAuth") &&
             AddTestExtension(certificate, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
             AddTestExtension(certificate, signer, NID_authority_key_identifier, "keyid");
    }
    // Signing comes last because the signature covers the names, dates, key and extensions.
    // Success returns the signature's length, hence the test for more than zero.
    ok = ok && X509_sign(certificate, issuerKey ? issuerKey : key, EVP_sha256()) > 0;
    if (!ok) {
        X509_free(certificate);
        return nullptr;
    }
    return certificate;
}

// One send may take only part of the data, so the loop moves on by what was taken. MSG_NOSIGNAL
// turns a peer that has gone into a false result instead of a SIGPIPE that would end the process.
bool SendAllPlain(int socket, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// Header names ignore case; lowering them lets Serve find "content-length" however the client
// wrote it.
std::string LowerHeaderName(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

// ---- certificates

CTestCertificates::CTestCertificates(const std::string& caFile) {
    EVP_PKEY* caKey = EVP_EC_gen("P-256");
    EVP_PKEY* serverKey = EVP_EC_gen("P-256");
    // Each object goes into its member before it is checked, so after an early return the
    // destructor still frees what was made.
    m_caKey = caKey;
    m_serverKey = serverKey;
    if (!caKey || !serverKey) return;
    X509* ca = MakeTestCertificate(caKey, "Tovar Test Authority", 1, nullptr, nullptr, true);
    m_caCertificate = ca;
    if (!ca) return;
    X509* server = MakeTestCertificate(serverKey, "localhost", 2, ca, caKey, false);
    m_serverCertificate = server;
    if (!server) return;
    FILE* file = std::fopen(caFile.c_str(), "wb");
    if (!file) return;
    const bool written = PEM_write_X509(file, ca) == 1;
    // The file is closed even when writing failed, and a failed close, where buffered bytes may be
    // lost, also leaves the object invalid.
    m_valid = std::fclose(file) == 0 && written;
}

CTestCertificates::~CTestCertificates() {
    X509_free(AsTestCertificate(m_serverCertificate));
    X509_free(AsTestCertificate(m_caCertificate));
    EVP_PKEY_free(AsTestKey(m_serverKey));
    EVP_PKEY_free(AsTestKey(m_caKey));
}

// ---- one connection's transport

class CLoopbackHttpServer::CConnection {
public:
    // Owns the socket from here on. The TLS handshake runs in this constructor, thus on the
    // serving thread, and does not hold up the accept loop.
    CConnection(int socket, SSL_CTX* tls) : m_socket(socket) {
        if (!tls) return;
        m_ssl = SSL_new(tls);
        if (!m_ssl || SSL_set_fd(m_ssl, socket) != 1 || SSL_accept(m_ssl) != 1) m_failed = true;
    }
    ~CConnection() {
        if (m_ssl) {
            // OpenSSL forbids SSL_shutdown after a failed handshake. SSL_free does not close a
            // socket given through SSL_set_fd, so it is closed separately below.
            if (!m_failed) SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
        }
        close(m_socket);
    }
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    bool Failed() const { return m_failed; }

    // Up to size bytes; 0 at the end or on an error.
    size_t Receive(char* buffer, size_t size) {
        if (m_failed) return 0;
        if (m_ssl) {
            const int got = SSL_read(m_ssl, buffer, static_cast<int>(size));
            return got > 0 ? static_cast<size_t>(got) : 0;
        }
        const ssize_t got = recv(m_socket, buffer, size, 0);
        return got > 0 ? static_cast<size_t>(got) : 0;
    }

    bool Send(const std::string& bytes) {
        if (m_failed) return false;
        // An empty body counts as sent; SSL_write with zero bytes would not report success.
        if (bytes.empty()) return true;
        if (m_ssl) return SSL_write(m_ssl, bytes.data(), static_cast<int>(bytes.size())) > 0;
        return SendAllPlain(m_socket, bytes.data(), bytes.size());
    }

private:
    int m_socket;
    SSL* m_ssl = nullptr;
    bool m_failed = false;
};

// ---- the server

CLoopbackHttpServer::CLoopbackHttpServer(const CTestCertificates* tls) : m_tls(tls) {
    if (tls) {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        if (!context || !tls->IsValid() ||
            SSL_CTX_use_certificate(context, AsTestCertificate(tls->ServerCertificate())) != 1 ||
            SSL_CTX_use_PrivateKey(context, AsTestKey(tls->ServerKey())) != 1) {
            // Leaving before a listener exists keeps m_listener at -1, so IsListening tells the
            // test that the setup failed.
            SSL_CTX_free(context);
            return;
        }
        m_tlsContext = context;
    }
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then writes the chosen one back into
    // address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(listener);
        return;
    }
    m_port = ntohs(address.sin_port);
    // Set before the thread starts, because AcceptLoop reads it without the lock.
    m_listener = listener;
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

// The order matters. Shutting the listener down wakes a blocked accept; once the acceptor is
// joined, m_connections can no longer grow and may be walked without the lock. The descriptor and
// the TLS context are released last, after the threads that use them.
CLoopbackHttpServer::~CLoopbackHttpServer() {
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_listener >= 0) shutdown(m_listener, SHUT_RDWR);
    if (m_acceptor.joinable()) m_acceptor.join();
    for (std::thread& connection : m_connections) connection.join();
    if (m_listener >= 0) close(m_listener);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_tlsContext));
}

void CLoopbackHttpServer::Route(const std::string& target, SHttpServerReply reply) {
    std::lock_guard guard(m_lock);
    // A second reply for the same target replaces the first; a request already being answered
    // keeps the copy it took.
    m_routes[target] = std::move(reply);
}

void CLoopbackHttpServer::Release() {
    {
        std::lock_guard guard(m_lock);
        // A count rather than a flag, so one call frees the connections held now and not later
        // ones: a request recorded at 0 leaves when this makes 1, while one recorded at 1 waits
        // for 2.
        ++m_releases;
    }
    m_changed.notify_all();
}

std::vector<SHttpServerRequest> CLoopbackHttpServer::Requests() {
    std::lock_guard guard(m_lock);
    return m_requests;
}

bool CLoopbackHttpServer::WaitForRequests(size_t count, int timeoutMs) {
    std::unique_lock guard(m_lock);
    // Requests read before the call count too; false means the time ran out first.
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_requests.size() >= count; });
}

void CLoopbackHttpServer::AcceptLoop() {
    for (;;) {
        const int socket = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard guard(m_lock);
        // The destructor sets the flag before it wakes accept, so the loop ends here; a client
        // accepted at that moment is closed unserved.
        if (m_stopping) {
            if (socket >= 0) close(socket);
            return;
        }
        if (socket < 0) continue;
        m_connections.emplace_back([this, socket] { Serve(socket); });
    }
}

void CLoopbackHttpServer::Serve(int socket) {
    CConnection connection(socket, static_cast<SSL_CTX*>(m_tlsContext));
    if (connection.Failed()) return;
    std::string received;
    char buffer[4096];
    size_t headerEnd = std::string::npos;
    // Searching all the bytes each time finds a blank line split between two receives. A client
    // that closes earlier leaves no recorded request.
    while ((headerEnd = received.find("\r\n\r\n")) == std::string::npos) {
        const size_t got = connection.Receive(buffer, sizeof buffer);
        if (got == 0) return;
        received.append(buffer, got);
    }
    SHttpServerRequest request;
    const std::string head = received.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t space1 = requestLine.find(' ');
    const size_t space2 = requestLine.find(' ', space1 + 1);
    request.method = requestLine.substr(0, space1);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4.
    request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        // Each round starts 2 past the previous line break; the last header has none after it, so
        // npos takes the rest and ends the loop. A repeated name keeps its last value.
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        size_t valueStart = colon + 1;
        while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
        request.headers[LowerHeaderName(line.substr(0, colon))] = line.substr(valueStart);
    }
    // Receives may have run past the headers, so the body starts with those bytes and the loop
    // below fetches what Content-Length still lacks.
    request.body = received.substr(headerEnd + 4);
    const auto length = request.headers.find("content-length");
    const size_t wanted = length == request.headers.end() ? 0 : std::stoul(length->second);
    while (request.body.size() < wanted) {
        const size_t got = connection.Receive(buffer, sizeof buffer);
        if (got == 0) return;
        request.body.append(buffer, got);
    }

    SHttpServerReply reply{404, "missing"};
    uint64_t releases = 0;
    {
        std::lock_guard guard(m_lock);
        if (auto route = m_routes.find(request.target); route != m_routes.end()) reply = route->second;
        m_requests.push_back(request);
        // Read under the same lock that records the request: a test that sees the request and then
        // calls Release is certain to change the count this connection compares with.
        releases = m_releases;
    }
    m_changed.notify_all();
    if (!reply.silent) {
        // With a 5-byte body and announcedLength 100, the header says 100 but 5 bytes follow.
        const int64_t announced =
            reply.announcedLength >= 0 ? reply.announcedLength : static_cast<int64_t>(reply.body.size());
        std::string header = "HTTP/1.1 " + std::to_string(reply.status) + " Test\r\nContent-Length: " +
                             std::to_string(announced) + "\r\nConnection: close\r\n";
        if (!reply.location.empty()) header += "Location: " + reply.location + "\r\n";
        header += "\r\n";
        if (!connection.Send(header) || !connection.Send(reply.body)) return;
    }
    if (reply.silent || reply.holdOpen) {
        std::unique_lock guard(m_lock);
        // A Release made while the reply was being sent already satisfies this, so the wait ends
        // at once. Returning destroys the connection and closes its socket.
        m_changed.wait(guard, [&] { return m_stopping || m_releases != releases; });
    }
}

}  // namespace testsupport
