#include "preferences_window.h"

#include <commctrl.h>

#include "first_revision_page.h"
#include "frame/api/exceptions.h"
#include "frame/service_impl.h"
#include "frame/utf16_win.h"
#include "preferences_window_ids.h"

namespace {

// A multi-line edit box without ES_WANTRETURN leaves Enter to the dialog (its default
// button), and Escape (Cancel) and Tab (the next control) too; Ctrl+Enter still breaks
// the line. The edit box itself asks for every key, so the window's dialog manager would
// never see them: this subclass takes those keys back from what the box asks for.
LRESULT CALLBACK leave_keys_to_dialog(HWND edit, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id, DWORD_PTR) {
    if (message == WM_NCDESTROY) RemoveWindowSubclass(edit, &leave_keys_to_dialog, id);
    LRESULT result = DefSubclassProc(edit, message, wparam, lparam);
    if (message != WM_GETDLGCODE || !lparam) return result;
    const MSG& key = *reinterpret_cast<const MSG*>(lparam);
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    if (key.message == WM_KEYDOWN && !control &&
        (key.wParam == VK_RETURN || key.wParam == VK_ESCAPE || key.wParam == VK_TAB))
        result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
    return result;
}

BOOL CALLBACK subclass_multi_line_edit(HWND child, LPARAM) {
    wchar_t name[16] = L"";
    GetClassNameW(child, name, 16);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
    if (lstrcmpiW(name, L"Edit") == 0 && (style & ES_MULTILINE) && !(style & ES_WANTRETURN))
        SetWindowSubclass(child, &leave_keys_to_dialog, 1, 0);
    return TRUE;
}

}  // namespace

// What the open page calls back; cut off when its page is closed, since the page may
// keep it longer.
class preferences_window::page_callback : public preferences_page_callback {
public:
    explicit page_callback(preferences_window* window) : m_window(window) {}
    void on_state_changed() override {
        if (m_window) m_window->update_buttons();
    }
    void detach() { m_window = nullptr; }

private:
    preferences_window* m_window;
};

preferences_window* preferences_window::open(context context, HWND owner) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    auto* window = new preferences_window(std::move(context));
    if (!window->create_modeless(GetModuleHandleW(nullptr), IDD_PREFERENCES, owner)) {
        DWORD error = GetLastError();
        delete window;
        throw exception_win32(error);
    }
    if (window->m_context.on_created) window->m_context.on_created(window->handle());
    ShowWindow(window->handle(), SW_SHOW);
    return window;
}

preferences_window::preferences_window(context context) : m_context(std::move(context)) {}

preferences_window::~preferences_window() = default;

INT_PTR preferences_window::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        fill_tree();
        // Chosen before the tree takes the focus, which would choose its first node.
        select_first_page();
        return TRUE;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lparam);
        if (header->idFrom == IDC_PREFS_TREE && header->code == TVN_SELCHANGEDW)
            open_node(static_cast<size_t>(reinterpret_cast<NMTREEVIEWW*>(lparam)->itemNew.lParam));
        return FALSE;
    }
    case WM_COMMAND:
        if (HIWORD(wparam) != BN_CLICKED) return FALSE;
        switch (LOWORD(wparam)) {
        case IDOK: on_ok(); return TRUE;
        case IDCANCEL: close(); return TRUE;
        case IDC_PREFS_APPLY: on_apply(); return TRUE;
        case IDC_PREFS_RESET: on_reset(); return TRUE;
        default: return FALSE;
        }
    case WM_CLOSE: close(); return TRUE;
    case WM_DESTROY:
        close_page();
        if (m_context.on_destroyed)
            m_context.on_destroyed(handle(), m_open_node < m_nodes.size() ? m_nodes[m_open_node].id : guid{});
        return FALSE;
    default: return FALSE;
    }
}

void preferences_window::fill_tree() {
    m_nodes = arrange_preferences(m_context.pages, m_context.report);
    m_context.pages.clear();
    HWND tree = GetDlgItem(handle(), IDC_PREFS_TREE);
    m_items.clear();
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        std::wstring name = utf8_to_wide(m_nodes[i].name);
        TVINSERTSTRUCTW insert{};
        insert.hParent = m_nodes[i].parent == preferences_node::top_level ? TVI_ROOT : m_items[m_nodes[i].parent];
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.pszText = &name[0];
        insert.item.lParam = static_cast<LPARAM>(i);
        m_items.push_back(
            reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert))));
    }
    for (HTREEITEM item : m_items) SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

