// The key schedule of traditional decryption and the encryption header
// check, against a member that Info-ZIP zip wrote with "zip -0 -P secret"
// (its 12-byte encryption header and its stored data) and against members of
// an independent encryptor written here.
#include <gtest/gtest.h>
#include <zlib.h>
#include <string>
#include <vector>

#include "engine/crc32.h"
#include "engine/decryption.h"
#include "engine/state.h"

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

// ---- the encryption header check ----

namespace {

// An encryptor of our own, on zlib's CRC table, so that the header check is
// measured against the published algorithm and not against itself.
struct Encryptor {
    uint32 keys[3] = {0x12345678, 0x23456789, 0x34567890};
    explicit Encryptor(const std::string& password) {
        for (unsigned char c : password) update(c);
    }
    void update(uint8 p) {
        const z_crc_t* table = get_crc_table();
        keys[0] = table[(keys[0] ^ p) & 0xFF] ^ (keys[0] >> 8);
        keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
        keys[2] = table[(keys[2] ^ (keys[1] >> 24)) & 0xFF] ^ (keys[2] >> 8);
    }
    uint8 encrypt(uint8 p) {
        uint32 t = (keys[2] | 2) & 0xFFFF;
        uint8 c = static_cast<uint8>(p ^ ((t * (t ^ 1)) >> 8));
        update(p);
        return c;
    }
};

// Eleven filler bytes and the check byte, then the data, all encrypted.
std::vector<uint8> EncryptMember(const std::string& password, uint8 check, const std::string& data) {
    Encryptor e(password);
    std::vector<uint8> out;
    for (int i = 0; i < 11; i++) out.push_back(e.encrypt(static_cast<uint8>(0x5A + 37 * i)));
    out.push_back(e.encrypt(check));
    for (unsigned char c : data) out.push_back(e.encrypt(c));
    return out;
}

void SetMember(uint16 flags, uint16 dosTime, uint32 crc) {
    State.LocalFileHeader.Flags = flags;
    State.LocalFileHeader.DosTime = dosTime;
    State.LocalFileHeader.Crc32 = crc;
    State.HasDataDescriptor = (flags >> 3) & 1;
}

struct HeaderCase {
    const char* what;
    std::string typed;      // the password the check is given
    std::string encrypted;  // the password the member was encrypted with
    uint16 flags;
    uint8 check;            // the twelfth plaintext byte
    int result;
};

// DosTime 0x9E21 and Crc32 0x4C0FFEE7: their high bytes 0x9E and 0x4C differ.
TEST(CheckCryptHeader, AgainstMembersOfAnIndependentEncryptor) {
    BuildCrcTable();
    const std::string high = "p\xE4ss\xFF\x80w";  // bytes above 127
    const HeaderCase cases[] = {
        {"right password, CRC byte", "Tolvane", "Tolvane", 0x1, 0x4C, 0},
        {"right password, time byte with bit 3", "Tolvane", "Tolvane", 0x9, 0x9E, 0},
        {"bit 3 set: the CRC byte is not the check byte", "Tolvane", "Tolvane", 0x9, 0x4C, -1},
        {"bit 3 clear: the time byte is not the check byte", "Tolvane", "Tolvane", 0x1, 0x9E, -1},
        {"check byte off by one", "Tolvane", "Tolvane", 0x1, 0x4D, -1},
        {"wrong password", "tolvane", "Tolvane", 0x1, 0x4C, -1},
        {"password bytes above 127", high, high, 0x9, 0x9E, 0},
        {"empty password", "", "", 0x1, 0x4C, 0},
        {"empty password typed for a set one", "", "x", 0x1, 0x4C, -1},
    };
    const std::string data = "Data behind the header\r\n";
    for (const HeaderCase& c : cases) {
        SetMember(c.flags, 0x9E21, 0x4C0FFEE7);
        std::vector<uint8> member = EncryptMember(c.encrypted, c.check, data);
        const std::vector<uint8> asRead = member;
        State.Password = const_cast<char*>(c.typed.c_str());
        CryptKeys[0] = CryptKeys[1] = CryptKeys[2] = 0xDEADBEEF;  // left by an earlier member
        EXPECT_EQ(CheckCryptHeader(member.data()), c.result) << c.what;
        EXPECT_EQ(member, asRead) << c.what << ": the header as read is not changed";
        if (c.result == 0) {
            std::string plain;
            for (size_t i = 12; i < member.size(); i++) plain += static_cast<char>(Decrypt(member[i]));
            EXPECT_EQ(plain, data) << c.what << ": the keys go on into the data";
        }
    }
    State.Password = nullptr;
}

// The eleventh byte is not tested: two headers that differ only there pass.
TEST(CheckCryptHeader, OnlyTheTwelfthByteIsTested) {
    BuildCrcTable();
    SetMember(0x1, 0, 0xA1000000);
    State.Password = const_cast<char*>("pw");
    for (uint8 eleventh : {0x00, 0xA1, 0xFF}) {
        Encryptor e("pw");
        uint8 header[12];
        for (int i = 0; i < 10; i++) header[i] = e.encrypt(0);
        header[10] = e.encrypt(eleventh);
        header[11] = e.encrypt(0xA1);
        EXPECT_EQ(CheckCryptHeader(header), 0) << "eleventh byte " << int(eleventh);
    }
    State.Password = nullptr;
}

// The header that Info-ZIP zip wrote for k.txt (flags 0x9, DosTime 0xa253,
// so the check byte is 0xa2 although the CRC's high byte differs).
TEST(CheckCryptHeader, HeaderWrittenByZip) {
    BuildCrcTable();
    SetMember(0x9, 0xa253, 0x00000000);
    State.Password = const_cast<char*>("secret");
    EXPECT_EQ(CheckCryptHeader(Encrypted), 0);
    std::string plain;
    for (int i = 12; i < 25; i++) plain += static_cast<char>(Decrypt(Encrypted[i]));
    EXPECT_EQ(plain, "Tolvane keys\n");
    SetMember(0x1, 0xa253, 0x00000000);
    EXPECT_EQ(CheckCryptHeader(Encrypted), -1) << "without bit 3 the CRC's high byte is tested";
    State.Password = nullptr;
}

}  // namespace
