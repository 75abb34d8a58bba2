// What other components' stats_providers write into "cust": the member key of a
// provider, the checks of names and texts, and the writer they write through.
// Portable.
#pragma once

#include <string>

#include "frame/api/guid.h"
#include "frame/api/stats_provider.h"
#include "protocol/json_value.h"

// The provider's member key: 32 upper-case hexadecimal digits, no braces or dashes.
std::string provider_key(const guid& id);

// A value's name: 1 to 8 bytes before its terminating zero.
bool is_valid_stat_name(const char* name);

// A value's text: well-formed UTF-8 (protocol/utf8_text.h); a null pointer is not a text.
bool is_valid_stat_text(const char* text);

// The stats_writer handed to one provider's collect. Its values go into an object of
// their own, made on the first write; the collector files that object under the
// provider's key only when collect returns, so a provider that fails halfway leaves
// nothing behind. Main thread; lives for one collect call.
class provider_values_writer final : public stats_writer {
public:
    // Called with "bad name length" or "not valid UTF-8" when the provider breaks the
    // writer's contract; in the component it ends in the host's bug check. Should it
    // return, the value is dropped.
    using violation_handler = void (*)(const char* message);

    explicit provider_values_writer(violation_handler on_violation) : m_on_violation(on_violation) {}

    void set_bool(const char* name, bool value) override;
    void set_int(const char* name, int64_t value) override;
    void set_string(const char* name, const char* utf8) override;

    // The provider's object; null when it wrote nothing.
    const JSONValuePtr& values() const { return m_values; }

private:
    // Checks the name first; a bad one goes to the violation handler.
    bool accepts_name(const char* name);
    void put(const char* name, const JSONValuePtr& value);

    violation_handler m_on_violation;
    JSONValuePtr m_values;
};
