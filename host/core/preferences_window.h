// The host's preferences window: the tree of preferences pages, the open page beside
// it, and Reset, OK, Cancel and Apply. Apply is live while the page's state has
// state_changed, Reset while it has state_resettable; both follow the page's
// on_state_changed calls. OK applies a changed page and closes; Cancel and the close
// box close without applying. One page instance at a time: choosing another page or
// closing releases it. Modeless; the object deletes itself when its window goes.
// Main thread.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/dialog_window_win.h"
#include "guarded_call.h"
#include "preferences_tree.h"

class preferences_window : private dialog_window {
public:
    struct context {
        std::vector<service_ptr_t<preferences_page>> pages;
        // The page to open first, by name; when empty or not found, the node with the
        // GUID `fallback_node`, else the first node.
        std::string page_name;
        guid fallback_node;
        report_line report;  // console lines: failing pages
        // The window exists, before it shows.
        std::function<void(HWND window)> on_created;
        // The window is being destroyed, its page already closed; `selected` is the GUID
        // of the node chosen last (null for none). The object goes right after.
        std::function<void(HWND window, const guid& selected)> on_destroyed;
    };

    // Creates and shows the window, owned by `owner`. Throws exception_win32 when it
    // cannot be created.
    static preferences_window* open(context context, HWND owner);

    using dialog_window::handle;
    // Selects and opens the page of that name (the first in tree order); when there is
    // none, says so through the context's report and answers false.
    bool select_page(const std::string& name);
    // Closes without applying.
    void close();

private:
    class page_callback;

    explicit preferences_window(context context);
    ~preferences_window() override;

    INT_PTR on_message(UINT message, WPARAM wparam, LPARAM lparam) override;
    void on_window_gone() override { delete this; }

    void fill_tree();
    void select_first_page();
    bool select_node(size_t index);
    void open_node(size_t index);
    void close_page();
    void update_buttons();
    void on_ok();
    void on_apply();
    void on_reset();
    // Runs a call into the open page; a throw becomes a console line "Could not
    // <what> the preferences page NAME: message". Answers whether it went through.
    bool call_page(const char* what, const std::function<void()>& call);

    context m_context;
    std::vector<preferences_node> m_nodes;
    std::vector<HTREEITEM> m_items;
    size_t m_open_node = preferences_node::top_level;
    service_ptr_t<preferences_page_instance> m_instance;
    service_ptr_t<page_callback> m_callback;
};
