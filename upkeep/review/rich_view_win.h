// AURichView: a RichEdit 2.0 control made into a read-only viewer of release notes:
// HTML converted to RTF and streamed in, clickable links, keyboard scrolling only, an
// invisible caret, and a border in the edit box's visual style. The owner reflects
// the control's WM_NOTIFY messages back to it (WM_NOTIFY + 0x2000). Only http,
// https and mailto links become links; others are shown as plain text. Main thread.
#pragma once

#include <windows.h>
#include <richedit.h>
#include <uxtheme.h>

#include <set>
#include <string>

#include "frame/handles_win.h"
#include "frame/window_subclass_win.h"
#include "html_to_rtf.h"

class AURichView : public window_subclass {
public:
    // The message an owner sends the view with each WM_NOTIFY the control sent it.
    static constexpr UINT reflected_notify = WM_NOTIFY + 0x2000;

    // Subclasses the control and initialises it.
    bool Attach(HWND control);
    // Shows UTF-8 HTML. Answers false (keeping the previous content) when the
    // converter refuses it.
    bool SetHtml(const std::string& html);
    // Shows the text literally (for notes the converter refused).
    void SetPlainText(const std::string& text);

    const Html2Rtf& converter() const { return m_converter; }

protected:
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    void initialise();
    // Closes the theme and, when visual styles are available, opens it again.
    void open_theme();
    // Streams the RTF in, sets the background and marks the links.
    void show_rtf(const std::string& rtf, RgbColour background);

    // Message handlers; each does what on_message's table says for its message.
    bool on_nc_paint(HRGN update);  // true when the themed border was drawn
    void on_set_focus();
    LRESULT on_reflected_notify(NMHDR* header);
    void on_selection_change(const CHARRANGE& range);
    LRESULT on_message_filter(const MSGFILTER& filter);
    LRESULT on_link(const ENLINK& link);

    // Only web and mail links are marked and opened (see link_policy.h); the others
    // stay plain text and are reported on the console once.
    static bool may_open(const Html2RtfLink& link);
    void report_refused(const Html2RtfLink& link);
    bool paint_themed_border(HRGN update);
    // Reads the font, colours and screen facts a conversion needs.
    void conversion_inputs(Html2RtfFont& font, RgbColour& text, RgbColour& background, Html2RtfDisplay& display);

    Html2Rtf m_converter;
    theme_t m_theme;                         // the "EDIT" class's visual style, when open
    std::set<std::string> m_reported_links;  // refused links already on the console
};

// Whether visual styles can be used in this process; decided once.
bool visual_styles_available();
