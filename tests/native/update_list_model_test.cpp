// The update list's model: which entries are rows in each mode and in which order,
// what can be ticked, what hiding and showing hidden updates write to the settings
// and to the shared answer; and the real settings over the configuration variables.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "protocol/json_parser.h"
#include "upkeep/checking/upkeep_config.h"
#include "upkeep/review/update_list_model.h"
#include "upkeep/settings/config_settings.h"

namespace {

// Entries in an order that no sort field keeps, with every state, a hidden update and
// missing optional members.
const char kAnswer[] = R"({"updates":[
 {"state":2,"fileName":"d.dll","name":"delta","curVersion":"1","version":"2","versionDate":"2026-03-01","author":"D"},
 {"state":1,"fileName":"b.dll","name":"Beta","curVersion":"5"},
 {"state":2,"fileName":"f.dll","name":"Foxtrot","curVersion":"1","version":"3","_hidden":true},
 {"state":3,"fileName":"c.dll","name":"charlie","curVersion":"2"},
 {"state":2,"fileName":"a.dll","name":"Alpha","curVersion":"0.9","version":"1.0","details":"<p>notes</p>"},
 {"state":0,"fileName":"e.dll","name":"echo","curVersion":"7"},
 {"state":3,"fileName":"g.dll","name":"Golf","curVersion":"1","ignoreReason":"beta only"},
 {"state":2,"fileName":"h.dll","name":"hotel","curVersion":"4","version":"4.1","versionDate":"2026-01-15"}
]})";

JSONValuePtr answer_updates(const char* answer = kAnswer) {
    return JSONParse(answer, std::char_traits<char>::length(answer))->objectMember("updates");
}

// The user's locale, as far as these tests need it: letter case does not count.
int case_blind(const std::string& a, const std::string& b) {
    std::string x = a, y = b;
    for (char& c : x) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : y) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return x.compare(y);
}

// The file names of the rows, top to bottom.
std::vector<std::string> rows_of(const update_list_model& model) {
    std::vector<std::string> names;
    for (size_t row = 0; row < model.row_count(); ++row) names.push_back(model.row_entry(row).file_name.value_or("?"));
    return names;
}

// Settings that only remember what the model wrote.
class recorded_settings final : public upkeep_settings {
public:
    std::map<std::string, std::string> hidden;
    std::vector<std::string> calls;

    int32_t check_interval_hours() const override { return 24; }
    void set_check_interval_hours(int32_t) override { calls.push_back("interval"); }
    uint64_t last_check_time() const override { return 0; }
    void set_last_check_time(uint64_t) override { calls.push_back("last check"); }
    int32_t stats_consent() const override { return 2; }
    void set_stats_consent(int32_t) override { calls.push_back("consent"); }
    bool install_notice_off() const override { return false; }
    void set_install_notice_off(bool) override { calls.push_back("notice"); }
    size_t hidden_update_count() const override { return hidden.size(); }
    void hide_update(const std::string& file_name, const std::string& version) override {
        calls.push_back("hide " + file_name + " " + version);
        hidden[file_name] = version;
    }
    void unhide_update(const std::string& file_name) override {
        calls.push_back("unhide " + file_name);
        hidden.erase(file_name);
    }
    void clear_hidden_updates() override {
        calls.push_back("clear");
        hidden.clear();
    }
};

bool json_hidden(const JSONValuePtr& updates, size_t index) {
    return updates->arrayItem(index)->objectMember("_hidden", true) != nullptr;
}

}  // namespace

