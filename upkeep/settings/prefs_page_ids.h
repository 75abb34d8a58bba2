// Resource identifiers of the preferences page (template 102). Also read by the
// resource compiler, so only #defines here.
#pragma once

#define IDD_PREFS_PAGE 102

#define IDC_PP_INTERVAL 1000
#define IDC_PP_LAST_CHECK 1001
#define IDC_PP_NEXT_CHECK 1002
#define IDC_PP_HIDDEN_COUNT 1004
#define IDC_PP_UPDATE_NOW 1003
#define IDC_PP_CONSENT 1009
#define IDC_PP_STATS_LINK 1007
#define IDC_PP_STATS_LIST 1011
