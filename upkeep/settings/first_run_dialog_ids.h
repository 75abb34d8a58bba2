// Resource identifiers of the first-run consent dialog (template 105). Also read by
// the resource compiler, so only #defines here.
#pragma once

#define IDD_FIRST_RUN 105

#define IDC_FR_BAND 1004
#define IDC_FR_SEPARATOR 1018
#define IDC_FR_INTRO 1001
#define IDC_FR_STATS_LINK 1007
#define IDC_FR_SHOW_LIST_LINK 1002
#define IDC_FR_LIST_HEADING 1003
#define IDC_FR_LIST 1011
#define IDC_FR_YES 6
#define IDC_FR_NO 7