TEST(UpdateListModel, RowsOfEachModeSortedByFileName) {
    struct row_case {
        bool show_all;
        std::vector<std::string> rows;
        bool hidden_bar;
    } cases[] = {
        // Updates mode: exactly the outdated entries that are not hidden.
        {false, {"a.dll", "d.dll", "h.dll"}, true},
        {true, {"a.dll", "b.dll", "c.dll", "d.dll", "e.dll", "f.dll", "g.dll", "h.dll"}, false},
    };
    for (const row_case& c : cases) {
        SCOPED_TRACE(c.show_all ? "show all" : "updates");
        update_list_model model(answer_updates(), c.show_all, case_blind);
        EXPECT_EQ(c.rows, rows_of(model));
        EXPECT_EQ(c.hidden_bar, model.hidden_bar_shown());
        // Only the checkable entries start chosen, in either mode.
        EXPECT_EQ((std::vector<bool>{false, true, true, true, false, true, true, false}), model.skip_flags());
        EXPECT_TRUE(model.any_chosen());
        // Code 1 has a column only in show-all mode.
        EXPECT_EQ(c.show_all ? std::optional<size_t>(0) : std::nullopt, model.sorted_column());
    }
}

TEST(UpdateListModel, NoRowWithoutOutdatedEntries) {
    update_list_model model(answer_updates(R"({"updates":[{"state":1,"fileName":"b.dll"}]})"), false, case_blind);
    EXPECT_EQ(0u, model.row_count());
    EXPECT_FALSE(model.any_chosen());
    EXPECT_FALSE(model.hidden_bar_shown());
    update_list_model empty(answer_updates(R"({"updates":[]})"), true, case_blind);
    EXPECT_EQ(0u, empty.row_count());
    EXPECT_FALSE(empty.any_chosen());
}

TEST(UpdateListModel, CellTextsAndDefaults) {
    update_list_model all(answer_updates(), true, case_blind);
    update_list_model updates(answer_updates(), false, case_blind);
    struct cell_case {
        const update_list_model& model;
        size_t row, column;
        const char* text;
    } cases[] = {
        {all, 0, 0, "a.dll"},    {all, 0, 1, "Alpha"},          {all, 0, 2, "0.9"},
        {all, 0, 3, "outdated"}, {all, 1, 3, "latest"},         {all, 2, 3, "ignored"},
        {all, 4, 3, "unknown"},  {all, 5, 3, "hidden"},         {all, 6, 3, "beta only"},
        {all, 0, 4, ""},         {updates, 0, 0, "Alpha"},      {updates, 0, 1, "1.0"},
        {updates, 0, 2, "-"},    {updates, 1, 2, "2026-03-01"}, {updates, 2, 3, ""},
    };
    for (const cell_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "/" + std::to_string(c.column));
        EXPECT_EQ(c.text, c.model.cell_text(c.row, c.column));
    }
    // A state outside the known ones has no status text.
    update_entry odd;
    odd.state = 9;
    EXPECT_EQ("", odd.status_text());
}

TEST(UpdateListModel, DetailsOfAnEntry) {
    update_list_model model(answer_updates(), true, case_blind);
    const entry_details alpha = details_of(model.row_entry(0));
    EXPECT_EQ("Alpha", alpha.name);
    EXPECT_EQ("0.9", alpha.installed_version);
    EXPECT_EQ("1.0", alpha.offered_version);
    EXPECT_EQ("<unknown>", alpha.author);
    EXPECT_EQ("<unknown>", alpha.release_date);
    EXPECT_EQ("<p>notes</p>", alpha.notes_html);
    const entry_details beta = details_of(model.row_entry(1));
    EXPECT_EQ("<unknown>", beta.offered_version);
    EXPECT_NE(std::string::npos, beta.notes_html.find("There are no additional information for this component."));
    const entry_details delta = details_of(model.row_entry(3));
    EXPECT_EQ("D", delta.author);
    EXPECT_EQ("2026-03-01", delta.release_date);
}

