#include "file_info_fields.h"

#include "frame/ascii_case.h"

namespace titleformat {

std::vector<std::string> file_info_fields::values(std::string_view name) const {
    std::vector<std::string> out;
    // A field name may hold a NUL that file_info's own lookup would stop at.
    std::string wanted(name);
    if (wanted.find('\0') != std::string::npos) return out;
    size_t field = m_info.meta_find(wanted.c_str());
    if (field >= m_info.meta_get_count()) return out;
    for (size_t i = 0; i < m_info.meta_enum_value_count(field); ++i) out.emplace_back(m_info.meta_enum_value(field, i));
    return out;
}

}  // namespace titleformat
