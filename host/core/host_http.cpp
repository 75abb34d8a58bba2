/*
 * Performs HTTP requests for components over WinHTTP. A request object gathers headers and, for
 * POST, multipart fields; run parses the URL, applies a matching host mapping, opens the session,
 * connection and request, sends, waits for the headers and returns a reply stream or throws on a
 * non-2xx status. Each blocking WinHTTP call runs on a detached thread that shares the transfer,
 * so an abort wakes the caller at once while the handles stay open. The transfer tracks the step
 * reached so that a time-out can name it, and a counter shared with the client counts running
 * requests and live replies.
 */
#include "host_http.h"

#include <winhttp.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "frame/handles_win.h"
#include "frame/service_impl.h"
#include "frame/utf16_win.h"
#include "protocol/multipart_form_body.h"

namespace {

// Where a transfer stands; a failure is described by the step it interrupted.
enum class transfer_step { resolving, connecting, sending, waiting, reading };

// The system's text for a code, from WinHTTP's message table first; empty when there
// is none (Wine's winhttp has no table).
std::string system_error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    // FORMAT_MESSAGE_FROM_HMODULE with the WinHTTP module looks in its message table before the
    // system's; the call allocates the buffer, which must be freed with LocalFree.
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // Trailing CR, LF and spaces are stripped so that the text fits inside one line.
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    return wide_to_utf8(text);
}

std::string timeout_text(transfer_step step, const http_timeouts& timeouts) {
    switch (step) {
    case transfer_step::resolving:
        return "the server's name was not resolved within " + http_timeout_text(timeouts.resolve_ms);
    case transfer_step::connecting:
        return "the server did not accept the connection within " + http_timeout_text(timeouts.connect_ms);
    case transfer_step::sending:
        return "the server did not take the request within " + http_timeout_text(timeouts.send_ms);
    case transfer_step::waiting: return "the server did not answer within " + http_timeout_text(timeouts.receive_ms);
    // The reading step leaves the switch and takes the final sentence, which names the receive
    // time-out as waiting does.
    case transfer_step::reading: break;
    }
    return "the server sent nothing more within " + http_timeout_text(timeouts.receive_ms);
}

// Words for the WinHTTP and socket errors a transfer can meet (Wine also passes some
// socket errors on unchanged), then the system's text, then the number.
std::string transfer_error_text(DWORD code, transfer_step step, const http_timeouts& timeouts) {
    // Only time-outs depend on the step: ERROR_WINHTTP_TIMEOUT while connecting with connect_ms
    // 1500 gives "the server did not accept the connection within 1.5 s".
    switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT: return timeout_text(step, timeouts);
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA: return "the server's name could not be resolved";
    case WSATRY_AGAIN: return "the server's name could not be resolved: the name service did not answer";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "could not connect to the server";
    case WSAECONNREFUSED: return "the server refused the connection";
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH: return "the server's network cannot be reached";
    case WSAENETDOWN: return "the network is down";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "the connection to the server was reset or closed";
    case WSAECONNRESET: return "the server reset the connection";
    case WSAECONNABORTED: return "the connection was aborted";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "the server's response is not valid HTTP";
    case ERROR_WINHTTP_HEADER_COUNT_EXCEEDED:
    case ERROR_WINHTTP_HEADER_SIZE_OVERFLOW: return "the server's response headers are too large";
    case ERROR_WINHTTP_REDIRECT_FAILED: return "a redirection could not be followed";
    case ERROR_WINHTTP_INVALID_URL: return "the address is not a valid URL";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: return "the address is neither http nor https";
    case ERROR_WINHTTP_OPERATION_CANCELLED: return "the transfer was cancelled";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: return "the secure connection to the server failed";
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID: return "the server's certificate has expired or is not valid yet";
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID: return "the server's certificate is for another name";
    case ERROR_WINHTTP_SECURE_INVALID_CA: return "the server's certificate does not come from a trusted authority";
    case ERROR_WINHTTP_SECURE_INVALID_CERT: return "the server's certificate is invalid";
    case ERROR_WINHTTP_SECURE_CERT_REVOKED: return "the server's certificate was revoked";
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED: return "the server's certificate could not be checked for revocation";
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE: return "the server's certificate is not meant for a server";
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED: return "the server asks for a client certificate";
    default: break;
    }
    // Codes not listed fall back to the system's text, and then to "error N" when there is none.
    std::string text = system_error_text(code);
    return text.empty() ? "error " + std::to_string(code) : text;
}

