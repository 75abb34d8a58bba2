#include "server/http/client_address.h"

#include <algorithm>

namespace {

// Digits, hex letters, '.' and ':' only, and short: an IPv4 or IPv6 address as text
// (45 characters at most), never a name or anything a client made up to grow the
// table of buckets with long keys.
bool looks_like_address(std::string_view text) {
    if (text.empty() || text.size() > 45) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':';
    });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string client_address(const std::string& peer, std::optional<std::string_view> forwarded_for,
                           const std::vector<std::string>& trusted_proxies) {
    if (!forwarded_for || std::find(trusted_proxies.begin(), trusted_proxies.end(), peer) == trusted_proxies.end())
        return peer;
    size_t comma = forwarded_for->rfind(',');
    std::string_view last =
        trimmed(comma == std::string_view::npos ? *forwarded_for : forwarded_for->substr(comma + 1));
    return looks_like_address(last) ? std::string(last) : peer;
}
