/*
 * Renders the HTML statistics page by joining strings. statistics_page_html writes the head and
 * intro, then day_chart's column SVG of checks per day. After that comes one distribution_section
 * per distribution, each with bar_chart's horizontal bars, and last a footer with retention and
 * intake figures. Texts from the summary pass through html_escape, counts through number(), and
 * shares through share(). The SVGs use fixed pixel sizes from the constants below and shrink
 * through the style's max-width.
 */
#include <algorithm>
#include <cstdio>

#include "protocol/html_text.h"
#include "server/statistics/statistics_page.h"
#include "server/statistics/utc_day.h"

namespace {

// Horizontal bar charts: labels right-aligned left of the bars, the count and share
// right of them.
constexpr int chart_width = 720;
// Bars start at x = label_width, and labels end 8 px to its left.
constexpr int label_width = 230;
constexpr int bar_area = 360;
constexpr int row_height = 24;
constexpr int bar_height = 16;

// The per-day column chart.
constexpr int day_chart_height = 140;
constexpr int day_chart_top = 18;
constexpr int day_chart_axis = 20;

const char* const page_style =
    "body{font-family:sans-serif;color:#222;background:#fff;max-width:48em;margin:1em auto;padding:0 1em;"
    "line-height:1.4}"
    "h1{font-size:1.6em}h2{font-size:1.2em;margin:1.6em 0 .2em}"
    ".note{color:#555;margin:0 0 .4em}"
    "svg{display:block;max-width:100%;height:auto}"
    "svg text{font:12px sans-serif;fill:#222}"
    "footer{margin-top:2em;color:#555;font-size:.9em}";

std::string number(uint64_t value) {
    // Thin groups of three digits are easier to read in counts of thousands.
    std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // For 1234567, a comma goes before each digit whose distance from the end is a multiple of
        // three, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string share(uint64_t count, uint64_t total) {
    char text[32];
    // A zero total gives "0.0 %" instead of dividing by zero.
    std::snprintf(text, sizeof text, "%.1f %%", total ? 100.0 * static_cast<double>(count) / total : 0.0);
    return text;
}

// "2025-01-31T12:00:00.123Z" as "2025-01-31 12:00 UTC".
std::string readable_time(const std::string& utc) {
    // Keeps the date and the hours and minutes; a text shorter than 16 characters is shown as it
    // is.
    return utc.size() >= 16 ? utc.substr(0, 10) + " " + utc.substr(11, 5) + " UTC" : utc;
}

std::string bar_chart(const statistics_distribution& d) {
    // Starting at 1 keeps the division below defined when every count is 0.
    uint64_t largest = 1;
    for (const statistics_bucket& b : d.buckets) largest = std::max(largest, b.count);
    int height = static_cast<int>(d.buckets.size()) * row_height;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(chart_width) +
                      "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(chart_width) +
                      " " + std::to_string(height) + "\" role=\"img\" aria-label=\"" + html_escape(d.title) + "\">\n";
    for (size_t i = 0; i < d.buckets.size(); ++i) {
        const statistics_bucket& b = d.buckets[i];
        int y = static_cast<int>(i) * row_height;
        // Bars are scaled so the largest bucket fills bar_area: a count of 50 against a largest of
        // 200 gives 90 px. Any nonzero count gets at least 1 px so it stays visible.
        int width = static_cast<int>(static_cast<double>(b.count) / static_cast<double>(largest) * bar_area);
        if (b.count > 0) width = std::max(width, 1);
        svg += "<text x=\"" + std::to_string(label_width - 8) + "\" y=\"" + std::to_string(y + 16) +
               "\" text-anchor=\"end\">" + html_escape(b.label) + "</text>";
        svg += "<rect x=\"" + std::to_string(label_width) + "\" y=\"" + std::to_string(y + 4) + "\" width=\"" +
               std::to_string(width) + "\" height=\"" + std::to_string(bar_height) + "\" fill=\"#3b6ea5\"/>";
        svg += "<text x=\"" + std::to_string(label_width + width + 6) + "\" y=\"" + std::to_string(y + 16) + "\">" +
               number(b.count) + " (" + share(b.count, d.reported) + ")</text>\n";
    }
    return svg + "</svg>\n";
}

std::string day_chart(const statistics_summary& summary, const statistics_page_facts& facts) {
    // The columns run from first to today inclusive: today 20000 with 90 retention days gives
    // first 19911 and 90 columns. Summary days outside that window are not drawn.
    int64_t first = facts.today - facts.retention_days + 1;
    int columns = static_cast<int>(facts.retention_days);
    std::vector<uint64_t> counts(static_cast<size_t>(columns), 0);
    for (const statistics_day& d : summary.days)
        if (d.day >= first && d.day <= facts.today) counts[static_cast<size_t>(d.day - first)] = d.records;
    uint64_t most = *std::max_element(counts.begin(), counts.end());
    uint64_t largest = std::max<uint64_t>(most, 1);

    // With 90 columns, each is 8 px wide and drawn 7 px, which leaves a 1 px gap. plot is
    // 140-18-20 = 102 px, and base, the axis, is at y = 120.
    double column = static_cast<double>(chart_width) / columns;
    int plot = day_chart_height - day_chart_top - day_chart_axis;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(chart_width) +
                      "\" height=\"" + std::to_string(day_chart_height) + "\" viewBox=\"0 0 " +
                      std::to_string(chart_width) + " " + std::to_string(day_chart_height) +
                      "\" role=\"img\" aria-label=\"Checks with statistics per day\">\n";
    svg += "<text x=\"0\" y=\"12\">most in a day: " + number(most) + "</text>\n";
    int base = day_chart_top + plot;
    for (int i = 0; i < columns; ++i) {
        uint64_t c = counts[static_cast<size_t>(i)];
        // Days with no records draw nothing; every other day gets at least 1 px of height.
        if (c == 0) continue;
        int height = std::max(1, static_cast<int>(static_cast<double>(c) / static_cast<double>(largest) * plot));
        char rect[160];
        std::snprintf(rect, sizeof rect, "<rect x=\"%.1f\" y=\"%d\" width=\"%.1f\" height=\"%d\" fill=\"#3b6ea5\">",
                      i * column, base - height, std::max(column - 1, 1.0), height);
        svg += rect;
        // The title inside the rect shows the day and its count on hover, without any script.
        svg += "<title>" + utc_day_text(first + i) + ": " + number(c) + "</title></rect>\n";
    }
    svg += "<line x1=\"0\" y1=\"" + std::to_string(base) + "\" x2=\"" + std::to_string(chart_width) + "\" y2=\"" +
           std::to_string(base) + "\" stroke=\"#888\"/>\n";
    svg += "<text x=\"0\" y=\"" + std::to_string(day_chart_height - 4) + "\">" + utc_day_text(first) + "</text>";
    svg += "<text x=\"" + std::to_string(chart_width) + "\" y=\"" + std::to_string(day_chart_height - 4) +
           "\" text-anchor=\"end\">" + utc_day_text(facts.today) + "</text>\n";
    return svg + "</svg>\n";
}

std::string distribution_section(const statistics_distribution& d) {
    std::string html = "<section id=\"" + html_escape(d.key) + "\">\n<h2>" + html_escape(d.title) + "</h2>\n";
    // The note is joined first and then escaped as a whole; a single report is written as "1
    // report".
    std::string note = d.note + "; " + number(d.reported) + (d.reported == 1 ? " report" : " reports");
    if (d.several_per_record) note += ", each may count in several rows";
    html += "<p class=\"note\">" + html_escape(note) + "</p>\n";
    // A distribution with no reports shows only its heading and note.
    if (d.reported > 0) html += bar_chart(d);
    return html + "</section>\n";
}

}  // namespace

