#pragma once
// The language setting: the current language type, its name (which decides the variant
// of every configuration table) and its asset folder. The chosen type is kept in the
// key-value store under "LanguageType".
#include <string>

class ConfigLanguageSetting {
public:
    // The type a platform language without a type of its own gets (name "Default").
    static constexpr int kOtherLanguage = 13;

    // Created on first call, which reads the stored or the platform's language.
    static ConfigLanguageSetting* instance();
    // Nothing calls it in normal running; the next instance() starts afresh.
    static void destroyInstance();

    int getCurLanguage() const { return _curLanguage; }
    std::string getCurLanguageName() const { return _languageName; }
    // Stores the type under "LanguageType" and makes it current.
    void setCurLanguage(int type);
    // The stored type, or the platform's language when none is stored.
    void queryUsedLanguage();

    // "English", "Chinese", ... for 0 to 12 except 6; "Default" for 6 and any other type.
    static std::string calcLanguageName(int type);
    // The asset folder of a type ("zh-cn/"), "" when the type has none.
    static std::string calcLanguageFolder(int type);
    // The platform's current language as a language type: read from the process locale
    // (LC_ALL, then LC_MESSAGES, then LANG); an unset or "C" locale counts as English.
    static int platformLanguageType();

private:
    ConfigLanguageSetting() = default;

    static ConfigLanguageSetting* s_pInstance;
    std::string _languageName = "Default";
    int _curLanguage = -1;
};
