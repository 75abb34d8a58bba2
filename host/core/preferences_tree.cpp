/*
 * Turns the preferences pages into a flat list of tree nodes in display order. The "Tools" branch
 * comes first, then each page that could be read. Each node is linked to the first other node
 * carrying its parent GUID, or else put at the top level. Siblings are sorted, and a depth-first
 * walk writes each node after its parent.
 */
#include "preferences_tree.h"

#include <algorithm>

#include "frame/api/shared_win.h"

namespace {

// A node while the tree is built. The children are indexes into the same candidate vector, and
// placed stops a node from being written twice.
struct candidate {
    preferences_node node;
    guid parent_id;
    double priority = 0.0;
    std::vector<size_t> children;
    bool placed = false;
};

// Reads what the tree needs from a page; throws what the page throws.
candidate describe(const service_ptr_t<preferences_page>& page) {
    candidate c;
    const char* name = page->get_name();
    c.node.name = name ? name : "";
    c.node.id = page->get_guid();
    c.node.page = page;
    c.parent_id = page->get_parent_guid();
    // A page without the v3 interface keeps priority 0, so it sorts by name among v3 pages of
    // priority 0.
    if (auto latest = page.query<preferences_page_v3>()) c.priority = latest->get_sort_priority();
    return c;
}

}  // namespace

std::vector<preferences_node> arrange_preferences(const std::vector<service_ptr_t<preferences_page>>& pages,
                                                  const report_line& report) {
    std::vector<candidate> all;
    candidate tools;
    tools.node.name = "Tools";
    tools.node.id = preferences_branches::tools;
    all.push_back(tools);
    for (const auto& page : pages)
        guarded_call(report, "A preferences page was left out", [&] { all.push_back(describe(page)); });

    // Parents by GUID: the first node that carries it.
    std::vector<size_t> top;
    for (size_t i = 0; i < all.size(); ++i) {
        size_t parent = preferences_node::top_level;
        // A null parent GUID, a GUID no other node carries, or a page naming itself (j != i) all
        // leave the node at the top level.
        if (!all[i].parent_id.is_null())
            for (size_t j = 0; j < all.size(); ++j)
                if (j != i && all[j].node.id == all[i].parent_id) {
                    parent = j;
                    break;
                }
        if (parent == preferences_node::top_level)
            top.push_back(i);
        else
            all[parent].children.push_back(i);
    }
    auto sort_siblings = [&](std::vector<size_t>& siblings) {
        std::stable_sort(siblings.begin(), siblings.end(), [&](size_t a, size_t b) {
            if (all[a].priority != all[b].priority) return all[a].priority < all[b].priority;
            return uStringCompare(all[a].node.name.c_str(), all[b].node.name.c_str()) < 0;
        });
    };
    for (candidate& c : all) sort_siblings(c.children);
    sort_siblings(top);

    std::vector<preferences_node> out;
    // A node's own index in out is taken before its children are pushed, so each child's parent
    // index points to an earlier entry.
    std::function<void(size_t, size_t)> place = [&](size_t index, size_t parent) {
        candidate& c = all[index];
        c.placed = true;
        c.node.parent = parent;
        size_t at = out.size();
        out.push_back(c.node);
        for (size_t child : c.children)
            if (!all[child].placed) place(child, at);
    };
    for (size_t index : top) place(index, preferences_node::top_level);
    // What is left hangs in a circle of parents: each circle starts at the top level.
    for (size_t index = 0; index < all.size(); ++index)
        if (!all[index].placed) place(index, preferences_node::top_level);
    return out;
}
