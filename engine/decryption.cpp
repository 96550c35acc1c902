// The key schedule of traditional ZIP decryption. The keys live from a
// member's header check (ReadCryptHeader) to the end of its data, which
// FillInputBuffer decrypts in place. Key updates use the CRC-32 table.
#include "decryption.h"
#include "crc32.h"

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
