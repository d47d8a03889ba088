// The "Export DXF" command: the open drawing as the user sees it (the assembled entity
// list under the current toggles, hidden layers included) written as DXF, verified, and
// offered through the save dialog.
#pragma once

#include "viewer/host_link.h"
#include "viewer/viewer.h"

namespace dl {

// Does nothing without an open drawing. After a save the status line reads the export
// note with the chosen path in place of the proposed file name; a failed write says so
// ("{file name}: not saved — {reason}") and leaves any existing file as it was; a
// cancelled dialog leaves the status line as it was.
void exportDxf(Viewer& viewer, const DesktopHost& host);

}  // namespace dl
