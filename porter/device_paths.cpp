/*
 * Splits the device-paths setting into lines, keeping empty ones.
 */
#include "device_paths.h"

#include "split_text.h"

std::vector<std::string> split_device_paths(std::string_view setting) { return split_keeping_empty(setting, "\r\n"); }
