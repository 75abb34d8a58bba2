/*
 * Turns a connection's peer and its X-Forwarded-For header into a client address, then into the
 * key a per-client limit counts it under. client_address picks the address. client_limit_key
 * parses IPv6 text through ipv6_groups and reduces it to its /64, or to dotted IPv4 for a mapped
 * address, and passes all other text through. No state is kept between calls.
 */
#include "server/http/client_address.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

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

// Returns -1 for any non-hex character, which makes ipv6_groups refuse the whole text.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The groups of an IPv6 address text of 1 to 4 hex digits each, "::" once at most
// for a run of zero groups, and an IPv4 address text as the last two (RFC 4291, 2.2).
// No zone ("%eth0": removed by the caller).
std::optional<std::array<uint16_t, 8>> ipv6_groups(std::string_view text) {
    // Groups before the "::" go into head and those after it into tail. At the end, tail is
    // right-aligned so that the zero-filled gap lies between them.
    std::array<uint16_t, 8> head{}, tail{};
    size_t heads = 0, tails = 0;
    bool gap = false;
    size_t i = 0;
    if (text.substr(0, 2) == "::") {
        gap = true;
        i = 2;
    }
    while (i < text.size()) {
        size_t end = text.find(':', i);
        std::string_view part = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        auto put = [&](uint16_t value) { (gap ? tail[tails++] : head[heads++]) = value; };
        if (part.find('.') != std::string_view::npos) {
            // The last 32 bits as an IPv4 address text.
            if (end != std::string_view::npos || heads + tails + 2 > 8) return std::nullopt;
            uint32_t value = 0;
            int octets = 0;
            size_t at = 0;
            while (at <= part.size()) {
                size_t dot = std::min(part.find('.', at), part.size());
                std::string_view octet = part.substr(at, dot - at);
                if (octet.empty() || octet.size() > 3 ||
                    !std::all_of(octet.begin(), octet.end(), [](char c) { return c >= '0' && c <= '9'; }))
                    return std::nullopt;
                // At most three digits, so stoul cannot overflow here; 256 to 999 are refused on
                // the next line.
                uint32_t number = uint32_t(std::stoul(std::string(octet)));
                if (number > 255) return std::nullopt;
                value = value << 8 | number;
                ++octets;
                at = dot + 1;
            }
            if (octets != 4) return std::nullopt;
            put(uint16_t(value >> 16));
            put(uint16_t(value & 0xffff));
            break;
        }
        // A ninth group is refused before put would write past the arrays.
        if (part.empty() || part.size() > 4 || heads + tails >= 8) return std::nullopt;
        uint16_t value = 0;
        for (char c : part) {
            int digit = hex_digit(c);
            if (digit < 0) return std::nullopt;
            value = uint16_t(value << 4 | digit);
        }
        put(value);
        if (end == std::string_view::npos) break;
        i = end + 1;
        // A colon right after a group's separator is the "::"; a second "::" in one text is
        // refused.
        if (i < text.size() && text[i] == ':') {  // "::"
            if (gap) return std::nullopt;
            gap = true;
            ++i;
        } else if (i == text.size()) {
            return std::nullopt;  // a trailing single ':'
        }
    }
    // With "::" it must stand for at least one zero group, so at most seven are given; without it
    // exactly eight are needed. Example: "1::2" gives heads 1, tails 1, groups 1,0,0,0,0,0,0,2.
    if (gap ? heads + tails > 7 : heads != 8) return std::nullopt;
    std::array<uint16_t, 8> groups{};
    std::copy(head.begin(), head.begin() + long(heads), groups.begin());
    std::copy(tail.begin(), tail.begin() + long(tails), groups.end() - long(tails));
    return groups;
}

}  // namespace

// Text without a colon, and IPv6 text that fails to parse, come back unchanged, so every input
// yields some key.
std::string client_limit_key(std::string_view address) {
    if (address.find(':') == std::string_view::npos) return std::string(address);
    // Anything from '%' on is cut before parsing; with no '%' the whole text is parsed.
    std::optional<std::array<uint16_t, 8>> groups = ipv6_groups(address.substr(0, address.find('%')));
    if (!groups) return std::string(address);
    const std::array<uint16_t, 8>& g = *groups;
    // An IPv4 address in IPv6 form (::ffff:a.b.c.d) is that IPv4 address.
    if (g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0 && g[4] == 0 && g[5] == 0xffff)
        return std::to_string(g[6] >> 8) + "." + std::to_string(g[6] & 255) + "." + std::to_string(g[7] >> 8) + "." +
               std::to_string(g[7] & 255);
    // The first four groups are written in lower-case hex without leading zeros, and a zero group
    // is written as "0". Example: 2001:db8:0:1:a:b:c:d gives "2001:db8:0:1:" and then
    // "2001:db8:0:1::/64".
    static const char digits[] = "0123456789abcdef";
    std::string key;
    for (size_t i = 0; i < 4; ++i) {
        uint16_t value = g[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            int digit = (value >> shift) & 15;
            if (digit || started || shift == 0) {
                key += digits[digit];
                started = true;
            }
        }
        key += ':';
    }
    return key + ":/64";
}

std::string client_address(const std::string& peer, std::optional<std::string_view> forwarded_for,
                           const std::vector<std::string>& trusted_proxies) {
    // The header counts only when the peer's text exactly equals a listed proxy; otherwise, or
    // with no header, the peer is the answer.
    if (!forwarded_for || std::find(trusted_proxies.begin(), trusted_proxies.end(), peer) == trusted_proxies.end())
        return peer;
    size_t comma = forwarded_for->rfind(',');
    std::string_view last =
        trimmed(comma == std::string_view::npos ? *forwarded_for : forwarded_for->substr(comma + 1));
    // A last entry that is empty or not address-like falls back to the peer.
    return looks_like_address(last) ? std::string(last) : peer;
}