// Traits for win32_handle: null is the invalid HINTERNET, and WinHttpCloseHandle closes one.
struct internet_handle_traits {
    static HINTERNET invalid() { return nullptr; }
    static void close(HINTERNET h) { WinHttpCloseHandle(h); }
};
using internet_handle = win32_handle<HINTERNET, internet_handle_traits>;

// Counts a transfer as in flight for as long as the component waits on it or holds its
// response.
class in_flight_guard {
public:
    // The counter is held by reference and must outlive the guard.
    explicit in_flight_guard(std::atomic<int>& counter) : m_counter(counter) { ++m_counter; }
    ~in_flight_guard() { --m_counter; }
    in_flight_guard(const in_flight_guard&) = delete;
    in_flight_guard& operator=(const in_flight_guard&) = delete;

private:
    std::atomic<int>& m_counter;
};

// The WinHTTP handles of one transfer. Every blocking WinHTTP call runs on a thread of
// its own while the caller waits for it or for its abort event, so an abort returns at
// once even where closing a handle does not wake a blocked call; the call's thread
// keeps the handles alive until it ends.
class transfer : public std::enable_shared_from_this<transfer> {
public:
    explicit transfer(const http_timeouts& timeouts) : m_timeouts(timeouts) {}
    // Handles close child before parent, request, then connection, then session, which is the
    // reverse of how they were opened.
    ~transfer() {
        request.reset();
        connection.reset();
        session.reset();
    }
    transfer(const transfer&) = delete;
    transfer& operator=(const transfer&) = delete;

    // Follows the request's progress through WinHTTP's status notifications, so that a
    // time-out names the step it ended.
    void watch_progress() {
        // The transfer's own address becomes the request's context value, which WinHTTP hands back
        // to on_status. Only name-resolved, connected and request-sent notifications are asked
        // for.
        DWORD_PTR context = reinterpret_cast<DWORD_PTR>(this);
        WinHttpSetOption(request.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
        WinHttpSetStatusCallback(request.get(), &transfer::on_status,
                                 WINHTTP_CALLBACK_FLAG_RESOLVE_NAME | WINHTTP_CALLBACK_FLAG_CONNECT_TO_SERVER |
                                     WINHTTP_CALLBACK_FLAG_SEND_REQUEST,
                                 0);
    }
    void set_step(transfer_step step) { m_step.store(step); }

    // Runs `call` (answering a WinHTTP success flag); throws exception_aborted when the
    // abort comes first. Answers 0 when the call succeeded, else its error code.
    DWORD run_blocking(std::function<bool(HINTERNET request)> call, abort_callback& abort) {
        // The abort is checked before any thread starts, so a caller that is already aborted never
        // creates one.
        abort.check();
        struct outcome {
            // A manual-reset event, unsignalled at first, that stays set once the call is done.
            kernel_handle_t done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
            bool ok = false;
            DWORD error = 0;
        };
        // The outcome is shared with the thread, so the thread can still write it after the caller
        // has thrown and gone.
        auto result = std::make_shared<outcome>();
        if (!result->done) throw exception_win32(GetLastError());
        HINTERNET handle = request.get();
        // The thread holds the transfer, so the raw request handle stays open until the WinHTTP
        // call returns, even when the caller and the reply have released theirs. GetLastError is
        // read on the call's own thread because the error code is kept per thread.
        std::thread([self = shared_from_this(), result, call = std::move(call), handle] {
            result->ok = call(handle);
            result->error = GetLastError();
            SetEvent(result->done.get());
        }).detach();
        // When the abort callback has no event, waits[1] is null and only the done event is waited
        // on.
        HANDLE waits[2] = {result->done.get(), static_cast<HANDLE>(abort.get_abort_event())};
        DWORD woken = WaitForMultipleObjects(waits[1] ? 2 : 1, waits, FALSE, INFINITE);
        // A wake by the abort event, a failed wait, or an abort flagged by then all throw
        // exception_aborted, even when the call itself succeeded.
        if (woken != WAIT_OBJECT_0 || abort.is_aborting()) throw vellora_io::exception_aborted();
        // A failed call that left no error code is reported as ERROR_WINHTTP_INTERNAL_ERROR, so 0
        // always means success.
        return result->ok ? 0 : (result->error ? result->error : ERROR_WINHTTP_INTERNAL_ERROR);
    }

    // Throws exception_io with `what` and the error's words.
    [[noreturn]] void fail(const std::string& what, DWORD code) const {
        // The words follow the step reached so far: a time-out after the request was sent reads
        // "the server did not answer within" the receive time-out.
        throw vellora_io::exception_io(what + ": " + transfer_error_text(code, m_step.load(), m_timeouts));
    }
    [[noreturn]] void fail_last_error(const std::string& what) const { fail(what, GetLastError()); }

    internet_handle session, connection, request;

private:
    // Runs on a thread of WinHTTP's; the null check covers a notification that comes without the
    // context value.
    static void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, void*, DWORD) {
        auto* self = reinterpret_cast<transfer*>(context);
        if (!self) return;
        switch (status) {
        case WINHTTP_CALLBACK_STATUS_NAME_RESOLVED: self->advance(transfer_step::connecting); break;
        case WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER: self->advance(transfer_step::sending); break;
        case WINHTTP_CALLBACK_STATUS_REQUEST_SENT: self->advance(transfer_step::waiting); break;
        default: break;
        }
    }
    // Steps only move forward.
    void advance(transfer_step step) {
        // The compare-exchange loop retries only while the step seen is behind, so a late or
        // repeated notification never moves the step back, for example from waiting to sending.
        transfer_step seen = m_step.load();
        while (seen < step && !m_step.compare_exchange_weak(seen, step)) {
        }
    }

