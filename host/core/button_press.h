// Presses a control of one of this thread's top-level windows, as a user's click
// would: for scripted runs of the host (demos, tests). Main thread.
#pragma once

#include <string>

// Finds the visible top-level window of the calling thread titled `window_title` and,
// among its child windows at any depth, the first visible and enabled control that
// `control_text` names, and clicks it:
// - a button (push button, check box, radio button) whose text is `control_text`
//   gets BM_CLICK, so its parent receives the command a mouse click sends;
// - another control whose text is `control_text`, or whose text holds the link
//   "<A>control_text</A>", sends its parent WM_COMMAND with its identifier and
//   notification 0, as a notifying static or a link label does when clicked.
// Buttons are matched first. Answers false when there is no such window or control.
bool press_window_control(const std::wstring& window_title, const std::wstring& control_text);
