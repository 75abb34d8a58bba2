// The address of the client behind a request, for per-client limits. A node sees its
// peer's address; behind a balancer that is the balancer's, and the client's is in
// the X-Forwarded-For header the balancer adds. That header is believed only from a
// trusted proxy (an address the operator lists), and only its last entry, which that
// proxy wrote itself: earlier entries come from the client and may say anything.
// No OS header here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// `peer`: the connection's peer address (no port). `forwarded_for`: the last
// X-Forwarded-For header of the request, if any. Answers the peer unless it is one of
// `trusted_proxies` and the header's last entry is an IP address text.
std::string client_address(const std::string& peer, std::optional<std::string_view> forwarded_for,
                           const std::vector<std::string>& trusted_proxies);

// What a per-client limit counts `address` under: an IPv4 address as it is; an IPv6
// address by its /64 network, written "2001:db8:0:1::/64" (one subscriber's line is
// given a whole /64, so its 2^64 addresses must share one bucket); any other text as
// it is.
std::string client_limit_key(std::string_view address);
