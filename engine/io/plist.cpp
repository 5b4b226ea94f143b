/*
 * Turns plist XML text into a Value tree and a Value tree back into XML text, both by recursion.
 * Reading goes from parseMap or parseVector through rootElement, which checks the outer elements,
 * to readDict or readArray, whose children go through readValue and so back into the same readers.
 * Writing starts in document, which puts the header and root around whatever writeValue prints.
 * The parsed XML lives only for the length of one parse call, so the readers copy text out of it
 * into the values.
 */
#include "engine/io/plist.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/base/log.h"

namespace engine {
namespace plist {
namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// GetText gives null for an element without text, such as <string/>, and std::string cannot be
// built from null. The pointer belongs to the XML document.
const char* text(const XMLElement* e) {
    const char* t = e->GetText();
    return t ? t : "";
}

// The number readers test that parsing stopped at the end of the text, so the line break after a
// number laid out on its own line has to go first.
std::string trimmed(const char* s) {
    std::string t(s);
    size_t b = t.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    size_t e = t.find_last_not_of(" \t\r\n");
    return t.substr(b, e - b + 1);
}

// Tries the strictest reading first. "12" gives the int 12, "3000000000" is a whole number but too
// large for int and gives a double, "1.5" stops strtoll at the point and is read by strtod, and
// "12abc" fails both and is logged.
Value readInteger(const XMLElement* e, const std::string& what) {
    std::string t = trimmed(text(e));
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // turn a good int into a double.
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(t.c_str(), &end, 10);
    if (end != t.c_str() && *end == '\0') {
        // On ERANGE n is only the clamped limit, so the number is read again from the text.
        if (errno == ERANGE || n > INT_MAX || n < INT_MIN) return Value(std::strtod(t.c_str(), nullptr));
        return Value(static_cast<int>(n));
    }
    // A real written as an integer keeps its value.
    char* rend = nullptr;
    double d = std::strtod(t.c_str(), &rend);
    if (rend != t.c_str() && *rend == '\0') return Value(d);
    logf(LogLevel::Warn, "engine", "plist %s: bad <integer> \"%s\", its leading number used", what.c_str(), t.c_str());
    return Value(Value(t).asInt());
}

// Looser than readInteger: "1.5abc" gives 1.5 without a log line, and only text that does not
// start with a number is reported and read as 0.
Value readReal(const XMLElement* e, const std::string& what) {
    std::string t = trimmed(text(e));
    char* end = nullptr;
    double d = std::strtod(t.c_str(), &end);
    if (end == t.c_str()) logf(LogLevel::Warn, "engine", "plist %s: bad <real> \"%s\", read as 0", what.c_str(), t.c_str());
    return Value(d);
}

Value readData(const XMLElement* e) {
    std::string t(text(e));
    // The lambda takes unsigned char because isspace is undefined for the negative values a plain
    // char can have.
    t.erase(std::remove_if(t.begin(), t.end(), [](unsigned char c) { return std::isspace(c); }), t.end());
    return Value(std::move(t));
}

// Declared early because the dict and array readers and this function call each other. False means
// *out was not set, and the caller then drops the entry.
bool readValue(const XMLElement* e, const std::string& what, Value* out);

// Pairs each key with the sibling after it and picks up the pairing again after a mistake. In
// <key>a</key><key>b</key><integer>1</integer>, a is dropped and b still gets 1.
ValueMap readDict(const XMLElement* dict, const std::string& what) {
    ValueMap map;
    const XMLElement* child = dict->FirstChildElement();
    while (child) {
        if (std::strcmp(child->Name(), "key") != 0) {
            logf(LogLevel::Warn, "engine", "plist %s: <%s> without a <key> in a dict, skipped", what.c_str(), child->Name());
            child = child->NextSiblingElement();
            continue;
        }
        std::string key = text(child);
        const XMLElement* valueElement = child->NextSiblingElement();
        if (!valueElement) {
            logf(LogLevel::Warn, "engine", "plist %s: key \"%s\" has no value", what.c_str(), key.c_str());
            break;
        }
        if (std::strcmp(valueElement->Name(), "key") == 0) {
            logf(LogLevel::Warn, "engine", "plist %s: key \"%s\" has no value", what.c_str(), key.c_str());
            // The element found in the value's place is itself a key, so it becomes the current
            // one instead of being consumed.
            child = valueElement;
            continue;
        }
        Value v;
        // When the value is an unknown element the map is not touched, so an earlier value under
        // the same key stays.
        if (readValue(valueElement, what, &v)) map[key] = std::move(v);
        child = valueElement->NextSiblingElement();
    }
    return map;
}

// A skipped element leaves no gap: 1, an unknown element and 2 give a vector of size 2, with 2 at
// index 1.
ValueVector readArray(const XMLElement* array, const std::string& what) {
    ValueVector vector;
    for (const XMLElement* child = array->FirstChildElement(); child; child = child->NextSiblingElement()) {
        Value v;
        if (readValue(child, what, &v)) vector.push_back(std::move(v));
    }
    return vector;
}

// tinyxml2 bounds the element depth, so this recursion is bounded too.
bool readValue(const XMLElement* e, const std::string& what, Value* out) {
    const char* name = e->Name();
    if (std::strcmp(name, "dict") == 0) *out = Value(readDict(e, what));
    else if (std::strcmp(name, "array") == 0) *out = Value(readArray(e, what));
    else if (std::strcmp(name, "string") == 0 || std::strcmp(name, "date") == 0) *out = Value(std::string(text(e)));
    else if (std::strcmp(name, "integer") == 0) *out = readInteger(e, what);
    else if (std::strcmp(name, "real") == 0) *out = readReal(e, what);
    else if (std::strcmp(name, "true") == 0) *out = Value(true);
    else if (std::strcmp(name, "false") == 0) *out = Value(false);
    else if (std::strcmp(name, "data") == 0) *out = readData(e);
    else {
        logf(LogLevel::Warn, "engine", "plist %s: unknown element <%s>, skipped", what.c_str(), name);
        return false;
    }
    return true;
}

// The root container element (<dict> or <array>) of a plist document, or null with a log line.
const XMLElement* rootElement(XMLDocument& doc, const char* bytes, size_t size, const char* wanted,
                              const std::string& what) {
    if (!bytes || size == 0) {
        logf(LogLevel::Warn, "engine", "plist %s: empty", what.c_str());
        return nullptr;
    }
    // A parse error drops the whole document, including what was well formed before the error.
    if (doc.Parse(bytes, size) != tinyxml2::XML_SUCCESS) {
        logf(LogLevel::Warn, "engine", "plist %s: not a property list (XML error: %s)", what.c_str(), doc.ErrorStr());
        return nullptr;
    }
    const XMLElement* root = doc.RootElement();
    if (!root || std::strcmp(root->Name(), "plist") != 0) {
        logf(LogLevel::Warn, "engine", "plist %s: not a property list (root <%s>)", what.c_str(), root ? root->Name() : "");
        return nullptr;
    }
    // Only the first element inside <plist> counts; later siblings are not looked at. The returned
    // pointer belongs to doc, which must outlive its use.
    const XMLElement* top = root->FirstChildElement();
    if (!top || std::strcmp(top->Name(), wanted) != 0) {
        logf(LogLevel::Warn, "engine", "plist %s: top element is <%s>, not <%s>", what.c_str(), top ? top->Name() : "",
             wanted);
        return nullptr;
    }
    return top;
}

// to_chars without a precision gives the fewest digits that read back to the same T. The type
// matters: 0.1f gives "0.1", but widened to double first it would give "0.10000000149011612".
template <typename T>
std::string shortest(T value) {
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof(buf), value);
    return std::string(buf, result.ptr);
}

void writeValue(tinyxml2::XMLPrinter& p, const Value& v);

// Sorts pointers to the entries, so no value is copied and equal maps give equal text. Nulls are
// dropped before the key is written, since writeValue prints nothing for them and the key would be
// left without a value.
void writeDict(tinyxml2::XMLPrinter& p, const ValueMap& map) {
    std::vector<const ValueMap::value_type*> entries;
    for (const auto& entry : map)
        if (!entry.second.isNull()) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
    p.OpenElement("dict");
    for (const auto* entry : entries) {
        p.OpenElement("key");
        p.PushText(entry->first.c_str());
        p.CloseElement();
        writeValue(p, entry->second);
    }
    p.CloseElement();
}

void writeArray(tinyxml2::XMLPrinter& p, const ValueVector& vector) {
    p.OpenElement("array");
    // A null element prints nothing, so the elements after it move down one index when the text is
    // read back.
    for (const Value& v : vector) writeValue(p, v);
    p.CloseElement();
}

void writeLeaf(tinyxml2::XMLPrinter& p, const char* element, const std::string& content) {
    p.OpenElement(element);
    p.PushText(content.c_str());
    // The compact close puts the end tag right behind the content, without a line break or
    // indentation.
    p.CloseElement(true);
}

void writeValue(tinyxml2::XMLPrinter& p, const Value& v) {
    switch (v.getType()) {
        case Value::Type::NONE: break;
        case Value::Type::BOOLEAN:
            p.OpenElement(v.asBool() ? "true" : "false");
            p.CloseElement(true);
            break;
        case Value::Type::INTEGER: writeLeaf(p, "integer", std::to_string(v.asInt())); break;
        // Floats are printed from the float itself to keep the text short. The reader has one form
        // for <real>, so they come back as doubles.
        case Value::Type::FLOAT: writeLeaf(p, "real", shortest(v.asFloat())); break;
        case Value::Type::DOUBLE: writeLeaf(p, "real", shortest(v.asDouble())); break;
        case Value::Type::STRING: writeLeaf(p, "string", v.asString()); break;
        case Value::Type::VECTOR: writeArray(p, v.asValueVector()); break;
        case Value::Type::MAP: writeDict(p, v.asValueMap()); break;
    }
}

std::string document(const Value& top) {
    tinyxml2::XMLPrinter p;
    p.PushDeclaration("xml version=\"1.0\" encoding=\"UTF-8\"");
    p.PushUnknown(
        "DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    p.OpenElement("plist");
    p.PushAttribute("version", "1.0");
    writeValue(p, top);
    p.CloseElement();
    // CStrSize counts the closing zero byte, which must not end up in the string; the test keeps a
    // size of 0 from wrapping round to a huge length.
    return std::string(p.CStr(), static_cast<size_t>(p.CStrSize() > 0 ? p.CStrSize() - 1 : 0));
}

}  // namespace

// An unusable document and an empty <dict> both give an empty map; only the log tells them apart.
ValueMap parseMap(const char* bytes, size_t size, const std::string& what) {
    XMLDocument doc;
    const XMLElement* top = rootElement(doc, bytes, size, "dict", what);
    return top ? readDict(top, what) : ValueMap();
}

ValueVector parseVector(const char* bytes, size_t size, const std::string& what) {
    XMLDocument doc;
    const XMLElement* top = rootElement(doc, bytes, size, "array", what);
    return top ? readArray(top, what) : ValueVector();
}

std::string writeMap(const ValueMap& map) { return document(Value(map)); }
std::string writeVector(const ValueVector& vector) { return document(Value(vector)); }

}  // namespace plist
}  // namespace engine
