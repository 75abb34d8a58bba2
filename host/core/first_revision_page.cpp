/*
 * Wraps a page that only creates its window as a page instance: the constructor creates the window
 * at once under the parent, the reset state and reset go straight to the page, apply does nothing,
 * and the destructor destroys the window if it still exists.
 */
#include "first_revision_page.h"

#include "frame/api/exceptions.h"
#include "frame/service_impl.h"

namespace {

class first_revision_instance : public preferences_page_instance {
public:
    first_revision_instance(service_ptr_t<preferences_page> page, HWND parent)
        : m_page(std::move(page)), m_window(m_page->create(parent)) {
        // A null window throws here, so no instance is ever constructed without a window.
        if (!m_window) throw message_exception("the page made no window");
    }
    ~first_revision_instance() {
        if (IsWindow(m_window)) DestroyWindow(m_window);
    }

    uint32_t get_state() override { return m_page->reset_query() ? uint32_t{state_resettable} : 0u; }
    HWND get_wnd() override { return m_window; }
    void apply() override {}
    void reset() override { m_page->reset(); }

private:
    service_ptr_t<preferences_page> m_page;
    HWND m_window;
};

}  // namespace

service_ptr_t<preferences_page_instance> open_first_revision_page(service_ptr_t<preferences_page> page, HWND parent) {
    return service_new<preferences_page_instance, first_revision_instance>(std::move(page), parent);
}
