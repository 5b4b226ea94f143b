#pragma once
// The XML table reader: a root element "XML_TABLE" whose child elements are the rows.
// Each row maps attribute names to values; its key is the value of its first attribute.
#include <map>
#include <memory>
#include <string>

class XmlTableAttributes {
public:
    // The attribute's value, "" when the row has none of that name.
    std::string convertToString(const std::string& name) const;
    // The decimal integer at the start of the value (clamped to int); 0 when there is none.
    int convertToInt(const std::string& name) const;
    // The decimal number at the start of the value; 0 when there is none.
    float convertToFloat(const std::string& name) const;
    // True for a value whose leading integer is not 0, and for exactly "true".
    bool convertToBool(const std::string& name) const;

    // Adds an attribute; a name already present keeps its first value.
    void add(const std::string& name, const std::string& value) { _values.emplace(name, value); }
    const std::map<std::string, std::string>& values() const { return _values; }
    size_t count() const { return _values.size(); }

private:
    std::map<std::string, std::string> _values;
};

class XmlTable {
public:
    using Rows = std::map<std::string, std::unique_ptr<XmlTableAttributes>>;

    XmlTable() = default;
    virtual ~XmlTable();
    XmlTable(const XmlTable&) = delete;
    XmlTable& operator=(const XmlTable&) = delete;

    // Reads the file through the engine's file utilities (search paths apply) and adds its
    // rows. A missing, empty or malformed file, or one without "XML_TABLE", adds none.
    bool parse(const std::string& path);
    // The same on bytes in memory; name only labels the log lines.
    bool parseData(const char* bytes, size_t size, const std::string& name = "data");

    const Rows& queryAttributes() const { return _rows; }
    // The row of a row key, or null.
    XmlTableAttributes* queryAttribute(const std::string& rowKey) const;
    size_t count() const { return _rows.size(); }

private:
    Rows _rows;
};
