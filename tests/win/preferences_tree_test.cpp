// How the preferences window arranges pages: by parent GUID under the root and the
// host's "Tools" branch, siblings by priority and name, faulty pages handled.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/preferences_tree.h"
#include "frame/service_impl.h"

namespace {

// A page whose answers are fixed at construction; a null name makes get_name throw, which is how
// the test hands arrange_preferences a faulty page.
class fake_page : public preferences_page_v3 {
public:
    fake_page(const char* name, guid id, guid parent, double priority)
        : m_name(name), m_id(id), m_parent(parent), m_priority(priority) {}

    HWND create(HWND) override { return nullptr; }
    const char* get_name() override {
        if (!m_name) throw std::runtime_error("no name today");
        return m_name;
    }
    guid get_guid() override { return m_id; }
    guid get_parent_guid() override { return m_parent; }
    bool reset_query() override { return false; }
    void reset() override {}
    bool get_help_url(string_sink&) override { return false; }
    double get_sort_priority() override { return m_priority; }
    service_ptr_t<preferences_page_instance> instantiate(HWND, service_ptr_t<preferences_page_callback>) override {
        return nullptr;
    }

private:
    const char* m_name;
    guid m_id, m_parent;
    double m_priority;
};

// Makes a fake_page as a service; the interfaces listed after fake_page are the page revisions it
// is made for. Priority defaults to 0.
service_ptr_t<preferences_page> page(const char* name, guid id, guid parent, double priority = 0.0) {
    return service_new<preferences_page, fake_page, preferences_page, preferences_page_v2, preferences_page_v3>(
        name, id, parent, priority);
}

}  // namespace

TEST(PreferencesTree, PagesHangUnderTheirParentsInOrder) {
    const guid a = guid::parse("{00000000-0000-0000-0000-00000000000A}");
    const guid e = guid::parse("{00000000-0000-0000-0000-00000000000E}");
    const guid f = guid::parse("{00000000-0000-0000-0000-00000000000F}");
    const guid nowhere = guid::parse("{00000000-0000-0000-0000-0000000000FF}");
    std::vector<std::string> reports;
    std::vector<preferences_node> nodes = arrange_preferences(
        {
            page("Alpha", a, preferences_branches::tools),
            page("Zulu first", guid::parse("{00000000-0000-0000-0000-00000000000B}"), preferences_branches::tools, -1),
            page("Tools' neighbour C", guid::parse("{00000000-0000-0000-0000-00000000000C}"),
                 preferences_branches::root),
            page("d of an unknown parent", guid::parse("{00000000-0000-0000-0000-00000000000D}"), nowhere),
            page("E in a circle", e, f),
            page("F in a circle", f, e),
            page("Below alpha", guid::parse("{00000000-0000-0000-0000-000000000010}"), a),
            page(nullptr, guid::parse("{00000000-0000-0000-0000-000000000011}"), preferences_branches::tools),
        },
        [&](const std::string& line) { reports.push_back(line); });

    std::vector<std::string> lines;
    for (const preferences_node& node : nodes) {
        std::string indent;
        // Depth is found by following parent indices up to top_level, two spaces per step.
        for (size_t p = node.parent; p != preferences_node::top_level; p = nodes[p].parent) indent += "  ";
        // A node without a page is a branch, such as the host's Tools.
        lines.push_back(indent + node.name + (node.page ? "" : " (branch)"));
    }
    // Zulu first (priority -1) comes before Alpha (0) despite its name, so priority outranks name;
    // the page with an unknown parent rises to the top level; the E/F circle is broken with E at
    // the top level and F below it, after the other top-level nodes; the nameless page is absent.
    EXPECT_EQ((std::vector<std::string>{
                  "d of an unknown parent",
                  "Tools (branch)",
                  "  Zulu first",
                  "  Alpha",
                  "    Below alpha",
                  "Tools' neighbour C",
                  "E in a circle",
                  "  F in a circle",
              }),
              lines);
    // Only the nameless page is reported; the unknown parent and the circle are arranged without a
    // report.
    EXPECT_EQ((std::vector<std::string>{"A preferences page was left out: no name today"}), reports);
}
