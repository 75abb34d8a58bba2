// The update list's rules, apart from its window: the typed update entries read once
// from the answer, which of them are rows and in which order, which can be ticked,
// what is chosen for installation, and what hiding and showing hidden updates write.
// The update list dialog (AUULD) draws this model; the update log page reads it.
// Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/json_value.h"
#include "upkeep/settings/upkeep_settings.h"

// One element of the answer's "updates", read once. A missing text member is empty
// (std::nullopt): each view gives it its own default.
struct update_entry {
    int64_t state = 0;  // update_protocol::entry_state
    std::optional<std::string> file_name;
    std::optional<std::string> name;
    std::optional<std::string> installed_version;  // "curVersion"
    std::optional<std::string> offered_version;    // "version"
    std::optional<std::string> version_date;
    std::optional<std::string> author;
    std::optional<std::string> details;  // the release notes, HTML
    std::optional<std::string> link;     // the download page
    std::optional<std::string> ignore_reason;
    bool hidden = false;  // "_hidden": the user hid this update

    bool is_outdated() const;
    // Ticked or not by the user: outdated and not hidden.
    bool is_checkable() const;
    // "hidden", or by state "unknown", "latest", "outdated", the ignore reason
    // ("ignored" without one), and empty for any other state.
    std::string status_text() const;
};

// Chosen for installation: outdated, and the entry's skip flag (indexed like the
// entries; a missing one counts as clear) is clear.
bool is_chosen(const update_entry& entry, const std::vector<bool>& skip, size_t index);

// Reads the answer's "updates" array; throws JSONValueException when an entry has no
// integer "state" or a text member that is not a string.
std::vector<update_entry> read_update_entries(const JSONValue& updates);

// What the list sorts by; a column shows the same text it sorts by.
enum class sort_field : int { file_name = 1, name, installed_version, offered_version, release_date, status };

// The text of `field` for the list: a missing release date reads "-", any other
// missing text is empty.
std::string list_text(const update_entry& entry, sort_field field);

struct list_column {
    const char* title;  // UTF-8
    int width_dlu;      // in dialog units
    sort_field field;
};

// The columns of show-all mode or of updates mode, left to right.
const std::vector<list_column>& list_columns(bool show_all);

// The details pane of the selected entry.
struct entry_details {
    std::string name;
    std::string installed_version;
    std::string offered_version;  // "<unknown>" when missing, like author and date
    std::string author;
    std::string release_date;
    std::string notes_html;  // a placeholder page when the entry has no notes
};
entry_details details_of(const update_entry& entry);

// Compares two UTF-8 texts as the user's locale orders them; only the sign counts.
using text_compare = std::function<int(const std::string&, const std::string&)>;

class update_list_model {
public:
    // The model of the answer's "updates" array, which it shares with the check: hiding
    // and showing hidden updates add and remove its entries' "_hidden" too. In updates
    // mode the rows are the checkable entries; in show-all mode every entry. Every
    // entry that is not checkable starts unchosen; the rows start sorted by file name.
    update_list_model(const JSONValuePtr& updates, bool show_all, text_compare compare);

    bool show_all() const { return m_show_all; }
    size_t entry_count() const { return m_entries.size(); }
    const update_entry& entry(size_t index) const { return m_entries[index]; }
    const std::vector<update_entry>& entries() const { return m_entries; }
    // One flag per entry: set means not chosen for installation.
    const std::vector<bool>& skip_flags() const { return m_skip; }

    size_t row_count() const { return m_rows.size(); }
    size_t entry_of_row(size_t row) const { return m_rows[row]; }
    const update_entry& row_entry(size_t row) const { return m_entries[m_rows[row]]; }
    std::optional<size_t> row_of_entry(size_t index) const;
    // The text of a row's cell; empty for a column the mode does not have.
    std::string cell_text(size_t row, size_t column) const;
    // Whether the row shows a check box, and whether it is ticked.
    bool row_checkable(size_t row) const { return row_entry(row).is_checkable(); }
    bool row_checked(size_t row) const { return !m_skip[m_rows[row]]; }

    // Some entry is chosen for installation.
    bool any_chosen() const;
    // The "Some updates have been hidden" bar shows: updates mode with hidden updates.
    bool hidden_bar_shown() const { return !m_show_all && m_hidden_count > 0; }

    // Switches between show-all and updates mode; answers the new row of the entry that
    // was at `selected_row` when it is still a row.
    std::optional<size_t> toggle_show_all(std::optional<size_t> selected_row);

    // The sort key: its absolute value is the field's code, its sign the direction
    // (positive ascending).
    int sort_key() const { return m_sort_key; }
    // The column that shows the sort arrow, when the sorted field has one in this mode.
    std::optional<size_t> sorted_column() const;
    bool sorted_ascending() const { return m_sort_key > 0; }
    // A click on a column's header: the column sorted already flips its direction,
    // another one sorts ascending. Answers false for a column the mode does not have.
    bool click_column(size_t column);

    // Ticks or unticks a checkable row; answers false (and changes nothing) for one that
    // is not checkable.
    bool toggle(size_t row);

    // "Don't show this update anymore" is offered for outdated entries only; it shows
    // checked when the entry is hidden.
    bool can_hide(size_t row) const { return row_entry(row).is_outdated(); }
    // Hides the row's update (storing its offered version in `settings`, unchoosing it)
    // or shows it again (forgetting it in `settings`). In updates mode the row goes;
    // the answer is then the row to select next (the one that moved into its place, or
    // the new last row), or nothing when no row is left.
    struct hide_outcome {
        bool row_removed = false;
        std::optional<size_t> next_row;
    };
    hide_outcome toggle_hidden(size_t row, upkeep_settings& settings);

    // "Click here to show hidden updates.": forgets every hidden update in `settings`
    // and shows the hidden ones again, unchosen; answers the new row of the entry that
    // was at `selected_row`, like toggle_show_all.
    std::optional<size_t> show_hidden(upkeep_settings& settings, std::optional<size_t> selected_row);

private:
    // Rebuilds the rows for the mode (the first fill also unchooses what cannot be
    // chosen) and sorts them.
    void fill(bool first);
    void sort();
    std::optional<size_t> refill(std::optional<size_t> selected_row);
    void set_hidden(size_t index, bool hidden);

    JSONValuePtr m_updates;
    std::vector<update_entry> m_entries;
    std::vector<bool> m_skip;
    std::vector<size_t> m_rows;
    size_t m_hidden_count = 0;
    bool m_show_all;
    int m_sort_key = static_cast<int>(sort_field::file_name);
    text_compare m_compare;
};
