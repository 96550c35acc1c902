// The password question. This build carries no password dialog yet: it asks
// nothing and lets every run go on, and an encrypted member then ends the
// run with "No password specified". The Unzip command calls it.
#include "password_dialog.h"

bool32 AskPassword(OpaqueHandle owner) {
    return 1;
}
