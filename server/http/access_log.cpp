/*
 * Builds one-line JSON log records by hand: every text value goes through append_json_string,
 * which cuts it to max_logged_text_bytes and escapes quotes, backslashes and bytes outside
 * printable ASCII, while numbers are appended as they are. Access lines and event lines both take
 * their time from utc_time_now and leave through write_line.
 */
#include "server/http/access_log.h"

#include <chrono>
#include <ctime>

namespace {

// Long paths are cut: a log line stays short whatever the client sends.
constexpr size_t max_logged_text_bytes = 256;

void append_json_string(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    if (text.size() > max_logged_text_bytes) text = text.substr(0, max_logged_text_bytes);
    out += '"';
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c >= 0x7F) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    out += '"';
}

}  // namespace

std::string access_log_line(const access_record& r, std::string_view time_text) {
    std::string line = "{\"time\":";
    append_json_string(line, time_text);
    line += ",\"peer\":";
    append_json_string(line, r.peer);
    line += ",\"method\":";
    append_json_string(line, r.method);
    line += ",\"path\":";
    append_json_string(line, r.path);
    line += ",\"status\":" + std::to_string(r.status);
    line += ",\"components\":" + std::to_string(r.components);
    // A negative duration leaves the member out instead of writing a meaningless number.
    if (r.duration_ms >= 0) {
        char duration[32];
        // Three decimals keep microseconds: 1.8376 becomes "1.838".
        std::snprintf(duration, sizeof duration, "%.3f", r.duration_ms);
        line += ",\"duration_ms\":";
        line += duration;
    }
    if (!r.reason.empty()) {
        line += ",\"reason\":";
        append_json_string(line, r.reason);
    }
    line += '}';
    return line;
}

std::string utc_time_now() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    // The milliseconds come from the same `now` as the seconds, so both fields describe one
    // instant.
    long millis = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm utc{};
    // gmtime_r fills the caller's struct, so threads logging at once do not share a static buffer.
    gmtime_r(&seconds, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    return text;
}

namespace {

void write_line(std::string line, std::FILE* to) {
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), to);
    // Flushed after every line so each line is visible as soon as it is written.
    std::fflush(to);
}

}  // namespace

void write_access_log(const access_record& record, std::FILE* to) {
    write_line(access_log_line(record, utc_time_now()), to);
}

void write_event_log(std::string_view event, std::string_view detail, std::FILE* to) {
    std::string line = "{\"time\":";
    append_json_string(line, utc_time_now());
    line += ",\"event\":";
    append_json_string(line, event);
    line += ",\"detail\":";
    append_json_string(line, detail);
    line += '}';
    write_line(std::move(line), to);
}
