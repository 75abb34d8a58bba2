#include "server/http/multipart_form.h"

#include <algorithm>

#include "frame/ascii_case.h"

namespace {

constexpr std::string_view crlf = "\r\n";

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// Splits `text` at the first `separator`: answers what is before it and leaves the rest
// in `text` (everything, and an empty rest, when there is none).
std::string_view take_until(std::string_view& text, char separator) {
    size_t at = text.find(separator);
    std::string_view head = text.substr(0, at);
    text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
    return head;
}

// The value of parameter `name` in `text` (`; a=b; c="d"`), unquoted; none when absent
// or when the list is malformed (an unclosed quote, text after a quoted value, a quote
// in an unquoted value). A quoted value ends at the next quote and may hold ';' (no
// escapes: clients percent-encode quotes in field names). Items without '=' are skipped.
std::optional<std::string_view> parameter(std::string_view text, std::string_view name) {
    std::optional<std::string_view> found;
    size_t i = 0;
    auto skip_blanks = [&] {
        while (i < text.size() && is_space(text[i])) ++i;
    };
    for (;;) {
        skip_blanks();
        if (i == text.size()) return found;
        if (text[i] == ';') {
            ++i;
            continue;
        }
        size_t key_start = i;
        while (i < text.size() && text[i] != '=' && text[i] != ';') ++i;
        if (i == text.size() || text[i] == ';') continue;
        std::string_view key = trim(text.substr(key_start, i - key_start));
        ++i;
        skip_blanks();
        std::string_view value;
        if (i < text.size() && text[i] == '"') {
            size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            value = text.substr(i + 1, close - i - 1);
            i = close + 1;
            skip_blanks();
            if (i < text.size() && text[i] != ';') return std::nullopt;
        } else {
            size_t end = std::min(text.find(';', i), text.size());
            value = trim(text.substr(i, end - i));
            if (value.find('"') != std::string_view::npos) return std::nullopt;
            i = end;
        }
        if (!found && equals_ignoring_case(key, name)) found = value;
    }
}

// The field name of a part from its header block (lines without their CRLF); none
// when a line is malformed or no Content-Disposition names a form-data field.
std::optional<std::string_view> part_name(std::string_view headers) {
    std::optional<std::string_view> name;
    while (!headers.empty()) {
        size_t end = headers.find(crlf);
        std::string_view line = headers.substr(0, end);
        headers = end == std::string_view::npos ? std::string_view() : headers.substr(end + crlf.size());
        size_t colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
        if (!equals_ignoring_case(line.substr(0, colon), "Content-Disposition")) continue;
        std::string_view value = line.substr(colon + 1);
        std::string_view type = trim(take_until(value, ';'));
        if (!equals_ignoring_case(type, "form-data") || name) return std::nullopt;
        name = parameter(value, "name");
        if (!name) return std::nullopt;
    }
    return name;
}

}  // namespace

std::optional<std::string_view> multipart_form_boundary(std::string_view content_type) {
    std::string_view type = trim(take_until(content_type, ';'));
    if (!equals_ignoring_case(type, "multipart/form-data")) return std::nullopt;
    std::optional<std::string_view> boundary = parameter(content_type, "boundary");
    if (!boundary || boundary->empty() || boundary->size() > 70) return std::nullopt;
    return boundary;
}

std::optional<std::vector<form_field>> parse_multipart_form(std::string_view body, std::string_view boundary) {
    if (boundary.empty()) return std::nullopt;
    // Each delimiter is "--" boundary at the body's start or after a CRLF; the CRLF
    // before it belongs to the delimiter, not to the part before.
    const std::string delimiter = "\r\n--" + std::string(boundary);
    size_t at;
    if (body.substr(0, delimiter.size() - 2) == std::string_view(delimiter).substr(2))
        at = delimiter.size() - 2;
    else if ((at = body.find(delimiter)) != std::string_view::npos)
        at += delimiter.size();
    else
        return std::nullopt;

    std::vector<form_field> fields;
    for (;;) {
        std::string_view rest = body.substr(at);
        if (rest.substr(0, 2) == "--") return fields;  // the closing delimiter; the epilogue is ignored
        // Transport padding (blanks) may follow a delimiter before its line ends.
        while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
        if (rest.substr(0, 2) != crlf) return std::nullopt;
        rest.remove_prefix(2);

        size_t content_end = rest.find(delimiter);
        if (content_end == std::string_view::npos) return std::nullopt;
        std::string_view part = rest.substr(0, content_end);
        std::string_view headers, data;
        if (part.substr(0, 2) == crlf) {  // no header lines at all
            data = part.substr(2);
        } else {
            size_t headers_end = part.find("\r\n\r\n");
            if (headers_end == std::string_view::npos) return std::nullopt;
            headers = part.substr(0, headers_end);
            data = part.substr(headers_end + 4);
        }
        std::optional<std::string_view> name = part_name(headers);
        if (!name) return std::nullopt;
        fields.push_back({*name, data});
        at = static_cast<size_t>(rest.data() - body.data()) + content_end + delimiter.size();
    }
}
