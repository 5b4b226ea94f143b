/*
 * Loads the texts of the current language from an XML file into the shared table storage and looks
 * them up by key. getText goes through Tem, which runs InitData first, so the file is parsed at
 * the first lookup and again at the first one after the language name changes; other lookups use
 * the rows in memory. usedKeys joins a fixed list with the message keys of the mission table.
 */
#include "app/config/message_template.h"

#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "app/config/xml_table.h"
#include "toolkit/utils/kq_log.h"

void MessageTemplate::InitData() {
    using Table = ConfigDataTemplateXml<MessageTemplate>;
    if (!Table::beginLoad()) return;
    XmlTable table;
    // beginLoad has just set lastLoadLanguage, so the file chosen here matches the language the
    // rows are marked with.
    table.parse(fileForLanguage(Table::lastLoadLanguage));
    for (const auto& row : table.queryAttributes())
        Table::addRow({row.second->convertToString("Key"), row.second->convertToString("Text")});
}

std::string MessageTemplate::fileForLanguage(const std::string& languageName) {
    if (languageName == "Chinese") return "configXml/MessageTemplate_Chinese.xml";
    if (languageName == "French") return "configXml/MessageTemplate_French.xml";
    if (languageName == "Korean") return "configXml/MessageTemplate_Korean.xml";
    return "configXml/MessageTemplate.xml";
}

std::string MessageTemplate::getText(const std::string& key) {
    const MessageTemplate* row = ConfigDataTemplateXml<MessageTemplate>::Tem(key);
    // The text is returned as a copy, so it stays valid when a later rebuild frees the row.
    if (row) return row->text;
    KQUtils::logWarning(__func__, "no text for key " + key);
    return std::string();
}

std::vector<std::string> MessageTemplate::usedKeys() {
    std::vector<std::string> keys = {
        "snapshot:share", "snapshot:email", "snapshot:photos",                           // snapshot dialog
        "info:contact_us", "info:like_us", "info:rate_us",                               // information dialogs
        "commontips:tips01", "commontips:tips02", "commontips:tips03", "commontips:tips04",  // praise
        "common:level",                                                                  // level captions
        "cloth:p031",                                                                    // dressing room lock
        "common:player1", "common:player2",                                              // two-player games
        "commontips:holdon",                                                             // monkeys' meal
        "mission:giveup", "mission:complete",                                            // mission dialogs
    };
    // Reading mapdata directly skips the load check that Tem makes, so InitData must run first or
    // the loop could find no rows.
    MissionTemplate::InitData();
    for (const auto& entry : ConfigDataTemplate<MissionTemplate>::mapdata) keys.push_back(entry.second->messageKey);
    return keys;
}