std::string statistics_page_html(const statistics_summary& summary, const statistics_page_facts& facts) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Tendwell usage statistics</title>\n<style>";
    html += page_style;
    html += "</style>\n</head>\n<body>\n<h1>Tendwell usage statistics</h1>\n";
    // Only numbers and the escaped time are put into this paragraph.
    html +=
        "<p>Anonymous facts about hardware, system and player that Tendwell sends with its update checks "
        "when the user agreed to it. " +
        number(summary.records) + " checks with statistics over the last " + std::to_string(facts.retention_days) +
        " days. As of " + html_escape(readable_time(facts.generated)) + ", renewed at most every " +
        std::to_string(facts.refresh_seconds) +
        " seconds. The same numbers: <a href=\"stats.json\">stats.json</a>.</p>\n";
    html +=
        "<section id=\"days\">\n<h2>Checks with statistics per day</h2>\n"
        "<p class=\"note\">days in UTC</p>\n" +
        day_chart(summary, facts) + "</section>\n";
    // Distributions appear in the summary's order.
    for (const statistics_distribution& d : summary.distributions) html += distribution_section(d);
    html +=
        "<footer>\n<p>What is kept of each check: the statistics object alone, dated by the day it "
        "arrived; the hidden updates only as their number. No address, no key, no list of components. "
        "Of each day a bounded random sample of these records is kept " +
        std::to_string(facts.sample_days) + " days, and the day's counts " + std::to_string(facts.count_days) +
        " days.</p>\n";
    html += "<p>Since the server started: " + number(facts.intake.stored) + " stored, " + number(facts.intake.refused) +
            " refused as malformed, " + number(facts.intake.dropped) + " dropped while the writer was busy, " +
            number(facts.intake.failed) + " lost to write errors.</p>\n";
    return html + "</footer>\n</body>\n</html>\n";
}
