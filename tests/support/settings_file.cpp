/*
 * Turns NAME=VALUE assignments into a configuration stream by setting the components' own
 * configuration variables and then letting each of them write its record. settings_stream splits
 * each assignment at its first "=" and finds the variable by exact name in a fixed table. It then
 * passes the value to assign, which picks the parsing from the variable's dynamic type. A list of
 * the variables in first-mention order decides which records are written and in what order, and it
 * tells assign when a map must be emptied before its first entry. A bad name or value throws
 * settings_assignment_error before any byte is written.
 */
#include "settings_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <utility>

#include "frame/memory_stream.h"
#include "porter/porter_settings.h"
#include "upkeep/checking/upkeep_config.h"

namespace {

// The variables an assignment may name. The GUIDs, kinds and payloads are the
// variables' own.
const std::pair<const char*, cfg_var*> kVariables[] = {
    {"check_interval_hours", &cfg_check_interval_hours},
    {"last_check_time", &cfg_last_check_time},
    {"hidden_updates", &cfg_hidden_updates},
    {"stats_consent", &cfg_stats_consent},
    {"install_notice_off", &cfg_install_notice_off},
    {"strong_signature_pinned", &cfg_strong_signature_pinned},
    {"device_paths", &cfg_device_paths},
    {"tag_sources", &cfg_tag_sources},
    {"last_destination", &cfg_last_destination},
    {"process_destinations", &cfg_process_destinations},
    {"process_command_path", &cfg_process_command_path},
    {"process_command", &cfg_process_command},
    {"process_subcommand", &cfg_process_subcommand},
    {"encoder_command_line", &cfg_encoder_command_line},
    {"prompt_conversion", &cfg_prompt_conversion},
    {"copy_cover_art", &cfg_copy_cover_art},
    {"cover_filename", &cfg_cover_filename},
};

// The search goes through the table in order and compares the whole name, case included, so
// "Stats_Consent" or "cfg_stats_consent" ends in the error that names it.
cfg_var& variable_named(const std::string& name) {
    for (const auto& [known, variable] : kVariables)
        if (name == known) return *variable;
    throw settings_assignment_error("no setting named " + name);
}

// Accepts one or more ASCII digits, with one leading minus when may_be_negative; no plus sign,
// spaces or hex. The size must exceed the digits' start, so "" and a lone "-" fail. For "-12",
// digits is 1, the size 3 is greater than 1 and "12" is all digits, so it is true.
bool decimal(const std::string& text, bool may_be_negative) {
    const size_t digits = may_be_negative && !text.empty() && text[0] == '-' ? 1 : 0;
    return text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

// strtoll runs only on text that decimal accepted. errno is cleared first so that ERANGE from a
// value beyond long long is seen. The bounds check catches values that fit long long but not
// int32_t: 2147483648 parses without error yet is one above the maximum, so it throws.
int32_t int32_value(const std::string& name, const std::string& text) {
    errno = 0;
    const long long value = decimal(text, true) ? std::strtoll(text.c_str(), nullptr, 10) : 0;
    if (!decimal(text, true) || errno || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        throw settings_assignment_error(name + " needs a 32-bit whole number, not \"" + text + "\"");
    return static_cast<int32_t>(value);
}

// decimal(text, false) refuses a minus sign, so strtoull never gets one to wrap around.
// 18446744073709551616, one above the largest value, sets ERANGE and throws.
uint64_t uint64_value(const std::string& name, const std::string& text) {
    errno = 0;
    const unsigned long long value = decimal(text, false) ? std::strtoull(text.c_str(), nullptr, 10) : 0;
    if (!decimal(text, false) || errno)
        throw settings_assignment_error(name + " needs an unsigned 64-bit whole number, not \"" + text + "\"");
    return value;
}

// Sets `variable` from `value`, by the variable's kind; `first` says whether the
// assignment is the first for it (a map starts empty there).
void assign(const std::string& name, cfg_var& variable, const std::string& value, bool first) {
    // The branch is chosen by dynamic_cast on the variable's class. Each branch parses the whole
    // value before calling set_value, so an assignment that throws leaves a number, switch or GUID
    // variable as it was.
    if (auto* v = dynamic_cast<cfg_int_t<int32_t>*>(&variable)) {
        v->set_value(int32_value(name, value));
    } else if (auto* v = dynamic_cast<cfg_int_t<uint64_t>*>(&variable)) {
        v->set_value(uint64_value(name, value));
    } else if (auto* v = dynamic_cast<cfg_bool*>(&variable)) {
        // Only the exact texts "0" and "1" are accepted; "true", "00" and " 1" all throw.
        if (value != "0" && value != "1") throw settings_assignment_error(name + " needs 0 or 1");
        v->set_value(value == "1");
    } else if (auto* v = dynamic_cast<cfg_int_t<guid>*>(&variable)) {
        try {
            // A braced GUID is 38 characters. Any other length is thrown as a const char* so that
            // the catch below turns it into the same assignment error.
            if (value.size() != 38) throw "";
            v->set_value(guid::parse(value.c_str()));
        } catch (const char*) {
            throw settings_assignment_error(name + " needs a GUID {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
        }
    } else if (auto* v = dynamic_cast<cfg_string*>(&variable)) {
        v->set(value);
    } else if (auto* v = dynamic_cast<cfg_string_map*>(&variable)) {
        // Only the first assignment to a map clears it, so the map held before never reaches the
        // stream, and later assignments add entries. For example, device_paths=a=1 followed by
        // device_paths=b=2 gives {a: 1, b: 2}, and a lone device_paths= gives an empty map.
        if (first) v->get().clear();
        if (value.empty()) return;
        // The split is at the first "=" only, so the value may itself contain "=": "k=x=y" stores
        // key k with value "x=y". A repeated key keeps the last value.
        const size_t equals = value.find('=');
        if (equals == std::string::npos) throw settings_assignment_error(name + " needs KEY=VALUE");
        v->get()[value.substr(0, equals)] = value.substr(equals + 1);
    } else {
        throw settings_assignment_error(name + " is of a kind this tool does not write");
    }
}

}  // namespace

std::vector<uint8_t> settings_stream(const std::vector<std::string>& assignments) {
    std::vector<cfg_var*> order;
    for (const std::string& assignment : assignments) {
        const size_t equals = assignment.find('=');
        if (equals == std::string::npos) throw settings_assignment_error("not NAME=VALUE: " + assignment);
        const std::string name = assignment.substr(0, equals);
        cfg_var& variable = variable_named(name);
        // A variable named twice keeps its first place in order and writes one record. Its later
        // assignments overwrite it or add map entries.
        const bool first = std::find(order.begin(), order.end(), &variable) == order.end();
        if (first) order.push_back(&variable);
        assign(name, variable, assignment.substr(equals + 1), first);
    }
    memory_stream_writer out;
    abort_callback_dummy abort;
    // Only the named variables are written, each through cfg_write_record, in first-mention order,
    // with a dummy abort callback.
    for (const cfg_var* variable : order) cfg_write_record(*variable, out, abort);
    return out.data();
}
