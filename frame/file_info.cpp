/*
 * Gives every file_info name lookups built on its enumeration methods, and gives file_info_impl
 * its storage-changing methods. Names match by ASCII case-insensitive comparison, so "Artist" and
 * "ARTIST" name the same field or info entry.
 */
#include "frame/file_info_impl.h"

#include <algorithm>

#include "frame/ascii_case.h"

const char* file_info::meta_get(const char* name, size_t value_index) const {
    size_t field = meta_find(name);
    // A missing name (meta_find answers the count) and an out-of-range value index both give
    // nullptr.
    if (field == meta_get_count() || value_index >= meta_enum_value_count(field)) return nullptr;
    return meta_enum_value(field, value_index);
}

size_t file_info::meta_find(const char* name) const {
    size_t count = meta_get_count();
    for (size_t field = 0; field < count; ++field)
        if (ascii_equal_ignoring_case(meta_enum_name(field), name)) return field;
    // The count, one past the last index, means not found; meta_add_value relies on it equalling
    // m_fields.size().
    return count;
}

const char* file_info::info_get(const char* name) const {
    for (size_t index = 0; index < info_get_count(); ++index)
        if (ascii_equal_ignoring_case(info_enum_name(index), name)) return info_enum_value(index);
    return nullptr;
}

void file_info_impl::meta_add_value(const char* name, const char* value) {
    size_t index = meta_find(name);
    // A new field keeps the spelling of its first name; later names that differ only in case add
    // to it.
    if (index == m_fields.size()) m_fields.push_back({name, {}});
    m_fields[index].values.emplace_back(value);
}

void file_info_impl::meta_remove_field(const char* name) {
    // Erases every field whose name matches, not only the first.
    m_fields.erase(std::remove_if(m_fields.begin(), m_fields.end(),
                                  [name](const field& f) { return ascii_equal_ignoring_case(f.name.c_str(), name); }),
                   m_fields.end());
}

void file_info_impl::info_set(const char* name, const char* value) {
    for (auto& entry : m_info)
        if (ascii_equal_ignoring_case(entry.first.c_str(), name)) {
            // An existing entry keeps its first spelling of the name; only its value changes.
            entry.second = value;
            return;
        }
    m_info.emplace_back(name, value);
}
