/*
 * Builds a context menu for a selection from contextmenu_item services. The constructor asks each
 * item for each of its commands. add_item_command reads the display data and popup path and
 * expands popup nodes through add_node_children. Every runnable leaf is recorded in m_commands,
 * and its index there is its command number. create_popup turns the entry tree into a Win32 popup
 * where command k has ID first_id + k. run takes such a number, and find maps a slash-joined path
 * to one.
 */
#include "context_menu.h"

#include <optional>

#include "frame/utf16_win.h"

namespace {

// Either flag greys the entry and marks every child below it as disabled.
constexpr unsigned kDisabledFlags = contextmenu_flags::disabled | contextmenu_flags::grayed;

// The submenu called `text` at this level: the existing one, else a new one at the end.
context_menu::entry& submenu(std::vector<context_menu::entry>& level, const std::string& text) {
    // Only popups match, meaning entries that are neither separators nor commands, so a command of
    // the same name never turns into a submenu.
    for (context_menu::entry& e : level)
        if (!e.separator && e.command == context_menu::no_command && e.text == text) return e;
    level.push_back({text});
    return level.back();
}

// joined("", "A") is "A", and joined("A", "B") is "A/B".
std::string joined(const std::string& path, const std::string& text) { return path.empty() ? text : path + "/" + text; }

bool has_commands(const context_menu::entry& e) {
    for (const context_menu::entry& child : e.children)
        if (!child.separator) return true;
    return false;
}

void append_entries(HMENU menu, const std::vector<context_menu::entry>& entries, UINT first_id) {
    for (const context_menu::entry& e : entries) {
        if (e.separator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        UINT flags = MF_STRING;
        if (e.flags & contextmenu_flags::checked) flags |= MF_CHECKED;
        if (e.flags & kDisabledFlags) flags |= MF_GRAYED;
        std::wstring text = utf8_to_wide(e.text);
        if (e.command != context_menu::no_command) {
            // The ID is the command number plus first_id, so a chosen ID minus first_id is what
            // run takes.
            AppendMenuW(menu, flags, first_id + e.command, text.c_str());
        } else {
            HMENU popup = CreatePopupMenu();
            append_entries(popup, e.children, first_id);
            // The parent menu owns the submenu from here on.
            AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), text.c_str());
        }
    }
}

}  // namespace

context_menu::context_menu(const std::vector<service_ptr_t<contextmenu_item>>& items,
                           const metadb_handle_list& selection, const report_line& report) {
    m_selection.reserve(selection.get_count());
    for (size_t i = 0; i < selection.get_count(); ++i) m_selection.add_item(selection.get_item(i));
    for (const auto& item : items) {
        for (unsigned i = 0, n = item->get_num_items(); i < n; ++i) {
            // A command whose component throws is reported and left out, and the rest of the menu
            // is still built.
            if (std::optional<std::string> failure = failure_of([&] { add_item_command(item, i); })) {
                string_sink_std name;
                item->get_item_name(i, name);
                report("Context menu: the command " + name.str() + " failed to show: " + *failure);
            }
        }
    }
}

