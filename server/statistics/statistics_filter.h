// What the server keeps of a check's statistics object ("s"). Only this object is
// looked at: the peer's address, the replay key, the component list and the rest of
// the request never reach it.
//
// The kept record is a new object with the sections and members below, written as
// compact JSON by the protocol's writer (so integers beyond +-2147483647 are decimal
// strings, as the client sends them). The rules, applied to the whole object before
// anything is kept, so that a record is kept whole or not at all:
//   refused  a member of "s" other than "hw", "os", "vl" and "cust"; no section at all;
//            a section that is not an object;
//            a known member of "hw", "os" or "vl" of another kind than the collector
//            writes (protocol/statistics_members.h), a text longer than
//            server_limits::max_statistics_text_bytes, or not UTF-8, or with control
//            characters; an "auh" that is not an array of [text, text] pairs;
//            in "cust" more providers or more values of one provider than the limits,
//            a key that is not 32 upper-case hexadecimal digits, a provider value that
//            is not an object, a value name not of 1 to 8 bytes, a value that is not a
//            boolean, an integer or a text (texts as above);
//            a record longer than server_limits::max_statistics_record_bytes.
//   trimmed  members of "hw", "os" and "vl" the server does not know are left out (a
//            later client may send more);
//            "auh", the hidden updates, is kept as their number: the names and versions
//            of a user's components are not kept.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "protocol/json_value.h"
#include "protocol/statistics_members.h"

// A kept record's listed members ("hw", "os", "vl") by their place in
// statistics_members::all; null where the record has none. The pointers are into the
// record's value, and valid while it lives: the buckets read members by place instead
// of looking each one up.
using statistics_record_members = std::array<const JSONValue*, statistics_members::count>;

struct kept_statistics {
    std::optional<std::string> record;    // the record to store, when kept
    std::string refusal;                  // why nothing is kept
    JSONValuePtr value;                   // the record as a value, when kept: counted without reading the text again
    statistics_record_members members{};  // the listed members of `value`, when kept
};

// The listed members of a record as keep_statistics writes it (a stored record read
// back); members of another kind than listed are given as they are.
statistics_record_members listed_members(const JSONValue& record);

// Never throws for bad input.
kept_statistics keep_statistics(const JSONValue& statistics);

// Reads an integer member as the protocol's writer sends it: a JSON integer, or its
// decimal digits (with "-" for negatives) inside a string. Answers false for anything
// else, or digits beyond the 64-bit range.
bool read_statistics_integer(const JSONValue& value, int64_t& out);
