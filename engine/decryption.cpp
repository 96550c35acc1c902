// The key schedule of traditional ZIP decryption and the check of an
// encryption header. The keys live from a member's header check
// (CheckCryptHeader, called by ReadCryptHeader) to the end of its data, which
// FillInputBuffer decrypts in place. Key updates use the CRC-32 table.
#include "decryption.h"
#include "byte_helpers.h"
#include "crc32.h"
#include "state.h"

uint32 CryptKeys[3];

void UpdateKeys(uint32 b) {
    CryptKeys[0] = CrcTable[(CryptKeys[0] ^ b) & 0xFF] ^ (CryptKeys[0] >> 8);
    CryptKeys[1] = (CryptKeys[1] + (CryptKeys[0] & 0xFF)) * 134775813u + 1;
    CryptKeys[2] = CrcTable[(CryptKeys[2] & 0xFF) ^ (CryptKeys[1] >> 24)] ^ (CryptKeys[2] >> 8);
}

uint32 DecryptByte() {
    uint32 t = CryptKeys[2] | 2;
    return ((t * (t ^ 1)) & 0xFFFF) >> 8;
}

// Password bytes enter as unsigned values 0 to 255.
void InitKeys(const char* password) {
    CryptKeys[0] = 0x12345678;
    CryptKeys[1] = 0x23456789;
    CryptKeys[2] = 0x34567890;
    for (const uint8* p = reinterpret_cast<const uint8*>(password); *p; p++) UpdateKeys(*p);
}

// A member with a data descriptor was encrypted before its CRC was known, so
// its check byte is the high byte of its time; otherwise that of its CRC.
static uint8 CheckByte() {
    const LocalFileHeaderRecord& header = State.LocalFileHeader;
    if (State.HasDataDescriptor) return static_cast<uint8>(header.DosTime >> 8);
    return static_cast<uint8>(header.Crc32 >> 24);
}

// Only the twelfth byte is tested; the eleventh is not.
int CheckCryptHeader(const uint8* header) {
    InitKeys(State.Password);
    uint8 plain[CryptHeaderSize];
    CopyBytes(plain, header, CryptHeaderSize);
    for (uint32 i = 0; i < CryptHeaderSize; i++) {
        plain[i] = static_cast<uint8>(plain[i] ^ DecryptByte());
        UpdateKeys(plain[i]);
    }
    return plain[CryptHeaderSize - 1] == CheckByte() ? 0 : -1;
}
