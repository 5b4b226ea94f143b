/*
 * Checks how a language type turns into a name and a resource folder, where the current type comes
 * from, and which type a platform locale gives. A test sets the type through the setting, writes
 * it straight to the "LanguageType" key before the setting is read, or leaves the key absent so
 * that the locale decides. A stored type comes first, and the platform counts only when none is
 * stored.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/config/config_language_setting.h"
#include "app/config/message_template.h"
#include "engine/io/user_default.h"

namespace {

class ConfigLanguageTest : public ::testing::Test {
protected:
    // Runs ahead of each test body, so the store path is in place before a body reads or writes
    // "LanguageType".
    void SetUp() override { engine::UserDefault::setStorePath(":memory:"); }
};

struct LanguageCase {
    int type;
    const char* name;
    const char* folder;
};

TEST_F(ConfigLanguageTest, TypesGiveNamesAndFolders) {
    // Name and folder can't be derived from one another: type 6 has a folder but the name
    // "Default", while English has a name and an empty folder. The values -1, 13 and 99 have
    // neither and must still give a result.
    const LanguageCase cases[] = {
        {-1, "Default", ""},       {0, "English", ""},      {1, "Chinese", "zh-cn/"},
        {6, "Default", "nl-nl/"},  {12, "Arabic", "ar-sa/"}, {13, "Default", ""},
        {99, "Default", ""},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(ConfigLanguageSetting::calcLanguageName(c.type), c.name);
        EXPECT_EQ(ConfigLanguageSetting::calcLanguageFolder(c.type), c.folder);
    }
}

TEST_F(ConfigLanguageTest, SetCurLanguageStoresTheType) {
    ConfigLanguageSetting* setting = ConfigLanguageSetting::instance();
    setting->setCurLanguage(8);
    EXPECT_EQ(setting->getCurLanguage(), 8);
    EXPECT_EQ(setting->getCurLanguageName(), "Korean");
    // The fallback -1 tells an absent key from a stored 0, which is English.
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("LanguageType", -1), 8);
    // A new setting (the next start) reads the stored type back.
    ConfigLanguageSetting::destroyInstance();
    EXPECT_EQ(ConfigLanguageSetting::instance()->getCurLanguage(), 8);
}

TEST_F(ConfigLanguageTest, StoredTypeWinsOverThePlatform) {
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    // The locale alone would give 2 (French), so reading 3 shows that the store was asked first.
    // The key is written before the setting is fetched.
    engine::UserDefault::getInstance()->setIntegerForKey("LanguageType", 3);
    ConfigLanguageSetting* setting = ConfigLanguageSetting::instance();
    EXPECT_EQ(setting->getCurLanguage(), 3);
    EXPECT_EQ(setting->getCurLanguageName(), "Italian");
    EXPECT_EQ(MessageTemplate::fileForLanguage(setting->getCurLanguageName()), "configXml/MessageTemplate.xml");
}

TEST_F(ConfigLanguageTest, StoredOutOfRangeTypeIsDefault) {
    engine::UserDefault::getInstance()->setIntegerForKey("LanguageType", 42);
    // The raw number is kept as stored; only the name lookup falls back.
    EXPECT_EQ(ConfigLanguageSetting::instance()->getCurLanguage(), 42);
    EXPECT_EQ(ConfigLanguageSetting::instance()->getCurLanguageName(), "Default");
}

TEST_F(ConfigLanguageTest, AbsentTypeTakesThePlatformLanguage) {
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    ConfigLanguageSetting* setting = ConfigLanguageSetting::instance();
    EXPECT_EQ(setting->getCurLanguage(), 2);
    EXPECT_EQ(setting->getCurLanguageName(), "French");
    // Reading is not choosing: nothing is stored.
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("LanguageType", -1), -1);
}

TEST_F(ConfigLanguageTest, PlatformLocalesMapOntoTypes) {
    struct LocaleCase {
        const char* lcAll;
        const char* lang;
        int type;
    };
    const LocaleCase cases[] = {
        {"", "", 0},                      // nothing set
        {"C", "", 0},                     // untranslated
        {"POSIX", "zh_CN.UTF-8", 0},      // LC_ALL wins over LANG
        {"", "zh_CN.UTF-8", 1},           // LANG alone
        {"ko_KR", "", 8},
        {"pt-BR", "", 11},
        {"de_DE@euro", "", 4},
        {"NL_nl", "", 6},                 // the code's case does not matter
        {"sv_SE.UTF-8", "", ConfigLanguageSetting::kOtherLanguage},
    };
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll) + " / " + c.lang);
        setenv("LC_ALL", c.lcAll, 1);
        // LC_MESSAGES ranks between LC_ALL and LANG in POSIX, so a value inherited from the shell
        // could hide the LANG under test.
        unsetenv("LC_MESSAGES");
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(ConfigLanguageSetting::platformLanguageType(), c.type);
    }
    EXPECT_EQ(ConfigLanguageSetting::calcLanguageName(ConfigLanguageSetting::kOtherLanguage), "Default");
}

}  // namespace
