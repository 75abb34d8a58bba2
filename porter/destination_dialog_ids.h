// Resource identifiers of the destination dialog. Also read by the resource compiler,
// so only #defines here.
#pragma once

#define IDD_SEND_TO_DEVICE 101

#define IDC_SD_EXPORT 1002
#define IDC_SD_DESTINATION 1003
