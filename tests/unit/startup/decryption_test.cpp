// The key schedule of traditional decryption, against a member that Info-ZIP
// zip wrote with "zip -0 -P secret": its 12-byte encryption header and its
// stored data.
#include <gtest/gtest.h>
#include <string>

#include "engine/crc32.h"
#include "engine/decryption.h"

namespace {

// k.txt = "Tolvane keys\n", flags 0x9 (encrypted, data descriptor), so the
// check byte is the high byte of its DOS time 0xa253.
const uint8 Encrypted[25] = {0xee, 0x1e, 0xd5, 0x22, 0x88, 0x41, 0x8e, 0x1c, 0x20, 0xba, 0xe9, 0x56, 0x1b,
                             0x4f, 0x87, 0xcd, 0x87, 0x42, 0xb3, 0x4f, 0x02, 0xd1, 0x96, 0x05, 0xdf};

uint8 Decrypt(uint8 c) {
    uint8 plain = static_cast<uint8>(c ^ DecryptByte());
    UpdateKeys(plain);
    return plain;
}

TEST(Decryption, EmptyPasswordLeavesTheStartValues) {
    BuildCrcTable();
    InitKeys("");
    EXPECT_EQ(CryptKeys[0], 0x12345678u);
    EXPECT_EQ(CryptKeys[1], 0x23456789u);
    EXPECT_EQ(CryptKeys[2], 0x34567890u);
}

TEST(Decryption, DecryptsAMemberThatZipEncrypted) {
    BuildCrcTable();
    InitKeys("secret");
    uint8 header[12];
    for (int i = 0; i < 12; i++) header[i] = Decrypt(Encrypted[i]);
    EXPECT_EQ(header[11], 0xa2) << "check byte";
    std::string plain;
    for (int i = 12; i < 25; i++) plain += static_cast<char>(Decrypt(Encrypted[i]));
    EXPECT_EQ(plain, "Tolvane keys\n");
}

TEST(Decryption, WrongPasswordFailsTheCheckByteAndDecryptByteLeavesTheKeys) {
    BuildCrcTable();
    InitKeys("Secret");
    uint32 before[3] = {CryptKeys[0], CryptKeys[1], CryptKeys[2]};
    uint32 first = DecryptByte();
    EXPECT_EQ(DecryptByte(), first);
    EXPECT_LE(first, 255u);
    for (int i = 0; i < 3; i++) EXPECT_EQ(CryptKeys[i], before[i]);
    uint8 last = 0;
    for (int i = 0; i < 12; i++) last = Decrypt(Encrypted[i]);
    EXPECT_NE(last, 0xa2);
}

}  // namespace