TEST(UpdateListModel, HeaderClicksSortAndFlip) {
    struct click_case {
        bool show_all;
        std::vector<size_t> clicks;
        std::vector<std::string> rows;
        int sort_key;
        std::optional<size_t> arrow;
    } cases[] = {
        // The comparison is the given one: case does not count.
        {true, {1}, {"a.dll", "b.dll", "c.dll", "d.dll", "e.dll", "f.dll", "g.dll", "h.dll"}, 2, 1},
        {true, {1, 1}, {"h.dll", "g.dll", "f.dll", "e.dll", "d.dll", "c.dll", "b.dll", "a.dll"}, -2, 1},
        {true, {1, 1, 1}, {"a.dll", "b.dll", "c.dll", "d.dll", "e.dll", "f.dll", "g.dll", "h.dll"}, 2, 1},
        // Status: "beta only" < "hidden" < "ignored" < "latest" < "outdated" (3x) < "unknown";
        // equal ones keep the order they had.
        {true, {3}, {"g.dll", "f.dll", "c.dll", "b.dll", "a.dll", "d.dll", "h.dll", "e.dll"}, 6, 3},
        // The first fill sorted by code 1 already: its column flips at the first click.
        {true, {0}, {"h.dll", "g.dll", "f.dll", "e.dll", "d.dll", "c.dll", "b.dll", "a.dll"}, -1, 0},
        {true, {2}, {"a.dll", "d.dll", "f.dll", "g.dll", "c.dll", "h.dll", "b.dll", "e.dll"}, 3, 2},
        // Code 1 has no column in updates mode: the first click on any sorts ascending.
        {false, {0}, {"a.dll", "d.dll", "h.dll"}, 2, 0},
        {false, {1}, {"a.dll", "d.dll", "h.dll"}, 4, 1},
        {false, {1, 1}, {"h.dll", "d.dll", "a.dll"}, -4, 1},
        // A missing release date sorts as "-", before any digit.
        {false, {2}, {"a.dll", "h.dll", "d.dll"}, 5, 2},
        {false, {2, 2}, {"d.dll", "h.dll", "a.dll"}, -5, 2},
    };
    for (const click_case& c : cases) {
        update_list_model model(answer_updates(), c.show_all, case_blind);
        for (size_t column : c.clicks) EXPECT_TRUE(model.click_column(column));
        SCOPED_TRACE(std::to_string(c.sort_key));
        EXPECT_EQ(c.rows, rows_of(model));
        EXPECT_EQ(c.sort_key, model.sort_key());
        EXPECT_EQ(c.sort_key > 0, model.sorted_ascending());
        EXPECT_EQ(c.arrow, model.sorted_column());
    }
    update_list_model model(answer_updates(), false, case_blind);
    EXPECT_FALSE(model.click_column(3));
    EXPECT_EQ(1, model.sort_key());
}

TEST(UpdateListModel, OnlyCheckableRowsToggle) {
    update_list_model model(answer_updates(), true, case_blind);
    struct toggle_case {
        const char* file_name;
        bool toggles;
    } cases[] = {{"a.dll", true}, {"b.dll", false}, {"c.dll", false}, {"e.dll", false}, {"f.dll", false}};
    for (const toggle_case& c : cases) {
        SCOPED_TRACE(c.file_name);
        size_t row = 0;
        while (model.row_entry(row).file_name != c.file_name) ++row;
        const std::vector<bool> before = model.skip_flags();
        EXPECT_EQ(c.toggles, model.row_checkable(row));
        EXPECT_EQ(c.toggles, model.toggle(row));
        if (!c.toggles) {
            EXPECT_EQ(before, model.skip_flags());
            continue;
        }
        EXPECT_FALSE(model.row_checked(row));
        EXPECT_TRUE(model.toggle(row));
        EXPECT_TRUE(model.row_checked(row));
    }
    // Unticking every update leaves nothing chosen.
    update_list_model updates(answer_updates(), false, case_blind);
    for (size_t row = 0; row < updates.row_count(); ++row) updates.toggle(row);
    EXPECT_FALSE(updates.any_chosen());
    updates.toggle(1);
    EXPECT_TRUE(updates.any_chosen());
}

