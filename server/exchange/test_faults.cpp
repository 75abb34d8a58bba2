/*
 * Holds the single table that maps each test fault to its --test-fault name and its --help text.
 * Parsing a name and naming a fault both search this table in order. A fault added to the enum
 * needs a row here to be selectable, and a strong-signature fault also needs a case in
 * needs_strong_key.
 */
#include "server/exchange/test_faults.h"

const std::vector<test_fault_info>& test_fault_list() {
    // Built on the first call as a function-local static, which C++11 initializes once even across
    // threads, and kept for the process. test_fault::none has no row.
    static const std::vector<test_fault_info> list = {
        {test_fault::altered_body, "altered-body", "one byte of the body is changed after signing"},
        {test_fault::no_signature, "no-signature", "the signature header is left out"},
        {test_fault::short_signature, "short-signature", "the signature header holds three characters"},
        {test_fault::key_without_url, "key-without-url", "\"key\" echoes the request key without the public URL"},
        {test_fault::version_0_9, "version-0.9", "the answer's \"version\" is \"0.9\""},
        {test_fault::version_2_0, "version-2.0", "the answer's \"version\" is \"2.0\""},
        {test_fault::entry_state_4, "entry-state-4", "an extra update entry has \"state\" 4"},
        {test_fault::http_500, "http-500", "HTTP status 500 instead of an answer"},
        {test_fault::inflate_padding, "inflate-padding",
         "an extra member pads the answer to inflate to far more than ten times its size"},
        {test_fault::message_not_text, "message-not-text", "the answer's \"message\" is the number 42"},
        {test_fault::strong_bad_signature, "strong-bad-signature",
         "the strong signature has one bit flipped (needs --strong-key)"},
        {test_fault::strong_missing, "strong-missing", "the strong signature header is left out (needs --strong-key)"},
        {test_fault::strong_other_key, "strong-other-key",
         "the strong signature is made with another P-256 key (needs --strong-key)"},
        {test_fault::strong_malformed, "strong-malformed",
         "the strong signature header holds \"abc\" (needs --strong-key)"},
        {test_fault::entry_other_file, "entry-other-file", "the first entry's \"fileName\" has \"x\" appended"},
        {test_fault::entry_other_version, "entry-other-version",
         "the first entry's \"curVersion\" has \".1\" appended"},
        {test_fault::entry_extra, "entry-extra",
         "an extra entry (state 1) for extra_component.dll, which the request did not name"},
        {test_fault::entry_missing, "entry-missing", "the last requested component's entry is left out"},
    };
    return list;
}

// Exact, case-sensitive comparison with each row's name. An unknown name, "none" included, gives
// nullopt.
std::optional<test_fault> parse_test_fault(std::string_view name) {
    for (const test_fault_info& info : test_fault_list())
        if (name == info.name) return info.fault;
    return std::nullopt;
}

// none has no row, so it falls through to the empty string.
const char* test_fault_name(test_fault fault) {
    for (const test_fault_info& info : test_fault_list())
        if (info.fault == fault) return info.name;
    return "";
}

// A switch apart from the table, true for the four strong_* faults only.
bool needs_strong_key(test_fault fault) {
    switch (fault) {
    case test_fault::strong_bad_signature:
    case test_fault::strong_missing:
    case test_fault::strong_other_key:
    case test_fault::strong_malformed: return true;
    // Every other fault, none included, leaves the strong signature alone.
    default: return false;
    }
}
