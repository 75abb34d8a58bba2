#include "conversion_question.h"

// A long list would not fit the message box; from ten tracks on only the count shows.
std::string conversion_question(const std::vector<std::string>& locations) {
    if (locations.size() >= 10)
        return "The list contains " + std::to_string(locations.size()) +
               " files that appear to not be mp3 filess.  Would you like to convert them to mp3?\n\n";
    std::string text = "The following files appear to not be mp3 filess.  Would you like to convert them to mp3?\n\n";
    for (const std::string& location : locations) text += location + "\n";
    return text;
}
