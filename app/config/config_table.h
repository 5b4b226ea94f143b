#pragma once
// The storage and load check shared by the compiled-in tables (ConfigDataTemplate) and
// the XML tables (ConfigDataTemplateXml). One set of static members per record type and
// kind of table; a table is built on first access and rebuilt when an access finds that
// the language name changed since it was built.
//
// A record type T begins with `std::string key` and supplies `static void InitData()`,
// which starts with `if (!beginLoad()) return;` and then adds its rows with addRow.
// Main thread only. The members are not for use from static initialisers of other files.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/config/config_language_setting.h"

template <typename T, typename Kind>
class ConfigTable {
public:
    // The rows by key, in byte-wise key order; the map owns them. Never holds a null row.
    static inline std::map<std::string, std::unique_ptr<T>> mapdata;
    // The result area of the last listing; owns nothing.
    static inline std::vector<T*> arr;
    // True while mapdata holds the rows built for lastLoadLanguage.
    static inline bool isInstance = false;
    static inline std::string lastLoadLanguage;

    // The row of key, or null. A miss leaves the table as it was.
    static T* Tem(const std::string& key) {
        T::InitData();
        auto it = mapdata.find(key);
        return it == mapdata.end() ? nullptr : it->second.get();
    }

    // The load check of InitData: true when the rows are to be built now, in which case
    // the old rows are gone and the table is marked current for the language.
    static bool beginLoad() {
        std::string language = ConfigLanguageSetting::instance()->getCurLanguageName();
        if (language != lastLoadLanguage) isInstance = false;
        if (isInstance) return false;
        arr.clear();
        mapdata.clear();
        lastLoadLanguage = std::move(language);
        isInstance = true;
        return true;
    }

    // Inserts a row under its key; a key already present keeps the earlier row.
    static void addRow(T row) {
        std::string key = row.key;
        if (mapdata.count(key)) return;
        mapdata.emplace(std::move(key), std::make_unique<T>(std::move(row)));
    }
    template <size_t N>
    static void addRows(const T (&rows)[N]) {
        for (const T& row : rows) addRow(row);
    }
};
