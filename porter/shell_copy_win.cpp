/*
 * Runs one shell FO_COPY from two UTF-8 pipe lists, converted to the double-NUL UTF-16 lists
 * SHFileOperationW takes; from and to keep those buffers alive through the call.
 */
#include "shell_copy_win.h"

#include <shellapi.h>

#include <string>

#include "frame/utf16_win.h"
#include "pipe_list.h"

namespace {

std::u16string double_nul(std::string_view list) {
    std::wstring wide = utf8_to_wide(list);
    return pipe_list_to_double_nul(std::u16string(wide.begin(), wide.end()));
}

}  // namespace

bool shell_copy(HWND owner, std::string_view sources, std::string_view destinations, FILEOP_FLAGS flags) {
    std::u16string from = double_nul(sources);
    std::u16string to = double_nul(destinations);
    SHFILEOPSTRUCTW operation{};
    operation.hwnd = owner;
    operation.wFunc = FO_COPY;
    operation.pFrom = reinterpret_cast<const wchar_t*>(from.c_str());
    operation.pTo = reinterpret_cast<const wchar_t*>(to.c_str());
    operation.fFlags = flags;
    int result = SHFileOperationW(&operation);
    // A zero result alone is not enough: the shell also reports a cancelled or skipped item
    // through fAnyOperationsAborted.
    return result == 0 && !operation.fAnyOperationsAborted;
}
