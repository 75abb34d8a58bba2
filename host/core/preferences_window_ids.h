// Resource identifiers of the host's preferences window (template 200). Also read by
// the resource compiler, so only #defines here.
#pragma once

#define IDD_PREFERENCES 200

#define IDC_PREFS_TREE 1000
#define IDC_PREFS_PAGE_AREA 1001
#define IDC_PREFS_APPLY 1002
#define IDC_PREFS_RESET 1003
