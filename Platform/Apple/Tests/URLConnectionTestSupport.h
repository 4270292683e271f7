#pragma once
// Test helpers for downloads: a loopback HTTP(S) server on 127.0.0.1 that
// the test starts (answers made by a handler, requests recorded), test
// certificates made with the openssl command, and a wait that turns the
// main run loop until a condition holds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include "Platform/Apple/RunLoop.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"

namespace urltest
{
struct HttpRequest
{
    std::string method;
    std::string target; // path and query
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;

    std::string Header(const std::string& lowerName) const
    {
        auto found = headers.find(lowerName);
        return found != headers.end() ? found->second : std::string();
    }
};

struct HttpResponse
{
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Sends this many body bytes, then holds the connection until the client
    // closes it or the server stops (-1: the whole body).
    long holdAfter = -1;
    // When above 0, a held connection is closed after this many seconds (a
    // hang guard for tests of waits that must give up on their own).
    double holdSeconds = 0;
    // No Content-Length: the body ends when the connection closes.
    bool withoutLength = false;
};

// A CA and a server certificate for 127.0.0.1 signed by it, and a second,
// unrelated CA; made once per process with the openssl command.
class TestCertificates
{
public:
    static TestCertificates& Get()
    {
        static TestCertificates certificates;
        return certificates;
    }
    bool Ok() const { return m_Ok; }
    std::string CaFile() const { return m_Folder / "ca.pem"; }
    std::string OtherCaFile() const { return m_Folder / "other.pem"; }
    std::string CertificateFile() const { return m_Folder / "server.pem"; }
    std::string KeyFile() const { return m_Folder / "server.key"; }

private:
    TestCertificates()
    {
        const std::string dir = m_Folder.Path();
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        const std::string commands[] = {
            "openssl req -x509" + ec + " -keyout " + dir + "/ca.key -out " + dir +
                "/ca.pem -days 2 -subj '/CN=Velmo Test CA'",
            "openssl req -x509" + ec + " -keyout " + dir + "/other.key -out " + dir +
                "/other.pem -days 2 -subj '/CN=Velmo Other CA'",
            "openssl req" + ec + " -keyout " + dir + "/server.key -out " + dir + "/server.csr -subj '/CN=127.0.0.1'",
            "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\nextendedKeyUsage=serverAuth\\n' > " +
                dir + "/server.ext",
            "openssl x509 -req -in " + dir + "/server.csr -CA " + dir + "/ca.pem -CAkey " + dir +
                "/ca.key -CAcreateserial -days 2 -extfile " + dir + "/server.ext -out " + dir + "/server.pem",
        };
        m_Ok = !dir.empty();
        for (const std::string& command : commands)
            m_Ok = m_Ok && std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }
    TemporaryFolder m_Folder;
    bool m_Ok = false;
};

class LoopbackServer
{
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    // With tls: https with the test certificate.
    explicit LoopbackServer(Handler handler, bool tls = false) : m_Handler(std::move(handler))
    {
        if (tls)
        {
            TestCertificates& certificates = TestCertificates::Get();
            m_Tls = SSL_CTX_new(TLS_server_method());
            if (!certificates.Ok() ||
                SSL_CTX_use_certificate_chain_file(m_Tls, certificates.CertificateFile().c_str()) != 1 ||
                SSL_CTX_use_PrivateKey_file(m_Tls, certificates.KeyFile().c_str(), SSL_FILETYPE_PEM) != 1)
                return;
        }
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_Listener, 16) != 0 ||
            getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Accept(); });
    }
    ~LoopbackServer()
    {
        m_Stopping = true;
        if (m_Thread.joinable())
            m_Thread.join();
        for (std::thread& connection : m_Connections)
            connection.join();
        if (m_Listener >= 0)
            close(m_Listener);
        if (m_Tls != nullptr)
            SSL_CTX_free(m_Tls);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return m_Port; }
    std::string Url(const std::string& target) const
    {
        return std::string(m_Tls != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_Port) + target;
    }
    std::vector<HttpRequest> Requests()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }
    // Held connections the client has closed.
    int ClosedByClient() const { return m_ClosedByClient.load(); }

