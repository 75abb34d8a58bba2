#include "cover_art_plan.h"

#include <set>
#include <vector>

#include "pipe_list.h"

namespace {

// The folder part with its last "\" (nothing when there is none), plus the name.
std::string beside(const std::string& path, std::string_view name) {
    size_t slash = path.rfind('\\');
    std::string result = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    result += name;
    return result;
}

}  // namespace

cover_copies plan_cover_copies(std::string_view destination_list, std::string_view source_list,
                               std::string_view cover_name, const std::function<bool(const std::string&)>& exists) {
    const std::vector<std::string> destinations = pipe_list_split(destination_list);
    const std::vector<std::string> sources = pipe_list_split(source_list);
    std::set<std::string> done_folders;
    cover_copies copies;
    // The last piece of each list is the empty remainder after its last "|".
    for (size_t i = 0; i + 1 < sources.size() && i + 1 < destinations.size(); ++i) {
        std::string destination_cover = beside(destinations[i], cover_name);
        if (!done_folders.insert(destination_cover).second) continue;
        std::string source_cover = beside(sources[i], cover_name);
        if (!exists(source_cover)) continue;
        pipe_list_append(copies.destinations, destination_cover);
        pipe_list_append(copies.sources, source_cover);
    }
    return copies;
}
