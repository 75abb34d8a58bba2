// Which cover images a run copies. Portable.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The covers to copy, as pipe lists of sources and their destinations.
struct cover_copies {
    std::string sources;
    std::string destinations;
    bool empty() const { return sources.empty(); }
};

// For each track of the source pipe list, in order: its destination folder's cover
// path (the destination cut after its last "\", plus `cover_name`) is decided by the
// first track that names it (exact bytes, so letter case counts), whether or not that
// track's source folder has a cover (`exists` asked with the source cover path).
cover_copies plan_cover_copies(std::string_view destination_list, std::string_view source_list,
                               std::string_view cover_name, const std::function<bool(const std::string&)>& exists);
