/*
 * Answers the component's file name as the host passed it, and checks a library path's file-name
 * part against the expected name.
 */
#include "componentversion_impl.h"

#include "component_win.h"
#include "path_text.h"

void componentversion_impl_simple::get_file_name(string_sink& out) { out.set_string(component::library_file_name()); }

bool component_file_check_impl::is_file_name_valid(const char* library_path) {
    return path_file_name_part(library_path) == m_expected;
}
