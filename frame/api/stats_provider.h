// The extension point of the update notifier's anonymous statistics: any component
// may register stats_provider services; the notifier lists their description lines
// before the user consents and, with consent, asks them to collect their values.
// Main thread. Portable: no Windows header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "service.h"

// Where a provider writes its values; valid only during stats_provider::collect.
// Names are texts of 1 to 8 bytes, texts UTF-8; a name written twice keeps the later
// value. A name of another length or a text that is not UTF-8 is a contract violation
// that ends in the host's bug check.
class stats_writer {
public:
    virtual void set_bool(const char* name, bool value) = 0;
    virtual void set_int(const char* name, int64_t value) = 0;
    virtual void set_string(const char* name, const char* utf8) = 0;

protected:
    ~stats_writer() = default;
};

class stats_provider : public service_base {
public:
    static constexpr guid class_guid = guid::parse("{6FB192EB-F080-4B32-8DBE-A12B851DA051}");

    // The provider's own identity: its values go under this GUID.
    virtual void get_guid(guid& out) = 0;
    // The heading of its block in the description list.
    virtual const char* get_name() = 0;
    // Description lines; a provider with none is never asked to collect.
    virtual size_t get_line_count() = 0;
    virtual const char* get_line(size_t index) = 0;
    virtual void collect(stats_writer& out) = 0;
};
