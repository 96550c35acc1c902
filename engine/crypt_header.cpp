// The encryption header of a member that is to be written: read in one piece
// of its own, checked against the password, taken off the member's data
// count. ProcessLocalHeader calls it before ExtractMember, with the archive at
// the member's first data byte; FillInputBuffer then decrypts the data with
// the keys that the check leaves behind.
#include "engine/win32.h"
#include "crypt_header.h"
#include "decryption.h"
#include "fatal_messages.h"
#include "state.h"

// The header never straddles two disks: a short read is fatal, no switch.
// A member whose data is shorter than the header has no room for one: it is
// refused like a short read, before its count could wrap round and the data
// be read past the member's end.
int ReadCryptHeader() {
    if (!State.Password) return 0;
    uint8 header[CryptHeaderSize];
    if (State.LocalFileHeader.CompressedSize < CryptHeaderSize ||
        _lread(State.ArchiveHandle, header, CryptHeaderSize) != CryptHeaderSize)
        ReportReadError(ReadCryptHeaderCode);
    State.LocalFileHeader.CompressedSize -= CryptHeaderSize;
    return CheckCryptHeader(header) == 0 ? 1 : 0;
}