    // A copy made at construction, so the transfer keeps the time-outs it started with.
    const http_timeouts m_timeouts;
    std::atomic<transfer_step> m_step{transfer_step::resolving};
};

class http_reply_impl : public http_reply {
public:
    // `expected`: the body's declared length, when it has one.
    http_reply_impl(std::shared_ptr<transfer> t, std::atomic<int>& in_flight, std::optional<uint64_t> expected)
        : m_transfer(std::move(t)), m_in_flight(in_flight), m_expected(expected) {
        // From here on, a time-out is described as the server sending nothing more.
        m_transfer->set_step(transfer_step::reading);
    }

    // Reads until `bytes` arrived or the body ended. A body that ends before its
    // declared length is a failure, not an end: the server or the connection broke off.
    size_t read(void* buffer, size_t bytes, abort_callback& abort) override {
        unsigned char* out = static_cast<unsigned char*>(buffer);
        size_t done = 0;
        while (done < bytes) {
            auto got = std::make_shared<DWORD>(0);
            // Asks for at most 1 MiB per call: 3,000,000 bytes take chunks of 1,048,576, 1,048,576
            // and 902,848 when each arrives whole, and more calls when WinHTTP answers less.
            DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes - done, 1u << 20));
            // The call's thread writes into its own buffer, which outlives an abort.
            auto piece = std::make_shared<std::vector<unsigned char>>(chunk);
            DWORD error = m_transfer->run_blocking(
                [got, piece](HINTERNET request) {
                    return WinHttpReadData(request, piece->data(), static_cast<DWORD>(piece->size()), got.get()) !=
                           FALSE;
                },
                abort);
            // A connection that breaks off inside a body of known length says so with
            // the figures, whether WinHTTP reports it as an error or as the end.
            bool broken = error == ERROR_WINHTTP_CONNECTION_ERROR || error == WSAECONNRESET || error == WSAECONNABORTED;
            // Only a body with a declared length that is still short counts as cut short; any
            // other error becomes the general read failure below.
            if (broken && cut_short()) throw_cut_short();
            if (error) m_transfer->fail(kReadFailed, error);
            // Zero bytes means the body ended; short of the declared length that throws, for
            // example "after 500 of 1000 bytes", and otherwise the bytes read so far are returned.
            if (*got == 0) {
                if (cut_short()) throw_cut_short();
                break;
            }
            std::memcpy(out + done, piece->data(), *got);
            done += *got;
            m_received += *got;
        }
        return done;
    }

    // The first query passes no buffer only to learn the size; any other outcome than
    // ERROR_INSUFFICIENT_BUFFER, a missing header for one, empties `out` and answers false.
    bool get_http_header(const char* name, string_sink& out) override {
        std::wstring wide_name = utf8_to_wide(name);
        DWORD size = 0;
        HINTERNET request = m_transfer->request.get();
        WinHttpQueryHeaders(request, WINHTTP_QUERY_CUSTOM, wide_name.c_str(), nullptr, &size, WINHTTP_NO_HEADER_INDEX);
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            out.reset();
            return false;
        }
        // The size is in bytes, and one extra wchar_t leaves room for the terminator; on success
        // the second query sets size to the value's bytes without it, and resize trims to that.
        std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
        if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CUSTOM, wide_name.c_str(), &value[0], &size,
                                 WINHTTP_NO_HEADER_INDEX)) {
            out.reset();
            return false;
        }
        value.resize(size / sizeof(wchar_t));
        out.set_string(wide_to_utf8(value));
        return true;
    }

