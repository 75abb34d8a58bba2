/*
 * Turns the host's command-line arguments into a host_options value and holds the usage text shown
 * for --help. parse_host_options walks the arguments once, from left to right. Settings such as
 * folders, flags and time-outs are stored as they are met, so a repeated setting keeps its last
 * value. Actions are appended to out.actions in command-line order, to run once the components are
 * loaded. A malformed value or an unknown argument throws message_exception with a message naming
 * the problem, which ends parsing with nothing returned.
 */
#include "host_options.h"

#include <windows.h>

#include "frame/api/exceptions.h"
#include "frame/utf16_win.h"
#include "host_http.h"

const char* host_usage_text() {
    return "Usage: vlhost [options] [actions]\n"
           "Options:\n"
           "  --components DIR     load components from DIR (default: components beside vlhost.exe)\n"
           "  --profile DIR        keep configuration, log and crash reports in DIR\n"
           "  --portable           portable installation: the profile defaults to profile beside vlhost.exe\n"
           "  --skip-startup       ask components to skip their start-up work\n"
           "  --stdout             echo console lines to standard output\n"
           "  --hidden             do not show the main window\n"
           "  --resolve N:P=A:Q    send HTTP requests for host N port P to address A port Q\n"
           "  --http-timeout MS    time-out of each step of an HTTP transfer (default: 10 s for the\n"
           "                       name and the connection, 30 s for sending and each wait to receive)\n"
           "  --script-dialogs     print message boxes and shell calls to the console instead of showing them\n"
           "  --answer BUTTON      answer the next message box with ok, cancel, yes or no (implies\n"
           "                       --script-dialogs; repeatable)\n"
           "  --save-as PATH       answer the next save dialog with PATH, an empty PATH cancelling (implies\n"
           "                       --script-dialogs; repeatable)\n"
           "  --help               show this text\n"
           "Actions, run in order once the components are loaded:\n"
           "  --list               print the component list to the console\n"
           "  --menu NAME          run the main-menu command NAME\n"
           "  --menu-state NAME    print the main-menu command's text and state to the console\n"
           "  --wait-console TEXT  wait (up to 60 s) for a console line containing TEXT, after the\n"
           "                       line the previous wait found; a timeout ends the host with exit code 3\n"
           "  --wait MS            keep running for MS milliseconds\n"
           "  --prefs NAME         open the preferences window on the page NAME\n"
           "  --press TITLE|TEXT   click the enabled control TEXT of the open window TITLE: a button by\n"
           "                       its text, another control by its text or the text of its <A> link\n"
           "  --screenshot TITLE|PATH  save the open window TITLE, repainted, as a BMP picture at PATH\n"
           "  --playlist-add PATH  add the file PATH, or the tracks in the folder PATH and its folders,\n"
           "                       to the active playlist (made as \"Default\" when there is none)\n"
           "  --select RANGE       select tracks N..M (from 1, inclusive), N, or all of the active\n"
           "                       playlist; the first one gets the focus\n"
           "  --context PATH       run the context-menu command PATH on the selection, its menu path as\n"
           "                       the menu shows it (\"Send to Device/Default\"); --press actions right\n"
           "                       after it press the windows the command opens while it runs (and\n"
           "                       --screenshot actions there take their pictures)\n"
           "  --quit               shut down (saving configuration) and exit\n"
           "A failed --playlist-add, --select or --context is a console line; the host then exits\n"
           "with code 4 (a --wait-console that timed out: 3).\n";
}

namespace {

// "all", "N" or "N..M" with 1 <= N <= M.
bool parse_selection_range(const std::wstring& text, size_t& first, size_t& last) {
    // "all" is stored as 0..0. Since number() rejects 0, no real range can produce that pair, so
    // zero marks the whole playlist.
    if (text == L"all") {
        first = last = 0;
        return true;
    }
    // At most nine digits are allowed, so std::stoul cannot overflow even a 32-bit unsigned long
    // (999999999 is the largest). An empty part, a sign or any other character fails.
    auto number = [](const std::wstring& digits, size_t& out) {
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of(L"0123456789") != std::wstring::npos)
            return false;
        out = std::stoul(digits);
        return out > 0;
    };
    size_t dots = text.find(L"..");
    // A lone number selects one track: "5" gives first = last = 5.
    if (dots == std::wstring::npos) return number(text, first) && number(text, last);
    // For example, "3..7" has its dots at 1, giving first 3 and last 7. "7..3" and "0..2" fail,
    // and "3.." fails on its empty second part.
    return number(text.substr(0, dots), first) && number(text.substr(dots + 2), last) && first <= last;
}

}  // namespace