TEST(UpdateListModel, HidingInUpdatesModeRemovesTheRow) {
    struct hide_case {
        std::vector<size_t> hidden_rows;  // hidden one after the other
        std::vector<std::string> rows;
        std::optional<size_t> last_next_row;
    } cases[] = {
        {{0}, {"d.dll", "h.dll"}, 0},   // the row that moved into its place
        {{1}, {"a.dll", "h.dll"}, 1},   // likewise
        {{2}, {"a.dll", "d.dll"}, 1},   // the new last row
        {{2, 1, 0}, {}, std::nullopt},  // nothing left
    };
    for (const hide_case& c : cases) {
        JSONValuePtr updates = answer_updates();
        recorded_settings settings;
        update_list_model model(updates, false, case_blind);
        update_list_model::hide_outcome outcome;
        for (size_t row : c.hidden_rows) {
            EXPECT_TRUE(model.can_hide(row));
            outcome = model.toggle_hidden(row, settings);
        }
        EXPECT_TRUE(outcome.row_removed);
        EXPECT_EQ(c.rows, rows_of(model));
        EXPECT_EQ(c.last_next_row, outcome.next_row);
        EXPECT_TRUE(model.hidden_bar_shown());
    }

    // What hiding writes: the offered version under the file name, "_hidden" in the
    // shared answer, and the update is no longer chosen.
    JSONValuePtr updates = answer_updates();
    recorded_settings settings;
    settings.hidden = {{"h.dll", "4.0"}};
    update_list_model model(updates, false, case_blind);
    model.toggle_hidden(2, settings);
    EXPECT_EQ((std::vector<std::string>{"hide h.dll 4.1"}), settings.calls);
    EXPECT_EQ("4.1", settings.hidden["h.dll"]);
    EXPECT_TRUE(json_hidden(updates, 7));
    EXPECT_TRUE(model.entry(7).hidden);
    EXPECT_TRUE(model.skip_flags()[7]);
    EXPECT_FALSE(model.entry(7).is_checkable());
}

TEST(UpdateListModel, HidingAndShowingInShowAllModeKeepsTheRows) {
    JSONValuePtr updates = answer_updates();
    recorded_settings settings;
    settings.hidden = {{"f.dll", "3"}, {"x.dll", "9"}};
    update_list_model model(updates, true, case_blind);
    const std::vector<std::string> rows = rows_of(model);

    // Only outdated entries can be hidden.
    EXPECT_FALSE(model.can_hide(1));  // b.dll, latest
    EXPECT_TRUE(model.can_hide(5));   // f.dll, hidden

    // Showing f.dll again: forgotten in the settings, "_hidden" gone, still unchosen.
    update_list_model::hide_outcome shown = model.toggle_hidden(5, settings);
    EXPECT_FALSE(shown.row_removed);
    EXPECT_FALSE(json_hidden(updates, 2));
    EXPECT_FALSE(model.row_checked(5));
    EXPECT_TRUE(model.row_checkable(5));
    // Hiding a.dll: stored, unchosen, shown as hidden.
    model.toggle_hidden(0, settings);
    EXPECT_EQ((std::vector<std::string>{"unhide f.dll", "hide a.dll 1.0"}), settings.calls);
    EXPECT_EQ((std::map<std::string, std::string>{{"a.dll", "1.0"}, {"x.dll", "9"}}), settings.hidden);
    EXPECT_EQ("hidden", model.cell_text(0, 3));
    EXPECT_FALSE(model.row_checked(0));
    EXPECT_EQ(rows, rows_of(model));
}

TEST(UpdateListModel, ShowHiddenForgetsEveryHiddenUpdate) {
    JSONValuePtr updates = answer_updates();
    recorded_settings settings;
    settings.hidden = {{"f.dll", "3"}, {"not-listed.dll", "1"}};
    update_list_model model(updates, false, case_blind);
    std::optional<size_t> selected = model.show_hidden(settings, 2);  // h.dll selected

    EXPECT_EQ((std::vector<std::string>{"clear"}), settings.calls);
    EXPECT_TRUE(settings.hidden.empty());
    EXPECT_FALSE(json_hidden(updates, 2));
    EXPECT_EQ((std::vector<std::string>{"a.dll", "d.dll", "f.dll", "h.dll"}), rows_of(model));
    EXPECT_EQ(std::optional<size_t>(3), selected);
    EXPECT_FALSE(model.hidden_bar_shown());
    // The re-shown update appears unchecked; the others keep their choice.
    EXPECT_FALSE(model.row_checked(2));
    EXPECT_TRUE(model.row_checked(0));
}

