// A first start speaks the desktop's language: the locale names of the
// environment mapped to the five interface languages, and the file a real
// first start writes.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "core/desktop_language.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace tessel {
namespace {

using testing::readFile;
using testing::runProcess;
using testing::TempDir;

// An empty language means that the locale names none of the interface languages, which is
// different from falling back to one.
struct LocaleCase {
    const char* locale;
    std::optional<std::string> language;
};

class LocaleNames : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleNames, NameTheirInterfaceLanguageOrNone) {
    EXPECT_EQ(languageOfLocale(GetParam().locale), GetParam().language);
}

// The codeset after "." and the modifier after "@" don't matter: en_IE@euro is "en". Chinese
// depends on the territory: CN, SG or none gives zh-CN, TW and HK give zh-TW, and the unknown XX
// gives nothing. The language part must match whole, so "english" is not taken for "en", and names
// without a language part give nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, LocaleNames,
    ::testing::Values(
        LocaleCase{"zh_CN.UTF-8", "zh-CN"}, LocaleCase{"zh_SG", "zh-CN"}, LocaleCase{"zh", "zh-CN"},
        LocaleCase{"zh.GB18030", "zh-CN"}, LocaleCase{"zh_TW.Big5", "zh-TW"},
        LocaleCase{"zh_HK.UTF-8", "zh-TW"}, LocaleCase{"en", "en"}, LocaleCase{"en_US.UTF-8", "en"},
        LocaleCase{"en_GB", "en"}, LocaleCase{"en_IE@euro", "en"}, LocaleCase{"en_US@x", "en"},
        LocaleCase{"ja_JP.eucJP", "ja"}, LocaleCase{"ko_KR.UTF-8", "ko"}, LocaleCase{"ko", "ko"},
        LocaleCase{"", std::nullopt}, LocaleCase{"C", std::nullopt},
        LocaleCase{"C.UTF-8", std::nullopt}, LocaleCase{"POSIX", std::nullopt},
        LocaleCase{"de_DE", std::nullopt}, LocaleCase{"fr_FR.UTF-8", std::nullopt},
        LocaleCase{"zh_XX", std::nullopt}, LocaleCase{"xx_YY.ZZ@", std::nullopt},
        LocaleCase{"english", std::nullopt}, LocaleCase{"_US", std::nullopt},
        LocaleCase{".UTF-8", std::nullopt}, LocaleCase{"@euro", std::nullopt}));

// Here the language is a plain string, since desktopLanguage() ends with zh-CN when nothing else
// fits.
struct EnvironmentCase {
    std::map<std::string, std::string> variables;
    std::string language;
};

class DesktopEnvironments : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(DesktopEnvironments, FirstSetVariableDecides) {
    const auto& variables = GetParam().variables;
    // Stands in for getenv: an unset variable gives nullptr, a set but empty one gives "". The
    // pointers stay valid because the map belongs to the test parameter.
    const std::string language = desktopLanguage([&](const char* name) -> const char* {
        auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(language, GetParam().language);
}

// LC_ALL beats LC_MESSAGES, which beats LANG, and LANGUAGE beats LANG. An empty variable counts as
// unset, but one with a value decides even if it is of no use: LC_ALL=C with LANG=ja_JP gives
// zh-CN, not ja. LANGUAGE is a list split at colons, in which empty and unsupported entries are
// passed over, so "de:fr:en_GB" gives en. A lone ":" is not empty, so it decides too and gives
// zh-CN.
INSTANTIATE_TEST_SUITE_P(
    Table, DesktopEnvironments,
    ::testing::Values(
        EnvironmentCase{{}, "zh-CN"}, EnvironmentCase{{{"LANG", "en_US.UTF-8"}}, "en"},
        EnvironmentCase{{{"LANG", "C.UTF-8"}}, "zh-CN"}, EnvironmentCase{{{"LANG", "de_DE"}}, "zh-CN"},
        EnvironmentCase{{{"LANG", ""}}, "zh-CN"},
        EnvironmentCase{{{"LANG", "en_US"}, {"LC_MESSAGES", "ja_JP"}}, "ja"},
        EnvironmentCase{{{"LANG", "en_US"}, {"LC_MESSAGES", "ja_JP"}, {"LC_ALL", "ko_KR"}}, "ko"},
        EnvironmentCase{{{"LANG", "en_US"}, {"LC_ALL", ""}}, "en"},
        EnvironmentCase{{{"LANG", "ja_JP"}, {"LC_ALL", "C"}}, "zh-CN"},
        EnvironmentCase{{{"LANGUAGE", "zh_HK:en"}, {"LANG", "ja_JP"}}, "zh-TW"},
        EnvironmentCase{{{"LANGUAGE", ":ja_JP:"}, {"LANG", "en_US"}}, "ja"},
        EnvironmentCase{{{"LANGUAGE", "de:fr:en_GB"}}, "en"},
        EnvironmentCase{{{"LANGUAGE", "de:fr"}, {"LANG", "ko_KR"}}, "zh-CN"},
        EnvironmentCase{{{"LANGUAGE", ""}, {"LANG", "ko_KR"}}, "ko"},
        EnvironmentCase{{{"LANGUAGE", ":"}, {"LANG", "ko_KR"}}, "zh-CN"}));

// The real program, started without a display: it writes the new settings
// file before it finds that it cannot open a window.
TEST(FirstStart, WritesTheDesktopsLanguageInTheFiveLineFile) {
    const struct {
        const char* lang;
        const char* line;
    } cases[] = {{"en_US.UTF-8", "language: en\n"},
                 {"zh_TW.UTF-8", "language: zh-TW\n"},
                 {"C.UTF-8", "language: zh-CN\n"}};
    for (const auto& c : cases) {
        // Each case needs its own root: a settings file left by the previous one would make this
        // no first start.
        TempDir root;
        const std::string home = root / "config";
        // The exit status is not checked, since without a display the program can't open its
        // window; only the message and the file count.
        auto outcome = runProcess({TESSELVIEW_PROGRAM}, {{"HOME", root.path()},
                                                         {"XDG_CONFIG_HOME", home},
                                                         {"LANG", c.lang},
                                                         {"PATH", "/usr/bin:/bin"}});
        // Shows that the program took the path for a missing file and did not find some other
        // settings file.
        EXPECT_NE(outcome.standardError.find(" Config file not found, creating a default one...\n"),
                  std::string::npos)
            << outcome.standardError;
        // The test never creates the config folder, so the program must make the whole path
        // itself. Only the language line differs between the cases.
        EXPECT_EQ(readFile(home + "/brindlework/tesselview/config.yaml"),
                  std::string(c.line) + "server:\n    port: 19790\nvideopath:\n    path: \"\"\n")
            << c.lang;
    }
}

}  // namespace
}  // namespace tessel
