// The fields of a track as a file_info holds them, with the path %_path% shows.
// Portable: no Windows header.
#pragma once

#include <string>

#include "frame/api/file_info.h"
#include "titleformat_format.h"

namespace titleformat {

// Reads `info` (which must outlive this object); no copy is made.
class file_info_fields final : public field_source {
public:
    file_info_fields(const file_info& info, std::string path) : m_info(info), m_path(std::move(path)) {}

    std::vector<std::string> values(std::string_view name) const override;
    std::string path() const override { return m_path; }

private:
    const file_info& m_info;
    std::string m_path;
};

}  // namespace titleformat
