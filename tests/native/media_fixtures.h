// The media fixtures of tests/support and a scratch folder for the native media tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/media_fixture_bytes.h"

namespace media_fixtures {

// A folder of its own under the system's temporary folder, removed at the end.
class scratch_folder {
public:
    scratch_folder() {
        char pattern[] = "/tmp/media_test_XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~scratch_folder() { std::filesystem::remove_all(m_path); }
    std::string file(const std::string& name, const bytes& content) const {
        std::string path = m_path + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        return path;
    }
    const std::string& path() const { return m_path; }
    size_t entry_count() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(m_path), {}));
    }

private:
    std::string m_path;
};

inline bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace media_fixtures
