// Stored files pinned byte for byte: an "H.dat" and a key-file line written with fixed
// per-message numbers must read back on every build. The encrypted part of the key-file
// line and the password hash were computed independently (Python hashlib and
// pycryptodome's AES-256-ECB with PKCS#7), the scrambled forms by this scrambler.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "security/core/AesText.h"
#include "security/core/KeyFile.h"
#include "security/core/PasswordStore.h"
#include "security/core/Scrambler.h"
#include "tests/support/TempDir.h"

namespace {

const std::string kSalt = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
const std::string kPassword = "Golden-Pass 1!";
// SHA-256 of salt + password (hashlib).
const std::string kHash = "5a7a37c871a95117342acda4a32b87ca697a02b62cd53ed74ebb28a34d48ac67";
// SPack of salt with R = 271828182 and of the hash with R = 161803398.
const std::string kHdatLine1 = "403C4D4560693F47597F838CA274BF51AE39C67DB59B797989763C7056876F9681BF79CD8BB39A9CA7";
const std::string kHdatLine2 =
    "3F3B4D455E6441485F906A88AF48918A72776D955D757D6992737780818ED3A07ACA78959A7B9A85C3"
    "898C8F7B8272BB5472D38E6C8F94A3504D76D7B24B6BCF7450A06C748FD47482";

const std::string kKey = "E9873D79C6D87DC0FB6A5778633389F4453213303DA61F20BD67FC233AA33262";
const std::string kFilePassword = "File-Password 2026!";
const std::string kStamp = "2026.12.14 09:08:07:654";
// CryptAES256(kKey, kFilePassword) (pycryptodome).
const std::string kEncrypted =
    "zs5OGHPUm8uCbwcRCVXZNEFboUWePwX0KFX+4Do6LTBAtp4I91beMPn5fkMlWhjEhQvD+Fe3895Y\r\n"
    "tErmufStD8ny4mrZ+2CUs7oAYho7KnWuJXK5ZCcwORQXhaLQn9b6qaOm6Xtn5NYwbhdwMsjX6aGQ\r\n"
    "lVA9mT/Cr0itxjsIPg5mKyIjaclobsIKs/RAG1rR";
// SPack of kEncrypted + "#" + kStamp + "#99,912345" with R = 123456789.
const std::string kKeyFileLine =
    "3F374F416367454760E77C9CAC929968BD81878F8597A99D83977AC48D5F9985A5CF87A5B4ABD277A988"
    "6BC8388097D180ADB2838DEF88AB776D3FA385637AD97073AB8CB670C9A6A9948DE17B91A5B98E5F7848"
    "724262B78777C1A2C8A2C99A8FC1858EB4BB68694FA9C9B54DA564BFC4B38475AAA5A1688A6B769E517C"
    "DD96B68EBF94AF8C63A6738FA591D0AD978E7BC3C58BA9AFAD7AAE9ABD8694C5617BA595772A41947474"
    "7BCD7C4D6DB856AABBC3D09BA38489779386DA9A9C799FC19A85CB9CA7B488907B7B39DD71478555727C"
    "786A473F4D563B709A436C82715D639E878D8543907550AC8836837E7E";

}  // namespace

TEST(StoredFormat, GoldenPasswordFileIsReadAndWrittenTheSameWay) {
    EXPECT_EQ(PasswordHashText(kSalt, kPassword), kHash);
    EXPECT_EQ(SPackWithNumber(kSalt, 271828182u), kHdatLine1);
    EXPECT_EQ(SPackWithNumber(kHash, 161803398u), kHdatLine2);

    TempDir home;
    ScopedEnv env{"ZAVIRUDUZA_HOME", home.path().string()};
    {
        std::ofstream out(PasswordFilePath(), std::ios::binary);
        out << kHdatLine1 << "\r\n" << kHdatLine2 << "\r\n";
    }
    std::string salt, hash;
    ASSERT_TRUE(LoadSaltAndHash(salt, hash));
    EXPECT_EQ(salt, kSalt);
    EXPECT_EQ(hash, kHash);
    EXPECT_TRUE(VerifyPassword(kPassword));
    EXPECT_FALSE(VerifyPassword("Golden-Pass 1?"));
}

TEST(StoredFormat, GoldenKeyFileLineIsReadAndWrittenTheSameWay) {
    EXPECT_EQ(CryptAES256(kKey, kFilePassword), kEncrypted);
    const std::string text = kEncrypted + "#" + kStamp + "#99,912345";
    EXPECT_EQ(SPackWithNumber(text, 123456789u), kKeyFileLine);
    EXPECT_EQ(kKeyFileLine.size(), 2 * (9 + 196 + 2 + kStamp.size() + 9));

    TKeyFileEntry entry;
    ASSERT_TRUE(DecodeKeyFileLine(kKeyFileLine + "\r\n", kFilePassword, entry));
    EXPECT_EQ(entry.Key, kKey);
    EXPECT_EQ(entry.TimeStamp, kStamp);
    EXPECT_DOUBLE_EQ(entry.Percent, 99.912345);
    EXPECT_FALSE(DecodeKeyFileLine(kKeyFileLine, "File-Password 2026?", entry));
}