host_options parse_host_options(const std::vector<std::wstring>& args) {
    host_options out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& a = args[i];
        // Consumes the next argument as this option's value, advancing i so the loop does not read
        // it again as an argument. An option at the end of the list throws instead.
        auto value = [&](std::wstring& target) {
            if (i + 1 >= args.size()) throw message_exception("missing value after " + wide_to_utf8(a));
            target = args[++i];
        };
        // v is declared per argument, so each option starts from an empty value.
        std::wstring v;
        if (a == L"--help" || a == L"-h") {
            out.show_help = true;
        } else if (a == L"--components") {
            value(out.components_folder);
        } else if (a == L"--profile") {
            value(out.profile_folder);
        } else if (a == L"--portable") {
            out.portable = true;
        } else if (a == L"--skip-startup") {
            out.skip_startup = true;
        } else if (a == L"--stdout") {
            out.echo_to_stdout = true;
        } else if (a == L"--hidden") {
            out.show_window = false;
        } else if (a == L"--resolve") {
            value(v);
            http_host_mapping mapping;
            // The mapping is only checked here, so a malformed --resolve fails at start-up; the
            // text itself is what gets stored.
            if (!parse_http_host_mapping(v, mapping)) throw message_exception("--resolve takes name:port=address:port");
            out.http_mappings.push_back(v);
        } else if (a == L"--http-timeout") {
            value(v);
            wchar_t* end = nullptr;
            // *end != 0 rejects trailing text such as "30s", and the range test rejects 0 and
            // anything above an hour (3600000 ms).
            unsigned long n = wcstoul(v.c_str(), &end, 10);
            if (v.empty() || *end != 0 || n == 0 || n > 3600000)
                throw message_exception("--http-timeout needs a number of milliseconds from 1 to 3600000");
            out.http_timeout_ms = static_cast<unsigned>(n);
        } else if (a == L"--script-dialogs") {
            out.script_dialogs = true;
        } else if (a == L"--answer") {
            value(v);
            // The dialog ids are all nonzero, so 0 marks a word outside the four accepted ones.
            // Matching is case-sensitive, so "OK" is rejected.
            int answer = v == L"ok" ? IDOK : v == L"cancel" ? IDCANCEL : v == L"yes" ? IDYES : v == L"no" ? IDNO : 0;
            if (!answer) throw message_exception("--answer takes ok, cancel, yes or no");
            out.answers.push_back(answer);
            out.script_dialogs = true;
        } else if (a == L"--save-as") {
            value(v);
            // An empty path is accepted here; the usage text gives it the meaning of cancelling
            // the save dialog.
            out.save_as_answers.push_back(v);
            out.script_dialogs = true;
        } else if (a == L"--list") {
            out.actions.push_back({host_action::list_components});
        } else if (a == L"--menu" || a == L"--menu-state") {
            value(v);
            out.actions.push_back(
                {a == L"--menu" ? host_action::run_menu : host_action::show_menu, 0, wide_to_utf8(v)});
        } else if (a == L"--wait-console") {
            value(v);
            // 60000 is the wait's limit in milliseconds, the 60 s the usage text promises.
            out.actions.push_back({host_action::wait_console, 60000, wide_to_utf8(v)});
        } else if (a == L"--wait") {
            value(v);
            wchar_t* end = nullptr;
            unsigned long n = wcstoul(v.c_str(), &end, 10);
            // Unlike --http-timeout, this accepts 0 and has no upper bound.
            if (v.empty() || *end != 0) throw message_exception("--wait needs a number of milliseconds");
            out.actions.push_back({host_action::wait_ms, static_cast<unsigned>(n)});
        } else if (a == L"--prefs") {
            value(v);
            if (v.empty()) throw message_exception("--prefs takes the name of a preferences page");
            out.actions.push_back({host_action::open_preferences, 0, wide_to_utf8(v)});
        } else if (a == L"--press" || a == L"--screenshot") {
            value(v);
            // The split is at the first '|', so the title cannot contain one but the control text
            // or path can: "Preferences|OK|x" gives the title "Preferences" and the text "OK|x".
            // Both sides must be non-empty.
            size_t bar = v.find(L'|');
            if (bar == std::wstring::npos || bar == 0 || bar + 1 == v.size())
                throw message_exception(a == L"--press" ? "--press takes window title|control text"
                                                        : "--screenshot takes window title|path");
            out.actions.push_back({a == L"--press" ? host_action::press_button : host_action::save_screenshot, 0,
                                   wide_to_utf8(v.substr(0, bar)), wide_to_utf8(v.substr(bar + 1))});
        } else if (a == L"--playlist-add" || a == L"--context") {
            value(v);
            if (v.empty())
                throw message_exception(wide_to_utf8(a) +
                                        (a == L"--context" ? " takes a menu path" : " takes a file or folder"));
            out.actions.push_back(
                {a == L"--context" ? host_action::run_context : host_action::playlist_add, 0, wide_to_utf8(v)});
        } else if (a == L"--select") {
            value(v);
            // first and last are filled in by parse_selection_range below, before the action is
            // stored.
            host_action action{host_action::select_tracks, 0, wide_to_utf8(v)};
            if (!parse_selection_range(v, action.first, action.last))
                throw message_exception("--select takes N..M (1 <= N <= M), N or all");
            out.actions.push_back(action);
        } else if (a == L"--quit") {
            out.actions.push_back({host_action::quit});
        } else {
            // Anything not matched above, including a bare value with no option before it, ends
            // parsing with an error.
            throw message_exception("unknown argument: " + wide_to_utf8(a));
        }
    }
    return out;
}
