/*
 * Bug-checks when called off the main thread once the component's services are initialised; before
 * that it checks nothing.
 */
#include "main_thread.h"

#include "api/shared_win.h"
#include "component_win.h"

void assert_main_thread() {
    if (component::services_initialised() && !component::api()->is_main_thread()) uBugCheck();
}
