// The encryption header of a member, as far as this build reads it: the
// decryption is not built yet, so no password is ever set and every
// encrypted member that is to be written ends the run with "No password
// specified". ProcessLocalHeader calls it.
#include "crypt_header.h"
#include "state.h"

int ReadCryptHeader() {
    if (!State.Password) return 0;
    // Without the decryption a set password cannot be tested either.
    return 0;
}
