// Resource identifiers of the probe's preferences page (template 100). Also read by
// the resource compiler, so only #defines here.
#pragma once

#define IDD_PAGE_PROBE 100

#define IDC_PP_CHANGED 1001
#define IDC_PP_RESETTABLE 1002
#define IDC_PP_LINK 1003
