// What the server knows of a check's statistics object ("s") beyond the members'
// list (protocol/statistics_members.h): the rules of "cust", the values of other
// components keyed by provider.
#pragma once

#include <cstddef>

namespace statistics_schema {

// A provider's key is its GUID as 32 upper-case hexadecimal digits, its value an
// object of booleans, integers and texts under names of 1 to 8 bytes.
constexpr size_t provider_key_digits = 32;
constexpr size_t max_value_name_bytes = 8;

}  // namespace statistics_schema
