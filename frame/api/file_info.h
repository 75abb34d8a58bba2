// What the host knows of a track: its metadata fields (tags; a field may carry
// several values) and its technical information (sample rate, channels, codec and the
// like, as name/value texts), plus its length. file_info is the interface that crosses
// modules; file_info_impl holds it in the caller's module. Field names compare
// without regard to ASCII letter case; values and names are UTF-8.
// Portable: no Windows header.
#pragma once

#include <cstddef>

class file_info {
public:
    // Metadata: fields in their order, each with its values in order.
    virtual size_t meta_get_count() const = 0;
    virtual const char* meta_enum_name(size_t field) const = 0;
    virtual size_t meta_enum_value_count(size_t field) const = 0;
    virtual const char* meta_enum_value(size_t field, size_t value) const = 0;
    // Appends a value to the field `name` (created at the end when missing).
    virtual void meta_add_value(const char* name, const char* value) = 0;
    // Removes every field called `name`, ignoring ASCII letter case.
    virtual void meta_remove_field(const char* name) = 0;
    virtual void meta_remove_all() = 0;

    // Technical information, one value per name.
    virtual size_t info_get_count() const = 0;
    virtual const char* info_enum_name(size_t index) const = 0;
    virtual const char* info_enum_value(size_t index) const = 0;
    virtual void info_set(const char* name, const char* value) = 0;
    virtual void info_remove_all() = 0;

    // The length in seconds; 0 when unknown.
    virtual double get_length() const = 0;
    virtual void set_length(double seconds) = 0;

    // Replaces all metadata by a copy of `source`'s, every field with all its values,
    // in `source`'s order; the technical information stays.
    void copy_meta(const file_info& source) {
        meta_remove_all();
        for (size_t field = 0; field < source.meta_get_count(); ++field)
            for (size_t value = 0; value < source.meta_enum_value_count(field); ++value)
                meta_add_value(source.meta_enum_name(field), source.meta_enum_value(field, value));
    }
    // Replaces everything by a copy of `source`.
    void copy(const file_info& source) {
        copy_meta(source);
        info_remove_all();
        for (size_t index = 0; index < source.info_get_count(); ++index)
            info_set(source.info_enum_name(index), source.info_enum_value(index));
        set_length(source.get_length());
    }
    // The first value of the field `name`, or nullptr.
    const char* meta_get(const char* name, size_t value_index = 0) const;
    // The index of the field `name`, or meta_get_count() when there is none.
    size_t meta_find(const char* name) const;
    // The value of the information `name`, or nullptr.
    const char* info_get(const char* name) const;

protected:
    ~file_info() = default;
};