private:
    // One connection: a socket, TLS over it when the server has it.
    struct Stream
    {
        int socket = -1;
        SSL* tls = nullptr;
        ~Stream()
        {
            if (tls != nullptr)
            {
                SSL_shutdown(tls);
                SSL_free(tls);
            }
            close(socket);
        }
        long Read(char* buffer, size_t size)
        {
            return tls != nullptr ? SSL_read(tls, buffer, int(size)) : long(recv(socket, buffer, size, 0));
        }
        bool Write(const std::string& data)
        {
            size_t sent = 0;
            while (sent < data.size())
            {
                const long n = tls != nullptr ? SSL_write(tls, data.data() + sent, int(data.size() - sent))
                                              : long(send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL));
                if (n <= 0)
                    return false;
                sent += size_t(n);
            }
            return true;
        }
    };

    // Waits for the socket to be readable, giving up when the server stops
    // (or at the given end).
    bool WaitReadable(int socket, const std::chrono::steady_clock::time_point* end = nullptr)
    {
        while (!m_Stopping && (end == nullptr || std::chrono::steady_clock::now() < *end))
        {
            pollfd entry{socket, POLLIN, 0};
            if (poll(&entry, 1, 20) > 0)
                return true;
        }
        return false;
    }

    void Accept()
    {
        while (WaitReadable(m_Listener))
        {
            const int client = accept(m_Listener, nullptr, nullptr);
            if (client >= 0)
                m_Connections.emplace_back([this, client] { Serve(client); });
        }
    }

    void Serve(int client)
    {
        Stream stream;
        stream.socket = client;
        if (m_Tls != nullptr)
        {
            stream.tls = SSL_new(m_Tls);
            SSL_set_fd(stream.tls, client);
            if (!WaitReadable(client) || SSL_accept(stream.tls) != 1)
                return;
        }
        HttpRequest request;
        std::string text;
        size_t headerEnd;
        char buffer[4096];
        while ((headerEnd = text.find("\r\n\r\n")) == std::string::npos)
        {
            if (!(stream.tls != nullptr && SSL_pending(stream.tls) > 0) && !WaitReadable(client))
                return;
            const long n = stream.Read(buffer, sizeof(buffer));
            if (n <= 0)
                return;
            text.append(buffer, size_t(n));
        }
        size_t lineEnd = text.find("\r\n");
        const std::string requestLine = text.substr(0, lineEnd);
        const size_t space = requestLine.find(' ');
        request.method = requestLine.substr(0, space);
        request.target = requestLine.substr(space + 1, requestLine.rfind(' ') - space - 1);
        for (size_t begin = lineEnd + 2; begin < headerEnd; begin = lineEnd + 2)
        {
            lineEnd = text.find("\r\n", begin);
            const std::string line = text.substr(begin, lineEnd - begin);
            const size_t colon = line.find(':');
            std::string name = line.substr(0, colon);
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            const size_t value = line.find_first_not_of(' ', colon + 1);
            request.headers[name] = value == std::string::npos ? std::string() : line.substr(value);
        }
        request.body = text.substr(headerEnd + 4);
        const size_t contentLength = size_t(std::atol(request.Header("content-length").c_str()));
        while (request.body.size() < contentLength)
        {
            if (!(stream.tls != nullptr && SSL_pending(stream.tls) > 0) && !WaitReadable(client))
                return;
            const long n = stream.Read(buffer, sizeof(buffer));
            if (n <= 0)
                return;
            request.body.append(buffer, size_t(n));
        }
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Requests.push_back(request);
        }
        const HttpResponse response = m_Handler(request);
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
        for (const auto& [name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        if (!response.withoutLength)
            head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (response.holdAfter < 0)
        {
            stream.Write(head + response.body);
            return;
        }
        stream.Write(head + response.body.substr(0, size_t(response.holdAfter)));
        // Held: until the client closes (a read of 0), the server stops or the hold ends.
        const std::chrono::steady_clock::time_point holdEnd =
            std::chrono::steady_clock::now() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(response.holdSeconds));
        while (WaitReadable(client, response.holdSeconds > 0 ? &holdEnd : nullptr))
            if (stream.Read(buffer, sizeof(buffer)) <= 0)
            {
                ++m_ClosedByClient;
                return;
            }
    }

    Handler m_Handler;
    SSL_CTX* m_Tls = nullptr;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stopping{false};
    std::atomic<int> m_ClosedByClient{0};
    std::thread m_Thread;
    std::vector<std::thread> m_Connections; // the accept thread's only
    std::mutex m_Mutex;
    std::vector<HttpRequest> m_Requests;
};

// A loopback port nobody listens on.
inline int RefusedPort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

// Turns the main run loop (which pumps the connections) until done() holds;
// false when it still does not after a generous limit (a hang guard, not a
// timing check).
inline bool RunMainLoopUntil(const std::function<bool()>& done, double limitSeconds = 20.0)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        apple::RunLoop::Main().RunOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
}
