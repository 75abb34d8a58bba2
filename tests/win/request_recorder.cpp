/*
 * Runs a loopback HTTP listener on a background thread that reads one request per connection,
 * stores it and answers it with a fixed 500 reply. It also pulls the deflated JSON document out of
 * a recorded multipart request. The constructor binds the socket and starts the thread, and serve
 * loops on accept until the destructor closes the listener. requests() copies the stored list
 * under the same mutex that serve holds while appending.
 */
#include "request_recorder.h"

#include <cstdlib>
#include <stdexcept>

#include "protocol/json_parser.h"
#include "protocol/raw_deflate.h"

namespace {

// The empty body and Connection: close let the client see the failure without waiting for more
// bytes.
constexpr char kAnswer[] = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// The value of a header, or "".
std::string header(const std::string& head, const std::string& name) {
    size_t at = 0;
    // The search starts after the first CRLF, so the request line is never taken for a header. For
    // example, "POST / HTTP/1.1\r\nContent-Length: 12\r\n" gives "12" for the name
    // "content-length".
    while ((at = head.find("\r\n", at)) != std::string::npos) {
        at += 2;
        const size_t colon = head.find(':', at);
        const size_t end = head.find("\r\n", at);
        if (colon == std::string::npos || colon > end) continue;
        // The name matches case-insensitively and only at its full length, so "Content-Length"
        // does not match "Content-Length-X". Leading spaces of the value are skipped and trailing
        // ones are kept.
        if (_strnicmp(head.c_str() + at, name.c_str(), name.size()) == 0 && colon - at == name.size()) {
            size_t value = colon + 1;
            while (value < end && head[value] == ' ') ++value;
            return head.substr(value, end - value);
        }
    }
    // Also returned when no header line has the name, which strtoul then reads as 0.
    return "";
}

// Reads until the blank line. If the peer closes first, everything received becomes the head and
// the body is empty.
recorded_request read_request(SOCKET connection) {
    std::string data;
    char buffer[65536];
    size_t head_end;
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
        const int n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return {data, ""};
        data.append(buffer, static_cast<size_t>(n));
    }
    // The head keeps the CRLF of its last header, so header() finds an end for every line. The
    // body starts after the blank line and may already hold bytes that arrived with the head.
    recorded_request request{data.substr(0, head_end + 2), data.substr(head_end + 4)};
    // A missing Content-Length parses as 0, so no more reads follow. Bytes beyond the length are
    // kept, not cut off.
    const size_t length = std::strtoul(header(request.head, "Content-Length").c_str(), nullptr, 10);
    while (request.body.size() < length) {
        const int n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.body.append(buffer, static_cast<size_t>(n));
    }
    return request;
}

}  // namespace

request_recorder::request_recorder() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    // The zeroed address has port 0, so the system picks a free port, which getsockname then reads
    // back into address.
    if (m_listener == INVALID_SOCKET || bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(m_listener, 4) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("cannot listen on a loopback port");
    m_port = ntohs(address.sin_port);
    // The thread starts last, after m_port is set.
    m_thread = std::thread([this] { serve(); });
}

request_recorder::~request_recorder() {
    closesocket(m_listener);  // ends the accept loop
    // The join must follow the close. Otherwise it would wait on an accept that never returns.
    m_thread.join();
    WSACleanup();
}

// Returns a copy, so callers can read it while serve keeps appending.
std::vector<recorded_request> request_recorder::requests() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_requests;
}

void request_recorder::serve() {
    for (;;) {
        SOCKET connection = accept(m_listener, nullptr, nullptr);
        if (connection == INVALID_SOCKET) return;
        recorded_request request = read_request(connection);
        {
            // The request is stored before the reply is sent, so once the client sees the 500 its
            // request is already in requests().
            std::lock_guard<std::mutex> hold(m_lock);
            m_requests.push_back(std::move(request));
        }
        send(connection, kAnswer, static_cast<int>(sizeof kAnswer - 1), 0);
        shutdown(connection, SD_BOTH);
        closesocket(connection);
    }
}

JSONValuePtr request_document(const recorded_request& request) {
    const std::string type = header(request.head, "Content-Type");
    const size_t boundary_at = type.find("boundary=");
    if (boundary_at == std::string::npos) throw std::runtime_error("the request is not multipart");
    // 9 is the length of "boundary=", so "multipart/form-data; boundary=XyZ" gives the delimiter
    // "--XyZ".
    const std::string delimiter = "--" + type.substr(boundary_at + 9);
    // Only the first name="d" in the body counts. Its data starts after that part's blank line and
    // ends at the CRLF before the next delimiter.
    const size_t field = request.body.find("name=\"d\"");
    const size_t start = request.body.find("\r\n\r\n", field);
    if (field == std::string::npos || start == std::string::npos)
        throw std::runtime_error("the request has no field d");
    const size_t end = request.body.find("\r\n" + delimiter, start + 4);
    if (end == std::string::npos) throw std::runtime_error("the field d does not end");
    const std::string text =
        raw_inflate(reinterpret_cast<const uint8_t*>(request.body.data()) + start + 4, end - (start + 4));
    return JSONParse(text.data(), text.size());
}
