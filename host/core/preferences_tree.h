// The tree of the preferences window: the host's branches and every preferences page,
// arranged by parent GUID. Main thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "frame/api/preferences_page_win.h"
#include "guarded_call.h"

struct preferences_node {
    static constexpr size_t top_level = static_cast<size_t>(-1);

    std::string name;
    guid id;
    service_ptr_t<preferences_page> page;  // empty for a host branch
    size_t parent = top_level;             // index of the parent node
};

// The nodes in display order: every node after its parent, siblings by sort priority
// (lowest first), then by name as the user sorts texts, then in registration order.
// The "Tools" branch is always there. A page whose parent is the root or not in the
// tree goes to the top level; pages whose parents form a circle follow at the end of
// the top level. A page that throws while it is asked for its name, GUIDs or priority
// is left out and named through `report`.
std::vector<preferences_node> arrange_preferences(const std::vector<service_ptr_t<preferences_page>>& pages,
                                                  const report_line& report);
