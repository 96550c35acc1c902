// The CRC-32 table and register. Used by the stub self-check, by every
// member's output and, table only, by the decryption's key updates.
#include "crc32.h"

uint32 CrcTable[256];
uint32 RunningCrc;

uint32 ComputeCrcEntry(uint32 byte) {
    uint32 c = 0;
    for (int bit = 0; bit < 8; bit++) {
        if ((c ^ byte) & 1)
            c = (c >> 1) ^ 0xEDB88320u;
        else
            c >>= 1;
        byte >>= 1;
    }
    return c;
}

void BuildCrcTable() {
    for (uint32 i = 0; i < 256; i++) CrcTable[i] = ComputeCrcEntry(i);
}

void UpdateCrc(const uint8* data, uint32 count) {
    uint32 crc = RunningCrc;
    for (uint32 i = 0; i < count; i++) crc = CrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    RunningCrc = crc;
}