TEST(UpdateListModel, SwitchingModesKeepsSelectionAndChoices) {
    update_list_model model(answer_updates(), false, case_blind);
    model.toggle(1);  // d.dll unticked
    struct switch_case {
        std::optional<size_t> selected;
        std::optional<size_t> selected_after;
        bool show_all_after;
    } cases[] = {
        {1, 3, true},              // d.dll: row 1 of the updates, row 3 of all
        {1, std::nullopt, false},  // b.dll is not an update
        {std::nullopt, std::nullopt, true},
        {7, 2, false},            // h.dll
        {9, std::nullopt, true},  // no such row
    };
    for (const switch_case& c : cases) {
        EXPECT_EQ(c.selected_after, model.toggle_show_all(c.selected));
        EXPECT_EQ(c.show_all_after, model.show_all());
    }
    EXPECT_TRUE(model.show_all());
    EXPECT_EQ((std::vector<bool>{true, true, true, true, false, true, true, false}), model.skip_flags());
}

TEST(UpdateListModel, EntryWithoutIntegerStateIsRefused) {
    EXPECT_THROW(update_list_model(answer_updates(R"({"updates":[{"fileName":"a.dll"}]})"), true, case_blind),
                 JSONValueException);
    EXPECT_THROW(update_list_model(answer_updates(R"({"updates":[{"state":"2"}]})"), true, case_blind),
                 JSONValueException);
}

TEST(UpdateListModel, ChosenEntries) {
    std::vector<update_entry> entries = read_update_entries(*answer_updates());
    struct chosen_case {
        size_t index;
        std::vector<bool> skip;
        bool chosen;
    } cases[] = {
        {0, {false}, true},
        {0, {true}, false},
        {0, {}, true},                     // a missing flag counts as clear
        {1, {false, false}, false},        // latest
        {2, {false, false, false}, true},  // outdated, hidden, flag clear
    };
    for (const chosen_case& c : cases) EXPECT_EQ(c.chosen, is_chosen(entries[c.index], c.skip, c.index)) << c.index;
}

// The real settings read and write the component's configuration variables.
TEST(ConfigSettings, ReachTheConfigurationVariables) {
    config_settings settings;
    settings.set_check_interval_hours(168);
    settings.set_last_check_time(0x0123456789ABCDEFull);
    settings.set_stats_consent(stats_consent_refused);
    settings.set_install_notice_off(true);
    cfg_hidden_updates.get() = {{"old.dll", "1"}};
    settings.hide_update("a.dll", "2");
    settings.hide_update("old.dll", "3");
    EXPECT_EQ(168, cfg_check_interval_hours);
    EXPECT_EQ(0x0123456789ABCDEFull, cfg_last_check_time);
    EXPECT_EQ(stats_consent_refused, cfg_stats_consent);
    EXPECT_TRUE(cfg_install_notice_off);
    EXPECT_EQ((cfg_string_map::map_type{{"a.dll", "2"}, {"old.dll", "3"}}), cfg_hidden_updates.get());
    EXPECT_EQ(2u, settings.hidden_update_count());
    settings.unhide_update("a.dll");
    EXPECT_EQ((cfg_string_map::map_type{{"old.dll", "3"}}), cfg_hidden_updates.get());
    settings.clear_hidden_updates();
    EXPECT_EQ(0u, settings.hidden_update_count());

    cfg_check_interval_hours = 0;
    cfg_last_check_time = 7;
    cfg_stats_consent = stats_consent_given;
    cfg_install_notice_off = false;
    EXPECT_EQ(0, settings.check_interval_hours());
    EXPECT_EQ(7u, settings.last_check_time());
    EXPECT_EQ(stats_consent_given, settings.stats_consent());
    EXPECT_FALSE(settings.install_notice_off());
}