private:
    static constexpr const char* kReadFailed = "Reading the HTTP response failed";

    // Without a declared length, no ending counts as short.
    bool cut_short() const { return m_expected && m_received < *m_expected; }
    [[noreturn]] void throw_cut_short() const {
        throw vellora_io::exception_io(std::string(kReadFailed) + ": the connection closed after " +
                                       std::to_string(m_received) + " of " + std::to_string(*m_expected) + " bytes");
    }

    std::shared_ptr<transfer> m_transfer;
    // Keeps the in-flight count raised for as long as the reply lives, so shutdown waits for it.
    in_flight_guard m_in_flight;
    std::optional<uint64_t> m_expected;
    uint64_t m_received = 0;
};

// The length a response declares for its body: its Content-Length, unless the body is
// chunked or there is none by definition (HEAD, 204, 304). Nothing when it has none or
// the value is not a number.
std::optional<uint64_t> declared_body_length(HINTERNET request, const std::string& method, DWORD status) {
    // HEAD, 204 and 304 carry no body whatever their headers say.
    if (method == "HEAD" || status == 204 || status == 304) return std::nullopt;
    wchar_t text[64] = L"";
    DWORD size = sizeof text;
    // Any Transfer-Encoding at all, not only chunked, means there is no declared length.
    if (WinHttpQueryHeaders(request, WINHTTP_QUERY_TRANSFER_ENCODING, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                            WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    size = sizeof text;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    // Parsed by hand: blanks around the digits are allowed and anything else is rejected, and a
    // 20th digit is rejected so the value cannot overflow 64 bits. " 1024 " gives 1024, while
    // "12a" or "" give nothing.
    const wchar_t* c = text;
    while (*c == L' ' || *c == L'\t') ++c;
    uint64_t value = 0;
    size_t digits = 0;
    for (; *c >= L'0' && *c <= L'9'; ++c, ++digits) {
        if (digits == 19) return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(*c - L'0');
    }
    while (*c == L' ' || *c == L'\t') ++c;
    if (*c) return std::nullopt;
    if (!digits) return std::nullopt;
    return value;
}

// A POST field's own copies of its name, bytes, file name and content type, where a missing file
// name or type is an empty string.
struct post_field {
    std::string name, data, file_name, content_type;
};

class http_request_impl : public http_request_post {
public:
    // The client is held by reference and must outlive the request.
    http_request_impl(http_client_impl& client, std::string method) : m_client(client), m_method(std::move(method)) {}

    void add_header(const char* name, const char* value) override {
        // Headers build up as one block with a CRLF after each, the form WinHttpSendRequest takes.
        m_headers += utf8_to_wide(name) + L": " + utf8_to_wide(value) + L"\r\n";
    }
    void add_post_data(const char* name, const void* data, size_t size, const char* file_name,
                       const char* content_type) override {
        // The bytes are copied, so the caller's buffer may go once this returns.
        m_fields.push_back({name, std::string(static_cast<const char*>(data), size), file_name ? file_name : "",
                            content_type ? content_type : ""});
    }
    service_ptr_t<vellora_io::readable_stream> run(const char* url, abort_callback& abort) override;

private:
    std::string multipart_body() const;

    http_client_impl& m_client;
    std::string m_method;
    std::wstring m_headers;
    std::vector<post_field> m_fields;
};

std::string http_request_impl::multipart_body() const {
    std::vector<multipart_field> fields;
    for (const post_field& f : m_fields) fields.push_back({f.name, f.data, f.file_name, f.content_type});
    return multipart_form_body(fields);
}

service_ptr_t<vellora_io::readable_stream> http_request_impl::run(const char* url, abort_callback& abort) {
    abort.check();
    std::wstring wide_url = utf8_to_wide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // Nonzero lengths with null pointers make WinHttpCrackUrl point into wide_url instead of
    // copying, so the parts are read from wide_url itself.
    parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = parts.dwSchemeLength = 1;
    if (!WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts))
        throw vellora_io::exception_io(std::string("Invalid URL: ") + url);
    std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                        std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    // The path includes the query; a URL with nothing after the host asks for "/".
    if (path.empty()) path = L"/";
    bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

    std::wstring connect_host = host;
    unsigned connect_port = parts.nPort;
    std::wstring headers = m_headers;
    for (const http_host_mapping& m : m_client.mappings()) {
        if (m.port == parts.nPort && CompareStringOrdinal(m.host.c_str(), -1, host.c_str(), -1, TRUE) == CSTR_EQUAL) {
            connect_host = m.address;
            connect_port = m.address_port;
            bool default_port = parts.nPort == (secure ? 443 : 80);
            headers += L"Host: " + host + (default_port ? L"" : L":" + std::to_wstring(parts.nPort)) + L"\r\n";
            break;
        }
    }

    // Counts this request until run returns; a returned reply holds a count of its own.
    in_flight_guard counted(m_client.in_flight_counter());
    const http_timeouts& timeouts = m_client.timeouts();
    auto t = std::make_shared<transfer>(timeouts);
    // The session never uses a proxy.
    t->session.reset(WinHttpOpen(L"Vellora reference host/1.0", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0));
    if (!t->session) t->fail_last_error("Could not start an HTTP session");
    // The time-outs set on the session apply to the handles opened under it.
    WinHttpSetTimeouts(t->session.get(), static_cast<int>(timeouts.resolve_ms), static_cast<int>(timeouts.connect_ms),
                       static_cast<int>(timeouts.send_ms), static_cast<int>(timeouts.receive_ms));
    t->connection.reset(
        WinHttpConnect(t->session.get(), connect_host.c_str(), static_cast<INTERNET_PORT>(connect_port), 0));
    if (!t->connection) t->fail_last_error("Could not connect to " + wide_to_utf8(host));
    t->request.reset(WinHttpOpenRequest(t->connection.get(), utf8_to_wide(m_method).c_str(), path.c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        secure ? WINHTTP_FLAG_SECURE : 0));
    if (!t->request) t->fail_last_error("Could not open the HTTP request");
    // The wait for the answer's headers has a time-out of its own, which some WinHTTP
    // versions leave unlimited: it is the receive time-out here too.
    DWORD receive_ms = timeouts.receive_ms;
    WinHttpSetOption(t->request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &receive_ms, sizeof receive_ms);
    // Watching begins before the send, so the step starts at resolving.
    t->watch_progress();

    auto body = std::make_shared<std::string>();
    if (!m_fields.empty()) {
        *body = multipart_body();
        headers += L"Content-Type: " + utf8_to_wide(multipart_form_content_type()) + L"\r\n";
    }
    // The body and the headers are shared with the call's thread, so they outlive an abort that
    // returns first.
    auto header_text = std::make_shared<std::wstring>(headers);
    const std::string request_failed = std::string("HTTP request to ") + url + " failed";
    // The call's thread keeps the transfer alive, so it may note the step on it.
    transfer* steps = t.get();
    // Sending and receiving form one blocking call, and an abort during either throws. Once the
    // send returns, the step becomes waiting even if no request-sent notification came, so a
    // header time-out names the answer.
    if (DWORD error = t->run_blocking(
            [body, header_text, steps](HINTERNET request) {
                const std::wstring& h = *header_text;
                // A header length of -1 tells WinHTTP that the text ends with a null; the whole
                // body goes with the send, its size given as both the optional and the total
                // length.
                if (!WinHttpSendRequest(request, h.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : h.c_str(),
                                        h.empty() ? 0 : static_cast<DWORD>(-1), body->empty() ? nullptr : &(*body)[0],
                                        static_cast<DWORD>(body->size()), static_cast<DWORD>(body->size()), 0))
                    return false;
                steps->set_step(transfer_step::waiting);
                return WinHttpReceiveResponse(request, nullptr) != FALSE;
            },
            abort))
        t->fail(request_failed, error);

    HINTERNET request = t->request.get();
    DWORD status = 0, size = sizeof status;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        t->fail_last_error(request_failed);
    // Any status outside 200 to 299 throws with the number and, when the server gave one, its
    // reason phrase, such as "HTTP error 404 Not Found".
    if (status < 200 || status > 299) {
        wchar_t reason[128] = L"";
        DWORD reason_size = sizeof reason;
        WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_TEXT, WINHTTP_HEADER_NAME_BY_INDEX, reason, &reason_size,
                            WINHTTP_NO_HEADER_INDEX);
        std::string text = wide_to_utf8(reason);
        throw vellora_io::exception_io("HTTP error " + std::to_string(status) + (text.empty() ? "" : " " + text));
    }
    // The reply shares the transfer, so its handles stay open while the component reads the body.
    return service_new<vellora_io::readable_stream, http_reply_impl, vellora_io::readable_stream, http_reply>(
        t, m_client.in_flight_counter(), declared_body_length(request, m_method, status));
}

}  // namespace