bool preferences_window::select_node(size_t index) {
    if (index >= m_items.size()) return false;
    // The tree reports the change, which opens the page; choosing the open node again
    // changes nothing.
    SendMessageW(GetDlgItem(handle(), IDC_PREFS_TREE), TVM_SELECTITEM, TVGN_CARET,
                 reinterpret_cast<LPARAM>(m_items[index]));
    return true;
}

bool preferences_window::select_page(const std::string& name) {
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].page && m_nodes[i].name == name) return select_node(i);
    m_context.report("No preferences page named " + name);
    return false;
}

void preferences_window::select_first_page() {
    if (!m_context.page_name.empty() && select_page(m_context.page_name)) return;
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].id == m_context.fallback_node && !m_context.fallback_node.is_null()) {
            select_node(i);
            return;
        }
    select_node(0);
}

void preferences_window::open_node(size_t index) {
    close_page();
    m_open_node = index;
    if (index >= m_nodes.size() || !m_nodes[index].page) {
        update_buttons();
        return;
    }
    const preferences_node& node = m_nodes[index];
    // A page asks for the focus when it starts; a user moving through the tree keeps it
    // there, so that the next arrow key moves on in the tree, not in the page.
    HWND tree = GetDlgItem(handle(), IDC_PREFS_TREE);
    const bool keep_focus_in_tree = GetFocus() == tree;
    m_callback = service_new<page_callback, page_callback, preferences_page_callback>(this);
    if (!guarded_call(m_context.report, "Could not open the preferences page " + node.name, [&] {
            if (auto latest = node.page.query<preferences_page_v3>())
                m_instance = latest->instantiate(handle(), service_ptr_t<preferences_page_callback>(m_callback));
            else
                m_instance = open_first_revision_page(node.page, handle());
            if (!m_instance || !m_instance->get_wnd()) throw message_exception("the page made no window");
        }))
        close_page();
    if (m_instance) {
        // Placed in the page area, after the tree in the tab order. Its controls take
        // part in the window's tab order, and Enter and Escape in them press OK and
        // Cancel.
        HWND page = m_instance->get_wnd();
        RECT area = rect_in_parent(GetDlgItem(handle(), IDC_PREFS_PAGE_AREA));
        SetWindowPos(page, tree, area.left, area.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        SetWindowLongPtrW(page, GWL_EXSTYLE, GetWindowLongPtrW(page, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
        EnumChildWindows(page, &subclass_multi_line_edit, 0);
        if (keep_focus_in_tree && GetFocus() != tree) SetFocus(tree);
    }
    update_buttons();
}

void preferences_window::close_page() {
    if (m_callback) m_callback->detach();
    m_callback.reset();
    if (!m_instance) return;
    // The window goes first, while the instance still answers for it.
    HWND page_window = nullptr;
    (void)failure_of([&] { page_window = m_instance->get_wnd(); });
    if (page_window && IsWindow(page_window)) DestroyWindow(page_window);
    m_instance.reset();
}

void preferences_window::update_buttons() {
    uint32_t state = 0;
    if (m_instance && failure_of([&] { state = m_instance->get_state(); })) state = 0;
    HWND apply = GetDlgItem(handle(), IDC_PREFS_APPLY);
    HWND reset = GetDlgItem(handle(), IDC_PREFS_RESET);
    HWND focus = GetFocus();
    EnableWindow(apply, (state & preferences_page_instance::state_changed) != 0);
    EnableWindow(reset, (state & preferences_page_instance::state_resettable) != 0);
    // A button that goes dead with the focus hands it to the tree.
    if ((focus == apply || focus == reset) && !IsWindowEnabled(focus))
        SendMessageW(handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(handle(), IDC_PREFS_TREE)), TRUE);
}

bool preferences_window::call_page(const char* what, const std::function<void()>& call) {
    const std::string name = m_open_node < m_nodes.size() ? m_nodes[m_open_node].name : std::string();
    return guarded_call(m_context.report, std::string("Could not ") + what + " the preferences page " + name, call);
}

void preferences_window::on_apply() {
    if (m_instance) call_page("apply", [&] { m_instance->apply(); });
    update_buttons();
}

void preferences_window::on_reset() {
    if (m_instance) call_page("reset", [&] { m_instance->reset(); });
    update_buttons();
}

void preferences_window::on_ok() {
    bool changed = false;
    if (m_instance)
        call_page("read the state of",
                  [&] { changed = (m_instance->get_state() & preferences_page_instance::state_changed) != 0; });
    // A page that cannot store its values keeps the window open, so nothing is lost.
    if (changed && !call_page("apply", [&] { m_instance->apply(); })) return;
    close();
}

void preferences_window::close() { DestroyWindow(handle()); }
