// Resource identifiers of the context probe's dialog. Also read by the resource
// compiler, so only #defines here.
#pragma once

#define IDD_CONTEXT_PROBE 100
