// AUNoteBalloon: a warning balloon that points at a place of its owner window, titled
// "Note" with the warning icon. It follows the owner when the owner's window moves
// (through AUBalloonTracker), and a click on it closes it. Main thread only.
//
// Ownership: the object owns its tooltip window and destroys it when it goes; the
// owner window must outlive neither (the tooltip is owned by it, so destroying the
// owner destroys the tooltip too, which hides the balloon first).
#pragma once

#include <windows.h>

#include <string>

#include "frame/handles_win.h"
#include "frame/window_subclass_win.h"

class AUNoteBalloon : private window_subclass {
public:
    AUNoteBalloon() = default;
    ~AUNoteBalloon() override;

    // Shows `text` (UTF-8) with its tip at `point` of `owner`'s client area; a shown
    // balloon is hidden first. The tooltip is created on first use; when that fails
    // nothing shows.
    void Show(HWND owner, POINT point, const std::string& text);
    void Hide();
    bool shown() const { return m_shown; }
    // The tooltip window, or nullptr before the first Show.
    HWND balloon() const { return m_balloon.get(); }

private:
    bool create(HWND owner);
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam) override;
    TOOLINFOW tool() const;

    window_t m_balloon;
    HWND m_owner = nullptr;
    std::wstring m_text;  // the tool keeps a pointer to it while shown
    bool m_shown = false;
};
