// Resource identifiers of the preferences page. Also read by the resource compiler,
// so only #defines here.
#pragma once

#define IDD_PREFS_PAGE 102

#define IDC_PP_DEVICE_PATHS 1001
#define IDC_PP_TAG_SOURCES 1004
#define IDC_PP_PROCESS 1005
#define IDC_PP_PROCESS_COMMAND 1006
#define IDC_PP_PROMPT_CONVERSION 1008
#define IDC_PP_COPY_COVER_ART 1009
#define IDC_PP_COVER_FILENAME 1010
#define IDC_PP_ENCODER_COMMAND 1027