void context_menu::add_item_command(const service_ptr_t<contextmenu_item>& item, unsigned index) {
    string_sink_std text, popup_path;
    unsigned flags = 0;
    // A false answer hides the command without a report.
    if (!item->item_get_display_data(index, m_selection, text, flags, guid{})) return;
    item->get_item_default_path(index, popup_path);

    // The submenus of the popup path; empty pieces ("A//B", a leading "/") name none.
    std::vector<std::string> pieces;
    std::string path;
    const std::string& p = popup_path.str();
    // The test start <= p.size() lets the piece after the last slash be taken. For "A//B", the
    // pieces are A and B and path is "A/B".
    for (size_t start = 0; start <= p.size();) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        if (end > start) {
            pieces.push_back(p.substr(start, end - start));
            path = joined(path, pieces.back());
        }
        start = end + 1;
    }

    // Everything the component is asked comes first: when it throws, the menu is as it was.
    const size_t commands_before = m_commands.size();
    entry built{text.str(), flags};
    const bool disabled = (flags & kDisabledFlags) != 0;
    try {
        service_ptr_t<contextmenu_item_node> node = item->instantiate_item(index, m_selection, guid{});
        if (node && node->get_type() == contextmenu_item_node::type_popup) {
            // Child paths include the popup's own text, so under path "A" a popup "B" with command
            // "C" gives "A/B/C".
            add_node_children(built, *node, item, index, joined(path, text.str()), disabled);
            // A popup with nothing to offer is no help to anyone.
            if (!has_commands(built)) return;
        } else {
            add_command(built, {item, index, guid{}, joined(path, text.str()), disabled});
        }
    } catch (...) {
        m_commands.resize(commands_before);
        throw;
    }

    std::vector<entry>* level = &m_entries;
    // Missing submenus along the popup path are created on the way.
    for (const std::string& piece : pieces) level = &submenu(*level, piece).children;
    if (built.command != no_command) {
        level->push_back(std::move(built));
        return;
    }
    // A popup merges into an existing submenu of the same name: its flags are ORed in and its
    // children appended, so two items can fill one popup.
    entry& popup = submenu(*level, built.text);
    popup.flags |= built.flags;
    for (entry& child : built.children) popup.children.push_back(std::move(child));
}

void context_menu::add_node_children(entry& into, contextmenu_item_node& popup,
                                     const service_ptr_t<contextmenu_item>& item, unsigned index,
                                     const std::string& path, bool disabled) {
    for (size_t k = 0, n = popup.get_children_count(); k < n; ++k) {
        service_ptr_t<contextmenu_item_node> child = popup.get_child(k);
        if (!child) continue;
        const contextmenu_item_node::t_type type = child->get_type();
        if (type == contextmenu_item_node::type_separator) {
            // A separator is added only after a non-separator, so none lead and none double. A
            // trailing one is dropped after the loop.
            if (!into.children.empty() && !into.children.back().separator) into.children.push_back({"", 0, true});
            continue;
        }
        string_sink_std text;
        unsigned flags = 0;
        if (!child->get_display_data(text, flags, m_selection, guid{})) continue;
        // A child of a disabled popup is recorded as disabled even when its own flags do not say
        // so.
        const bool child_disabled = disabled || (flags & kDisabledFlags) != 0;
        if (type == contextmenu_item_node::type_popup) {
            entry sub{text.str(), flags};
            add_node_children(sub, *child, item, index, joined(path, text.str()), child_disabled);
            // A subpopup without commands is dropped, and since it added none, m_commands holds
            // nothing for it.
            if (has_commands(sub)) into.children.push_back(std::move(sub));
        } else if (type == contextmenu_item_node::type_command) {
            into.children.push_back({text.str(), flags});
            add_command(into.children.back(),
                        {item, index, child->get_guid(), joined(path, text.str()), child_disabled});
        }
    }
    if (!into.children.empty() && into.children.back().separator) into.children.pop_back();
}

size_t context_menu::add_command(entry& leaf, command c) {
    // The leaf's command number is its index in m_commands.
    leaf.command = m_commands.size();
    m_commands.push_back(std::move(c));
    return leaf.command;
}

// When two commands share a path, the first one recorded wins. The answer is no_command when
// nothing matches.
size_t context_menu::find(const std::string& path) const {
    for (size_t i = 0; i < m_commands.size(); ++i)
        if (m_commands[i].path == path) return i;
    return no_command;
}

void context_menu::run(size_t command) const {
    // at throws std::out_of_range for an unknown number, no_command included.
    const context_menu::command& c = m_commands.at(command);
    c.item->item_execute_simple(c.index, c.subcommand, m_selection, guid{});
}

menu_t context_menu::create_popup(UINT first_id) const {
    // menu_t holds the top popup, and each submenu belongs to its parent menu.
    menu_t menu(CreatePopupMenu());
    append_entries(menu.get(), m_entries, first_id);
    return menu;
}
