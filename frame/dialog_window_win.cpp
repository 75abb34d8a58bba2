/*
 * Binds a dialog_window object to the dialog that Windows creates for it. Both creation calls pass
 * the object as the init parameter. The shared procedure stores it in DWLP_USER on WM_INITDIALOG,
 * finds it there for later messages, and unlinks it on WM_NCDESTROY before calling on_window_gone.
 * Each message is dispatched inside run_seh_guarded.
 */
#include "dialog_window_win.h"

#include "seh_guard_win.h"

HWND dialog_window::create_modeless(HINSTANCE module, int template_id, HWND parent) {
    return CreateDialogParamW(module, MAKEINTRESOURCEW(template_id), parent, &dialog_window::dialog_proc,
                              reinterpret_cast<LPARAM>(this));
}

INT_PTR dialog_window::run_modal(HINSTANCE module, int template_id, HWND parent) {
    return DialogBoxParamW(module, MAKEINTRESOURCEW(template_id), parent, &dialog_window::dialog_proc,
                           reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK dialog_window::dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Stays FALSE when no object is bound, or when the guard's filter takes over before on_message
    // returns.
    INT_PTR result = FALSE;
    run_seh_guarded([&] {
        dialog_window* self;
        if (message == WM_INITDIALOG) {
            self = reinterpret_cast<dialog_window*>(lparam);
            self->m_window = window;
            SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        } else {
            self = reinterpret_cast<dialog_window*>(GetWindowLongPtrW(window, DWLP_USER));
        }
        // Messages that arrive before WM_INITDIALOG find no stored object and answer FALSE to the
        // dialog manager.
        if (!self) return;
        result = self->on_message(message, wparam, lparam);
        // The window stops pointing at the object before on_window_gone runs, and nothing touches
        // self afterwards.
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrW(window, DWLP_USER, 0);
            self->m_window = nullptr;
            self->on_window_gone();
        }
    });
    return result;
}
