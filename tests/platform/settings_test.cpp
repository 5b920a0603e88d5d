/*
 * Checks the settings layer: INI text parsed into keys and values, defaults that hold until the
 * settings file or a Set supplies a key, and folders chosen from ZAVIRUDUZA_HOME and data_dir.
 * Settings::Instance is shared by every test, so each test points ZAVIRUDUZA_HOME at a fresh
 * temporary folder and reloads first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/DataDir.h"
#include "platform/Settings.h"
#include "tests/support/TempDir.h"

using zd::Settings;

TEST(SettingsTest, ParsesKeysValuesAndSkipsComments) {
    auto values = Settings::ParseIni(
        "; comment\r\n# other comment\r\n[services]\r\nrandom_server_url = http://127.0.0.1:8080 \r\n"
        "http_timeout_ms=5000\r\nnot a pair\r\n = no key\r\n");
    // Only two pairs survive: comment lines, the section header, a line without '=' and a line
    // with an empty key are dropped, and trailing space and \r are trimmed from the value.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values["random_server_url"], "http://127.0.0.1:8080");
    EXPECT_EQ(values["http_timeout_ms"], "5000");
}

TEST(SettingsTest, DefaultsApplyUntilFileOrOverrideSetsKey) {
    TempDir home;
    ScopedEnv env("ZAVIRUDUZA_HOME", home.path().string());
    Settings::Instance().Reload();
    EXPECT_EQ(Settings::Instance().GetString("product_url", "https://default"), "https://default");
    EXPECT_EQ(Settings::Instance().GetInt("http_timeout_ms", 30000), 30000);

    // 12x is not a whole number, so GetInt falls back to its default.
    std::ofstream(home.path() / "settings.ini") << "product_url = https://example.test\nhttp_timeout_ms = 12x\n";
    Settings::Instance().Reload();
    EXPECT_EQ(Settings::Instance().GetString("product_url", "https://default"), "https://example.test");
    EXPECT_EQ(Settings::Instance().GetInt("http_timeout_ms", 30000), 30000) << "malformed number keeps default";

    Settings::Instance().Set("http_timeout_ms", "250");
    EXPECT_EQ(Settings::Instance().GetInt("http_timeout_ms", 30000), 250);
    // Removing the key and reloading keeps the override from reaching later tests through the
    // shared instance.
    Settings::Instance().Remove("http_timeout_ms");
    Settings::Instance().Reload();
}

TEST(DataDirTest, EnvironmentSelectsFolderAndDataDirKeyMovesDataFiles) {
    TempDir home;
    ScopedEnv env("ZAVIRUDUZA_HOME", (home.path() / "nested").string());
    Settings::Instance().Reload();
    EXPECT_EQ(zd::SettingsDir(), home.path() / "nested");
    EXPECT_TRUE(std::filesystem::is_directory(home.path() / "nested"));
    EXPECT_EQ(zd::DataFile("H.dat"), home.path() / "nested" / "H.dat");

    Settings::Instance().Set("data_dir", (home.path() / "data").string());
    EXPECT_EQ(zd::DataDir(), home.path() / "data");
    EXPECT_TRUE(std::filesystem::is_directory(home.path() / "data"));
    auto mode = std::filesystem::status(home.path() / "data").permissions();
    EXPECT_EQ(mode & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    Settings::Instance().Remove("data_dir");
}
