// Both readings of a request text in the same terms: the one-pass reader
// (update_request.h) and the reading it replaced, kept as the reference: the whole text
// parsed into a document by the protocol's parser, then the members checked one by
// one. For every text both must refuse with the same status and reason, or read the
// same key, trigger, components and statistics. Used by the tests and the fuzz target.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct request_reading {
    int status = 200;
    std::string reason;
    std::string key;
    int64_t trigger = 0;
    std::vector<std::array<std::string, 3>> components;
    std::string statistics;  // written compactly; empty when absent
};

bool operator==(const request_reading& a, const request_reading& b);
std::ostream& operator<<(std::ostream& out, const request_reading& reading);

request_reading former_reading(const std::string& text);
request_reading one_pass_reading(const std::string& text);
