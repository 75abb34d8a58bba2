#include "window_subclass_win.h"

#include <commctrl.h>

#include "seh_guard_win.h"

// Each object binds with its own address as the subclass id, so two objects on one
// window each keep their binding instead of the second replacing the first.
UINT_PTR window_subclass::subclass_id() const { return reinterpret_cast<UINT_PTR>(this); }

bool window_subclass::attach(HWND window) {
    detach();
    if (!window ||
        !SetWindowSubclass(window, &window_subclass::subclass_proc, subclass_id(), reinterpret_cast<DWORD_PTR>(this)))
        return false;
    m_window = window;
    return true;
}

void window_subclass::detach() {
    if (m_window) RemoveWindowSubclass(m_window, &window_subclass::subclass_proc, subclass_id());
    m_window = nullptr;
}

LRESULT window_subclass::call_previous(UINT message, WPARAM wparam, LPARAM lparam) {
    return DefSubclassProc(m_calling ? m_calling : m_window, message, wparam, lparam);
}

LRESULT CALLBACK window_subclass::subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                                DWORD_PTR data) {
    LRESULT result = 0;
    run_seh_guarded([&] {
        auto* self = reinterpret_cast<window_subclass*>(data);
        HWND previous = self->m_calling;
        self->m_calling = window;
        result = self->on_message(message, wparam, lparam);
        self->m_calling = previous;
        if (message == WM_NCDESTROY) self->detach();
    });
    return result;
}