// Whole seconds, then the millisecond remainder with trailing zeros dropped: 2500 gives "2.5 s",
// 1020 gives "1.02 s" and 30000 gives "30 s". A nonzero remainder keeps at least one digit, so the
// point always stays.
std::string http_timeout_text(unsigned ms) {
    std::string text = std::to_string(ms / 1000);
    if (unsigned fraction = ms % 1000) {
        char digits[8];
        std::snprintf(digits, sizeof digits, ".%03u", fraction);
        text += digits;
        while (text.back() == '0') text.pop_back();
    }
    return text + " s";
}

bool parse_http_host_mapping(const std::wstring& text, http_host_mapping& out) {
    size_t eq = text.find(L'=');
    if (eq == std::wstring::npos) return false;
    auto split = [](const std::wstring& part, std::wstring& name, unsigned& port) {
        size_t colon = part.rfind(L':');
        // Rejects a missing colon, an empty name and an empty port.
        if (colon == std::wstring::npos || colon == 0 || colon + 1 == part.size()) return false;
        wchar_t* end = nullptr;
        unsigned long value = wcstoul(part.c_str() + colon + 1, &end, 10);
        // The port must be all digits, from 1 to 65535.
        if (*end != 0 || value == 0 || value > 65535) return false;
        name = part.substr(0, colon);
        port = static_cast<unsigned>(value);
        return true;
    };
    return split(text.substr(0, eq), out.host, out.port) && split(text.substr(eq + 1), out.address, out.address_port);
}

// Only the exact text "POST" creates a request with http_request_post among its interfaces; any
// other method gets a plain http_request.
service_ptr_t<http_request> http_client_impl::create_request(const char* type) {
    if (std::string(type) == "POST")
        return service_new<http_request, http_request_impl, http_request, http_request_post>(*this, type);
    return service_new<http_request, http_request_impl, http_request>(*this, type);
}
