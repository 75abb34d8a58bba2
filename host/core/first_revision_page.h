// A preferences page of the first revision, which only creates its window, opened as
// a page instance: such pages store their changes at once, so there is nothing to
// apply, and Reset is live when the page answers reset_query. Main thread.
#pragma once

#include "frame/api/preferences_page_win.h"

// Creates the page's window under `parent`; throws what the page throws, and
// message_exception when it makes no window. The instance destroys the window when it
// goes.
service_ptr_t<preferences_page_instance> open_first_revision_page(service_ptr_t<preferences_page> page, HWND parent);
