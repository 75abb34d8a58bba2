// A file_info held in the caller's module. Portable: no Windows header.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "frame/api/file_info.h"

// Keeps fields and info in insertion order, so enumeration indexes follow the order names were
// first added; each lookup is a linear scan.
class file_info_impl final : public file_info {
public:
    file_info_impl() = default;
    // Both copy construction and assignment fill this object through copy(other); assignment skips
    // the call when given itself.
    file_info_impl(const file_info_impl& other) { copy(other); }
    file_info_impl& operator=(const file_info_impl& other) {
        if (this != &other) copy(other);
        return *this;
    }

    size_t meta_get_count() const override { return m_fields.size(); }
    // The index accessors do no range check: field must be below meta_get_count() and value below
    // meta_enum_value_count(field).
    const char* meta_enum_name(size_t field) const override { return m_fields[field].name.c_str(); }
    size_t meta_enum_value_count(size_t field) const override { return m_fields[field].values.size(); }
    const char* meta_enum_value(size_t field, size_t value) const override {
        return m_fields[field].values[value].c_str();
    }
    void meta_add_value(const char* name, const char* value) override;
    void meta_remove_field(const char* name) override;
    void meta_remove_all() override { m_fields.clear(); }

    size_t info_get_count() const override { return m_info.size(); }
    const char* info_enum_name(size_t index) const override { return m_info[index].first.c_str(); }
    const char* info_enum_value(size_t index) const override { return m_info[index].second.c_str(); }
    void info_set(const char* name, const char* value) override;
    void info_remove_all() override { m_info.clear(); }

    double get_length() const override { return m_length; }
    void set_length(double seconds) override { m_length = seconds; }

private:
    struct field {
        std::string name;
        std::vector<std::string> values;
    };
    // One entry per name, compared case-insensitively, each holding its values in the order they
    // were added.
    std::vector<field> m_fields;
    // Name-value pairs with one entry per name, kept that way by info_set.
    std::vector<std::pair<std::string, std::string>> m_info;
    // Length in seconds; 0 until set_length is called.
    double m_length = 0;
};
