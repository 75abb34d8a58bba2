// The question that offers MP3 conversion. Portable.
#pragma once

#include <string>
#include <vector>

// For 10 or more tracks the count, for fewer the locations, one a line.
std::string conversion_question(const std::vector<std::string>& locations);
