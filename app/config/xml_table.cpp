/*
 * Turns XML text into rows that are looked up by key and converted on demand. parse loads the
 * bytes and hands them to parseData, which copies every attribute into strings, so the rows
 * outlive the temporary document. Values stay text until a convertTo call reads them. Repeated
 * parse calls add to the same table, and the first row with a given key wins.
 */
#include "app/config/xml_table.h"

#include <tinyxml2.h>

#include <climits>
#include <cstdlib>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "toolkit/utils/kq_log.h"

std::string XmlTableAttributes::convertToString(const std::string& name) const {
    auto it = _values.find(name);
    return it == _values.end() ? std::string() : it->second;
}

int XmlTableAttributes::convertToInt(const std::string& name) const {
    std::string value = convertToString(name);
    if (value.empty()) return 0;
    // strtol rather than atoi: an out-of-range value must not be undefined behaviour.
    long n = std::strtol(value.c_str(), nullptr, 10);
    // Matters where long is wider than int: "3000000000" gives INT_MAX instead of a cut-off
    // number. Where both have the same width, strtol has already saturated.
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

float XmlTableAttributes::convertToFloat(const std::string& name) const {
    std::string value = convertToString(name);
    if (value.empty()) return 0.0f;
    return std::strtof(value.c_str(), nullptr);
}

// The number is tried first, so "-1" and "2x" are true. "true" converts to 0 and needs the text
// comparison, which is case-sensitive: "TRUE" is false.
bool XmlTableAttributes::convertToBool(const std::string& name) const {
    return convertToInt(name) != 0 || convertToString(name) == "true";
}

XmlTable::~XmlTable() = default;

bool XmlTable::parse(const std::string& path) {
    engine::Data data = engine::FileUtils::getInstance()->getDataFromFile(path);
    if (data.isNull()) {
        KQUtils::logWarning(__func__, "no data in " + path);
        return false;
    }
    return parseData(reinterpret_cast<const char*>(data.getBytes()), data.getSize(), path);
}

bool XmlTable::parseData(const char* bytes, size_t size, const std::string& name) {
    if (!bytes || size == 0) return false;
    // The first argument makes tinyxml2 decode entities, so attribute values are stored unescaped.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(bytes, size) != tinyxml2::XML_SUCCESS) {
        engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: %s: %s", __func__, name.c_str(), document.ErrorStr());
        return false;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement("XML_TABLE");
    if (!root) {
        engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: %s: %s", __func__, name.c_str(), "no XML_TABLE element");
        return false;
    }
    for (const tinyxml2::XMLElement* element = root->FirstChildElement(); element; element = element->NextSiblingElement()) {
        const tinyxml2::XMLAttribute* first = element->FirstAttribute();
        if (!first) {
            // Without an attribute the row has no key.
            engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s: row without attributes at line %d skipped", __func__,
                         name.c_str(), element->GetLineNum());
            continue;
        }
        auto row = std::make_unique<XmlTableAttributes>();
        for (const tinyxml2::XMLAttribute* attribute = first; attribute; attribute = attribute->Next())
            row->add(attribute->Name(), attribute->Value());
        // The key attribute also stays among the row's own values. emplace leaves an existing row
        // untouched, so a repeated key discards the new row whole.
        if (!_rows.emplace(first->Value(), std::move(row)).second)
            engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s: repeated row key \"%s\" at line %d dropped", __func__,
                         name.c_str(), first->Value(), element->GetLineNum());
    }
    // True means the root element was found, even if it held no usable row.
    return true;
}

// The table keeps ownership. Later parsing does not move or replace a row, so the pointer holds
// for the table's lifetime.
XmlTableAttributes* XmlTable::queryAttribute(const std::string& rowKey) const {
    auto it = _rows.find(rowKey);
    return it == _rows.end() ? nullptr : it->second.get();
}
