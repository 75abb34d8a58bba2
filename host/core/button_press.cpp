/*
 * Finds a control by window title and control text among the calling thread's top-level windows
 * and clicks it. find passes a search record to EnumThreadWindows. find_window descends with
 * EnumChildWindows into each visible window whose title matches, and there find_control tests
 * every child. The first hit is stored, which stops both enumerations. press_window_control
 * searches twice, for buttons first and then for other controls.
 */
#include "button_press.h"

#include <windows.h>

namespace {

std::wstring text_of(HWND window) {
    int length = GetWindowTextLengthW(window);
    // Leaves room for the terminator GetWindowTextW writes. The string is then cut to the count
    // actually copied, which can be below the reported length.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, &text[0], length + 1)));
    return text;
}

bool is_button(HWND window) {
    wchar_t window_class[16] = L"";
    // A class name longer than the buffer is truncated and so never equals "Button".
    GetClassNameW(window, window_class, 16);
    return lstrcmpiW(window_class, L"Button") == 0;
}

// The text between "<A>" and "</A>" (tags in any case; without "</A>" to the end);
// empty when there is no link.
std::wstring link_text(const std::wstring& text) {
    auto find_tag = [&](const wchar_t* tag, size_t from) {
        size_t n = wcslen(tag);
        // TRUE makes the comparison ignore case, so "<a>" matches "<A>".
        for (size_t i = from; i + n <= text.size(); ++i)
            if (CompareStringOrdinal(text.c_str() + i, static_cast<int>(n), tag, static_cast<int>(n), TRUE) ==
                CSTR_EQUAL)
                return i;
        return std::wstring::npos;
    };
    size_t open = find_tag(L"<A>", 0);
    if (open == std::wstring::npos) return {};
    size_t close = find_tag(L"</A>", open + 3);
    // For "See <A>help</A>", open is 4 and close is 11, so the substring runs from 7 with length
    // 11 - 4 - 3 = 4, which gives "help".
    return text.substr(open + 3, close == std::wstring::npos ? std::wstring::npos : close - open - 3);
}

struct search {
    const std::wstring* title;
    const std::wstring* text;
    bool buttons;  // this pass looks at buttons, else at the other controls
    HWND found = nullptr;
};

BOOL CALLBACK find_control(HWND child, LPARAM context) {
    auto* s = reinterpret_cast<search*>(context);
    // Returning TRUE skips the child and continues. Invisible and disabled controls are skipped,
    // and so are those of the kind this pass does not look at.
    if (!IsWindowVisible(child) || !IsWindowEnabled(child) || is_button(child) != s->buttons) return TRUE;
    std::wstring text = text_of(child);
    if (text == *s->text || (!s->buttons && link_text(text) == *s->text)) {
        s->found = child;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK find_window(HWND window, LPARAM context) {
    auto* s = reinterpret_cast<search*>(context);
    if (IsWindowVisible(window) && text_of(window) == *s->title) EnumChildWindows(window, &find_control, context);
    // FALSE ends the top-level enumeration once a control has been found inside any matching
    // window.
    return s->found ? FALSE : TRUE;
}

HWND find(const std::wstring& window_title, const std::wstring& control_text, bool buttons) {
    search s{&window_title, &control_text, buttons};
    EnumThreadWindows(GetCurrentThreadId(), &find_window, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

}  // namespace

bool press_window_control(const std::wstring& window_title, const std::wstring& control_text) {
    if (HWND button = find(window_title, control_text, true)) {
        SendMessageW(button, BM_CLICK, 0, 0);
        return true;
    }
    HWND control = find(window_title, control_text, false);
    if (!control) return false;
    // WPARAM carries the control's identifier and notification 0, and LPARAM carries its handle,
    // in the layout a control's own WM_COMMAND uses.
    SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), 0),
                 reinterpret_cast<LPARAM>(control));
    return true;
}
