#pragma once
// The text table: the user-visible texts by key, read from "configXml/MessageTemplate*.xml"
// for the current language.
#include <string>
#include <vector>

#include "app/config/config_data_template_xml.h"

struct MessageTemplate {
    std::string key;
    std::string text;

    // Builds the rows from the language's file unless they are current.
    static void InitData();
    // The file of a language name: "Chinese", "French" and "Korean" have their own.
    static std::string fileForLanguage(const std::string& languageName);
    // The text of a key for showing: "" with a log line when the table has no such row.
    static std::string getText(const std::string& key);
    // Every text key the program asks for; each text file must hold them all.
    static std::vector<std::string> usedKeys();
};
