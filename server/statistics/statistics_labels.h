// The labels of the open sets of the statistics page: the distributions whose buckets
// come from what clients send (system versions, processor vendors, screen sizes).
// A client chooses these texts, and the labels are shown on the public page, so each
// label has a strict form and is made only from a text of the collector's own form;
// any other text gets a fixed label, never its own words.
#pragma once

#include <string>

// The label of the fixed bucket for a Wine version that is not of the strict form.
extern const char* const wine_other_label;

// "os" "ver": "Windows <name> (<major>.<minor>)" for a known release ("Windows 7
// (6.1)"), "Windows <major>.<minor>" for another of one or two digits each (no
// leading zero), "Windows (unknown version)" for any other "Windows " text;
// "Wine <version>" when the text starts "wine-" and the version, up to the first " ",
// "," or "(", is 1 to 16 characters of [0-9A-Za-z.~+-] starting with a digit, and
// wine_other_label for any other text that starts "wine" in any letter case; empty
// when the text names neither.
std::string system_label(const std::string& version_text);

// "hw" "cpu": one of a fixed set of vendor names ("Intel", "AMD", ...) found in the
// brand text or in the "Unknown <vendor identification> (...)" text; empty for none.
std::string processor_vendor_label(const std::string& processor_text);

// "hw" "pss": the text itself when it is "<width>x<height>", each 1 to 5 decimal digits
// without a leading zero; empty otherwise.
std::string screen_size_label(const std::string& size_text);
