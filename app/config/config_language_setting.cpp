/*
 * Settles the language type, from the key-value store or else from the process locale, and turns
 * it into a name and an asset folder. The first instance() creates the object and runs
 * queryUsedLanguage, so callers get a type that is already settled. The configuration tables
 * compare the name at their next access and rebuild if it changed, so setCurLanguage need not
 * notify them. One static list of rows serves the name, folder and locale lookups.
 */
#include "app/config/config_language_setting.h"

#include <cctype>
#include <cstdlib>

#include "engine/base/log.h"
#include "engine/io/user_default.h"

namespace {

const char* const kLanguageTypeKey = "LanguageType";

// A row's position is the type number kept in the store, so reordering rows would change the
// meaning of saved settings. A fourteenth row would take type 13, which kOtherLanguage already
// uses.
struct LanguageRow {
    const char* name;
    const char* folder;  // "" = no folder of its own
    const char* code;    // the platform's language code
};

// Indexed by language type. Type 6 has a folder but counts as "Default".
const LanguageRow kLanguages[] = {
    {"English", "", "en"},
    {"Chinese", "zh-cn/", "zh"},
    {"French", "fr-fr/", "fr"},
    {"Italian", "it-it/", "it"},
    {"German", "de-de/", "de"},
    {"Spanish", "es-es/", "es"},
    {"Default", "nl-nl/", "nl"},
    {"Russian", "ru-ru/", "ru"},
    {"Korean", "ko-kr/", "ko"},
    {"Japanese", "ja-jp/", "ja"},
    {"Hungarian", "hu-hu/", "hu"},
    {"Portuguese", "pt-pt/", "pt"},
    {"Arabic", "ar-sa/", "ar"},
};
const int kLanguageCount = static_cast<int>(sizeof(kLanguages) / sizeof(kLanguages[0]));

// Null for a type outside 0 to 12, such as kOtherLanguage; the callers then fall back to "Default"
// or an empty folder.
const LanguageRow* rowOf(int type) { return type >= 0 && type < kLanguageCount ? &kLanguages[type] : nullptr; }

}  // namespace

ConfigLanguageSetting* ConfigLanguageSetting::s_pInstance = nullptr;

ConfigLanguageSetting* ConfigLanguageSetting::instance() {
    if (!s_pInstance) {
        s_pInstance = new ConfigLanguageSetting();
        s_pInstance->queryUsedLanguage();
    }
    return s_pInstance;
}

void ConfigLanguageSetting::destroyInstance() {
    delete s_pInstance;
    s_pInstance = nullptr;
}

void ConfigLanguageSetting::setCurLanguage(int type) {
    engine::UserDefault* store = engine::UserDefault::getInstance();
    store->setIntegerForKey(kLanguageTypeKey, type);
    store->flush();
    _curLanguage = type;
    _languageName = calcLanguageName(type);
}

void ConfigLanguageSetting::queryUsedLanguage() {
    int type = engine::UserDefault::getInstance()->getIntegerForKey(kLanguageTypeKey, -1);
    // The platform's type is not written to the store, so until a type is chosen each start
    // follows the locale of that time.
    if (type == -1) type = platformLanguageType();
    _curLanguage = type;
    _languageName = calcLanguageName(type);
    engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: language type %d (%s)", __func__, type, _languageName.c_str());
}

std::string ConfigLanguageSetting::calcLanguageName(int type) {
    const LanguageRow* row = rowOf(type);
    return row ? row->name : "Default";
}

std::string ConfigLanguageSetting::calcLanguageFolder(int type) {
    const LanguageRow* row = rowOf(type);
    return row ? row->folder : "";
}

int ConfigLanguageSetting::platformLanguageType() {
    const char* locale = nullptr;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set to an empty string is passed over like an unset one.
        if (value && *value) {
            locale = value;
            break;
        }
    }
    // The language code is the part before the territory, code set or modifier.
    std::string code;
    // "pt_BR.UTF-8" stops at the underscore and gives "pt", type 11. The cast to unsigned char is
    // needed because tolower is undefined for negative values.
    for (const char* p = locale ? locale : ""; *p && *p != '_' && *p != '-' && *p != '.' && *p != '@'; ++p)
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    if (code.empty() || code == "c" || code == "posix") return 0;
    for (int type = 0; type < kLanguageCount; ++type)
        if (code == kLanguages[type].code) return type;
    // A code without a row, such as "sv", ends here as type 13.
    return kOtherLanguage;
}
