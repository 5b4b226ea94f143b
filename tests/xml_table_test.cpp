/*
 * Checks how XML rows become lookup tables and how message texts for a language are read through
 * them. XmlTable keys its rows by their first attribute, XmlTableAttributes converts the text
 * values, and MessageTemplate rows are loaded when a lookup needs them. The message tests share
 * the language setting, the search paths and the loaded table, so they set paths and language
 * before the first lookup. A loaded table then stays in use until the language changes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/config/config_language_setting.h"
#include "app/config/message_template.h"
#include "app/config/xml_table.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "support/test_support.h"

namespace {

// Keeps the order in which the table iterates, so comparing the result checks order as well as
// content.
std::vector<std::string> rowKeys(const XmlTable& table) {
    std::vector<std::string> keys;
    for (const auto& row : table.queryAttributes()) keys.push_back(row.first);
    return keys;
}

TEST(XmlTableTest, ReadsRowsOfTheFirstRoot) {
    kqtest::LogCapture log;
    XmlTable table;
    EXPECT_TRUE(table.parse(kqtest::fixture("config/rows.xml")));
    // A repeated row key and a row without attributes are dropped; nested elements are
    // not rows; the first attribute is the key even when it is "Text".
    EXPECT_EQ(rowKeys(table), (std::vector<std::string>{"a:first", "b:second", "d:nested", "text as row key"}));
    EXPECT_EQ(table.count(), 4u);
    EXPECT_TRUE(log.contains("row without attributes", "KQUtils"));
    EXPECT_TRUE(log.contains("repeated row key", "KQUtils"));

    const XmlTableAttributes* first = table.queryAttribute("a:first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->convertToString("Text"), "  spaced  & kept  ");  // whitespace kept, entities read
    EXPECT_EQ(first->convertToString("Missing"), "");
    EXPECT_EQ(first->count(), 3u);
    // This row opens with "Text", so it is found by that text. Its "Key" is an ordinary attribute,
    // and looking up "c:third" finds no row.
    EXPECT_EQ(table.queryAttribute("text as row key")->convertToString("Key"), "c:third");
    EXPECT_EQ(table.queryAttribute("c:third"), nullptr);
}

TEST(XmlTableTest, BadFilesGiveEmptyTables) {
    struct Case {
        const char* file;
        const char* logged;
    };
    // A repeated attribute makes the file malformed XML, which the parser refuses whole.
    const Case cases[] = {
        {"config/empty.xml", "no data"},
        {"config/missing.xml", "no data"},
        {"config/no_root.xml", "no XML_TABLE"},
        {"config/malformed.xml", "XML_ERROR"},
        {"config/repeated_attribute.xml", "XML_ERROR_PARSING_ATTRIBUTE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A new capture for each case, so that a message from an earlier file cannot satisfy the
        // check.
        kqtest::LogCapture log;
        XmlTable table;
        EXPECT_FALSE(table.parse(kqtest::fixture(c.file)));
        EXPECT_EQ(table.count(), 0u);
        EXPECT_TRUE(log.contains(c.logged, "KQUtils"));
    }
    XmlTable table;
    EXPECT_FALSE(table.parseData(nullptr, 0));
    // The length decides, not the terminator: text with a length of 0 is refused like null.
    EXPECT_FALSE(table.parseData("<XML_TABLE>", 0));
}

TEST(XmlTableTest, ConvertsValues) {
    struct Case {
        const char* value;
        int asInt;
        float asFloat;
        bool asBool;
    };
    // Numbers are read from the start of the text up to the first character that does not fit, and
    // integers stop at the limits of int. A bool is true for exactly "true" or a non-zero integer
    // part, so "0.5" is false while "12apples" is true.
    const Case cases[] = {
        {"", 0, 0.0f, false},           {"0", 0, 0.0f, false},         {"1", 1, 1.0f, true},
        {"2", 2, 2.0f, true},           {"true", 0, 0.0f, true},       {"TRUE", 0, 0.0f, false},
        {"yes", 0, 0.0f, false},        {"12apples", 12, 12.0f, true}, {"apples12", 0, 0.0f, false},
        {"-7", -7, -7.0f, true},        {"2.75s", 2, 2.75f, true},     {"0.5", 0, 0.5f, false},
        {"99999999999", 2147483647, 99999999999.0f, true},
        {"-99999999999", -2147483647 - 1, -99999999999.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        XmlTableAttributes row;
        row.add("v", c.value);
        EXPECT_EQ(row.convertToInt("v"), c.asInt);
        EXPECT_FLOAT_EQ(row.convertToFloat("v"), c.asFloat);
        EXPECT_EQ(row.convertToBool("v"), c.asBool);
    }
    XmlTableAttributes row;
    row.add("v", "first");
    // The first value stays when a name is added twice. An absent name converts to the same zero
    // and false as an empty value.
    row.add("v", "second");
    EXPECT_EQ(row.convertToString("v"), "first");
    EXPECT_EQ(row.convertToInt("absent"), 0);
    EXPECT_FALSE(row.convertToBool("absent"));
}

// Gives each test its own starting store and search paths. The paths must be set again because
// some tests point them elsewhere. The language is not reset here, so the tests choose it
// themselves.
class MessageTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::UserDefault::setStorePath(":memory:");
        engine::FileUtils::getInstance()->setSearchPaths({kqtest::fixture("config/lang")});
    }
};

TEST_F(MessageTemplateTest, FileFollowsTheLanguageName) {
    struct Case {
        int type;
        const char* file;
    };
    // Types 1, 2 and 8 have a file of their own and the others shown fall back to the plain name.
    // The row "which" holds the name of its file, so its text tells which one was loaded.
    const Case cases[] = {
        {1, "MessageTemplate_Chinese"}, {2, "MessageTemplate_French"}, {8, "MessageTemplate_Korean"},
        {0, "MessageTemplate"},         {3, "MessageTemplate"},        {6, "MessageTemplate"},
        {99, "MessageTemplate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ConfigLanguageSetting::instance()->setCurLanguage(c.type);
        const MessageTemplate* row = ConfigDataTemplateXml<MessageTemplate>::Tem("which");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->key, "which");
        EXPECT_EQ(row->text, c.file);
    }
}

TEST_F(MessageTemplateTest, KeyAndTextComeFromTheirAttributes) {
    engine::FileUtils::getInstance()->setSearchPaths({kqtest::fixture("config/rows_as_text")});
    ConfigLanguageSetting::instance()->setCurLanguage(0);
    using Table = ConfigDataTemplateXml<MessageTemplate>;
    // Rows keyed by their first attribute ("Text"): of two rows with one text only the
    // first is read, under its "Key".
    EXPECT_EQ(Table::Tem("c:third")->text, "text as row key");
    // Its row repeats the text of "c:third" and was dropped while parsing, so the lookup gives
    // null. The empty text of "d:nested" below is different, because that row exists.
    EXPECT_EQ(Table::Tem("c:fourth"), nullptr);
    EXPECT_EQ(Table::Tem("b:second")->text, "second");
    EXPECT_EQ(Table::Tem("d:nested")->text, "");
}

TEST_F(MessageTemplateTest, MissingFileLeavesTheTableEmptyUntilTheLanguageChanges) {
    engine::FileUtils::getInstance()->setSearchPaths({kqtest::fixture("config/no_such_folder")});
    ConfigLanguageSetting::instance()->setCurLanguage(2);
    using Table = ConfigDataTemplateXml<MessageTemplate>;
    EXPECT_EQ(Table::Tem("which"), nullptr);
    // The flag is set although no file was found: it records that a load was tried, so later
    // lookups do not try again.
    EXPECT_TRUE(Table::isInstance);
    // The table stays current for French: finding the files now changes nothing.
    engine::FileUtils::getInstance()->setSearchPaths({kqtest::fixture("config/lang")});
    EXPECT_EQ(Table::Tem("which"), nullptr);
    // Changing the language is what makes the next lookup load again, now with the paths that
    // work.
    ConfigLanguageSetting::instance()->setCurLanguage(8);
    ASSERT_NE(Table::Tem("which"), nullptr);
    EXPECT_EQ(Table::Tem("which")->text, "MessageTemplate_Korean");
}

TEST_F(MessageTemplateTest, GetTextGivesEmptyTextForAMissingRow) {
    ConfigLanguageSetting::instance()->setCurLanguage(1);
    kqtest::LogCapture log;
    EXPECT_EQ(MessageTemplate::getText("which"), "MessageTemplate_Chinese");
    // Must come before the failing lookup, because the capture keeps collecting and would then
    // hold the message.
    EXPECT_FALSE(log.contains("no text"));
    EXPECT_EQ(MessageTemplate::getText("mission:nothing"), "");
    EXPECT_TRUE(log.contains("no text for key mission:nothing", "KQUtils"));
}

}  // namespace
