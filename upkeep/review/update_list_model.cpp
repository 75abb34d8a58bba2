/*
 * Turns the check answer's "updates" array into typed entries once, then keeps a list model over
 * them: the entries; one skip flag per entry (set means not chosen for installation); and a row
 * vector of entry indices. The row vector is filtered by mode and sorted stably with the caller's
 * locale compare. Rows hold entry indices, so a selection survives a refill by being remembered as
 * an entry and looked up again afterwards. Hiding and showing hidden updates write three things
 * together: the settings, the typed entry, and the shared JSON array's "_hidden" member.
 */
#include "upkeep/review/update_list_model.h"

#include <algorithm>

#include "protocol/update_protocol.h"

namespace member = update_protocol::entry;
using update_protocol::state_ignored;
using update_protocol::state_latest;
using update_protocol::state_outdated;
using update_protocol::state_unknown;

namespace {

const char kNoDetails[] =
    "<body bgcolor=\"buttonface\"><font size=\"1\"><i>There are no additional information for this "
    "component.</i></font></body>";

// Only a missing member gives nullopt; a present member that is not a string makes getString
// throw, as the header states.
std::optional<std::string> text_member(const JSONValue& entry, const char* name) {
    JSONValuePtr value = entry.objectMember(name, true);
    if (!value) return std::nullopt;
    return value->getString();
}

}  // namespace

// ---- the entry ----

bool update_entry::is_outdated() const { return state == state_outdated; }

bool update_entry::is_checkable() const { return is_outdated() && !hidden; }

std::string update_entry::status_text() const {
    if (hidden) return "hidden";
    switch (state) {
    case state_unknown: return "unknown";
    case state_latest: return "latest";
    case state_outdated: return "outdated";
    // The ignored state shows the answer's own reason when it has one.
    case state_ignored: return ignore_reason.value_or("ignored");
    // Any state outside the four known values reads as empty text.
    default: return "";
    }
}

// A skip vector shorter than the entries counts the missing flags as clear: with two flags, an
// outdated entry at index 5 is chosen.
bool is_chosen(const update_entry& entry, const std::vector<bool>& skip, size_t index) {
    return entry.is_outdated() && !(index < skip.size() && skip[index]);
}

std::vector<update_entry> read_update_entries(const JSONValue& updates) {
    std::vector<update_entry> entries;
    entries.reserve(updates.arraySize());
    for (size_t i = 0, n = updates.arraySize(); i < n; ++i) {
        JSONValuePtr item = updates.arrayItem(i);
        update_entry e;
        // "state" is read without the optional flag, so it must be present, unlike every text
        // member.
        e.state = item->objectMember(member::kState)->getInteger();
        e.file_name = text_member(*item, member::kFileName);
        e.name = text_member(*item, member::kName);
        e.installed_version = text_member(*item, member::kCurrentVersion);
        e.offered_version = text_member(*item, member::kVersion);
        e.version_date = text_member(*item, member::kVersionDate);
        e.author = text_member(*item, member::kAuthor);
        e.details = text_member(*item, member::kDetails);
        e.link = text_member(*item, member::kLink);
        e.ignore_reason = text_member(*item, member::kIgnoreReason);
        // Only the presence of "_hidden" counts, not its value; set_hidden writes and removes it
        // the same way.
        e.hidden = item->objectMember(member::kHidden, true) != nullptr;
        entries.push_back(std::move(e));
    }
    return entries;
}

std::string list_text(const update_entry& entry, sort_field field) {
    switch (field) {
    case sort_field::file_name: return entry.file_name.value_or("");
    case sort_field::name: return entry.name.value_or("");
    case sort_field::installed_version: return entry.installed_version.value_or("");
    case sort_field::offered_version: return entry.offered_version.value_or("");
    case sort_field::release_date: return entry.version_date.value_or("-");
    case sort_field::status: return entry.status_text();
    }
    // Reached only for a value outside the enum's named fields.
    return "";
}

// Both tables are built on the first call and live for the process, so the returned reference
// stays valid.
const std::vector<list_column>& list_columns(bool show_all) {
    static const std::vector<list_column> show_all_columns = {{"Module name", 80, sort_field::file_name},
                                                              {"Component name", 160, sort_field::name},
                                                              {"Version", 50, sort_field::installed_version},
                                                              {"Status", 50, sort_field::status}};
    static const std::vector<list_column> updates_columns = {{"Component name", 230, sort_field::name},
                                                             {"Version", 50, sort_field::offered_version},
                                                             {"Release date", 60, sort_field::release_date}};
    return show_all ? show_all_columns : updates_columns;
}

// Name and installed version fall back to empty, the other fields to "<unknown>"; a missing note
// and an empty note both get the placeholder page.
entry_details details_of(const update_entry& entry) {
    entry_details d;
    d.name = entry.name.value_or("");
    d.installed_version = entry.installed_version.value_or("");
    d.offered_version = entry.offered_version.value_or("<unknown>");
    d.author = entry.author.value_or("<unknown>");
    d.release_date = entry.version_date.value_or("<unknown>");
    d.notes_html = entry.details.value_or("");
    if (d.notes_html.empty()) d.notes_html = kNoDetails;
    return d;
}

// ---- the list ----

update_list_model::update_list_model(const JSONValuePtr& updates, bool show_all, text_compare compare)
    : m_updates(updates),
      m_entries(read_update_entries(*updates)),
      m_skip(m_entries.size(), false),
      m_show_all(show_all),
      m_compare(std::move(compare)) {
    // Members are initialized in declaration order, and m_entries comes before m_skip, so here
    // m_skip already holds one clear flag per entry for the first fill to adjust.
    fill(true);
}

