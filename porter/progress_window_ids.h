// Resource identifiers of the conversion's progress window. Also read by the resource
// compiler, so only #defines here.
#pragma once

#define IDD_CONVERSION_PROGRESS 103

#define IDC_CP_COUNT 1101
#define IDC_CP_TRACK 1102
#define IDC_CP_BAR 1103
