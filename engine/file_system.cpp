// The small Win32 file-system helpers shared by the engine and the user
// interface.
#include "engine/win32.h"
#include "output_files.h"

OpaqueHandle SetCursorShape(OpaqueHandle cursor) {
    return SetCursor(static_cast<HCURSOR>(cursor));
}