// Only the first fill writes skip flags, so later refills keep the user's ticks. For entries
// [latest, outdated, outdated+hidden] in updates mode, the rows are {1}, m_hidden_count is 1 and
// the skip flags are {set, clear, set}.
void update_list_model::fill(bool first) {
    m_rows.clear();
    m_hidden_count = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const update_entry& e = m_entries[i];
        if (!e.is_outdated()) {
            if (first) m_skip[i] = true;
            if (!m_show_all) continue;
        } else if (e.hidden) {
            ++m_hidden_count;
            if (first) m_skip[i] = true;
            if (!m_show_all) continue;
        }
        m_rows.push_back(i);
    }
    sort();
}

void update_list_model::sort() {
    // For example, key -3 sorts by installed version, descending.
    const auto field = static_cast<sort_field>(m_sort_key < 0 ? -m_sort_key : m_sort_key);
    const bool ascending = m_sort_key > 0;
    // Rows are rebuilt in entry order before this runs, and descending uses order > 0 instead of
    // reversing. Rows with equal text therefore keep entry order in both directions.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](size_t a, size_t b) {
        const int order = m_compare(list_text(m_entries[a], field), list_text(m_entries[b], field));
        return ascending ? order < 0 : order > 0;
    });
}

std::optional<size_t> update_list_model::refill(std::optional<size_t> selected_row) {
    std::optional<size_t> remembered;
    // The entry index is kept, not the row number, because fill renumbers the rows; a row past the
    // end counts as no selection.
    if (selected_row && *selected_row < m_rows.size()) remembered = m_rows[*selected_row];
    fill(false);
    if (!remembered) return std::nullopt;
    return row_of_entry(*remembered);
}

std::optional<size_t> update_list_model::row_of_entry(size_t index) const {
    auto found = std::find(m_rows.begin(), m_rows.end(), index);
    if (found == m_rows.end()) return std::nullopt;
    return static_cast<size_t>(found - m_rows.begin());
}

std::string update_list_model::cell_text(size_t row, size_t column) const {
    const std::vector<list_column>& columns = list_columns(m_show_all);
    // Only the column is checked; `row` must already be a valid row.
    if (column >= columns.size()) return "";
    return list_text(row_entry(row), columns[column].field);
}

// This covers every entry, including those that are not rows in the current mode.
bool update_list_model::any_chosen() const { return std::find(m_skip.begin(), m_skip.end(), false) != m_skip.end(); }

std::optional<size_t> update_list_model::toggle_show_all(std::optional<size_t> selected_row) {
    m_show_all = !m_show_all;
    return refill(selected_row);
}

// The key outlives a mode switch, so the rows may stay sorted by a field the mode has no column
// for. Status is one: it has no column in updates mode, so no arrow shows there.
std::optional<size_t> update_list_model::sorted_column() const {
    const auto field = static_cast<sort_field>(m_sort_key < 0 ? -m_sort_key : m_sort_key);
    const std::vector<list_column>& columns = list_columns(m_show_all);
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].field == field) return i;
    return std::nullopt;
}

bool update_list_model::click_column(size_t column) {
    const std::vector<list_column>& columns = list_columns(m_show_all);
    if (column >= columns.size()) return false;
    const int code = static_cast<int>(columns[column].field);
    // With key 2, a second click on that column gives -2 and a third gives 2 again; a click on the
    // column of code 5 gives 5.
    m_sort_key = (m_sort_key == code || m_sort_key == -code) ? -m_sort_key : code;
    sort();
    return true;
}

bool update_list_model::toggle(size_t row) {
    // The bounds check comes first because row_checkable indexes m_rows.
    if (row >= m_rows.size() || !row_checkable(row)) return false;
    const size_t index = m_rows[row];
    m_skip[index] = !m_skip[index];
    return true;
}

// `index` is an entry index, not a row. Hiding adds a boolean member and showing removes it, so
// the typed entry and the shared array agree.
void update_list_model::set_hidden(size_t index, bool hidden) {
    m_entries[index].hidden = hidden;
    JSONValuePtr item = m_updates->arrayItem(index);
    if (hidden)
        item->objectSet(member::kHidden, JSONValue::newBoolean(true));
    else
        item->objectRemove(member::kHidden);
}

// `row` must be a valid row. Showing an update again leaves its skip flag set, so it stays
// unchosen until ticked.
update_list_model::hide_outcome update_list_model::toggle_hidden(size_t row, upkeep_settings& settings) {
    const size_t index = m_rows[row];
    const update_entry& e = m_entries[index];
    const std::string file_name = e.file_name.value_or("");
    if (e.hidden) {
        settings.unhide_update(file_name);
        set_hidden(index, false);
    } else {
        settings.hide_update(file_name, e.offered_version.value_or(""));
        set_hidden(index, true);
        m_skip[index] = true;
    }
    hide_outcome outcome;
    // In show-all mode the row stays in place and its status text changes to "hidden".
    if (m_show_all) return outcome;
    outcome.row_removed = true;
    // The row is erased without a refill, so the other rows keep their order.
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(row));
    // The bar shows from now on, as it does once anything was hidden in this mode.
    ++m_hidden_count;
    // With five rows and row 4 removed, four remain and next_row is min(4, 3) = 3, the new last
    // row.
    if (!m_rows.empty()) outcome.next_row = std::min(row, m_rows.size() - 1);
    return outcome;
}

std::optional<size_t> update_list_model::show_hidden(upkeep_settings& settings, std::optional<size_t> selected_row) {
    settings.clear_hidden_updates();
    // Every entry is cleared, but the skip flags are left alone, so updates that were hidden
    // return unticked. The refill then makes them rows again and recounts m_hidden_count to zero,
    // which hides the bar.
    for (size_t i = 0; i < m_entries.size(); ++i) set_hidden(i, false);
    return refill(selected_row);
}
