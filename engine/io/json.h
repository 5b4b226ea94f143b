#pragma once
// Thin helpers over cJSON. Readers walk the raw cJSON* tree; these add the length-
// bounded parse, an owning holder and typed getters with defaults.
//
// Lookup by key is cJSON's: letter case is ignored and the first matching key in
// document order wins (a repeated key keeps its later copies in the tree, unread).
// Every helper accepts a null item and then gives its default.
#include <cjson/cJSON.h>

#include <cstddef>
#include <string>

namespace engine {

// Parses at most length bytes (text need not end with a zero byte). Bytes after the
// first complete value are ignored. Null, with a log line under "engine", when the
// text is not JSON. The caller frees the tree with cJSON_Delete (or holds it in a
// JsonDocument).
cJSON* jsonParse(const char* text, size_t length);
// The raw parse every reader goes through: cJSON keeps its last error position in a
// process-wide variable, so parses are serialised and readers on worker threads never
// race on it. end receives where parsing stopped (the error position on failure). Quiet.
cJSON* jsonParseRaw(const char* text, size_t length, const char** end);

// Owns one parsed tree.
class JsonDocument {
public:
    JsonDocument() = default;
    explicit JsonDocument(cJSON* root) : _root(root) {}
    JsonDocument(JsonDocument&& other) noexcept : _root(other._root) { other._root = nullptr; }
    JsonDocument& operator=(JsonDocument&& other) noexcept;
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;
    ~JsonDocument() { cJSON_Delete(_root); }

    static JsonDocument parse(const char* text, size_t length) { return JsonDocument(jsonParse(text, length)); }
    static JsonDocument parse(const std::string& text) { return parse(text.data(), text.size()); }

    cJSON* root() const { return _root; }
    bool isNull() const { return _root == nullptr; }
    // Gives up ownership.
    cJSON* release();

private:
    cJSON* _root = nullptr;
};

// The member of an object under key (case ignored, first match); null when absent.
cJSON* jsonItem(const cJSON* object, const char* key);
// Number of children of an array or object (0 for anything else).
int jsonArraySize(const cJSON* array);
// The index-th child of an array or object; null when out of range.
cJSON* jsonArrayAt(const cJSON* array, int index);

// Typed getters of a member. The default when the key is absent or its value is of
// another JSON type. jsonInt truncates toward zero and saturates at the int range.
int jsonInt(const cJSON* object, const char* key, int def = 0);
float jsonFloat(const cJSON* object, const char* key, float def = 0.0f);
double jsonDouble(const cJSON* object, const char* key, double def = 0.0);
// The string's bytes; a value that is not a string gives def.
std::string jsonString(const cJSON* object, const char* key, const std::string& def = std::string());
// The raw C string (owned by the tree) or def.
const char* jsonCString(const cJSON* object, const char* key, const char* def = nullptr);
// The default when the key is absent; otherwise true only for the literal true (a
// number 1, a string "true" and everything else read false).
bool jsonBool(const cJSON* object, const char* key, bool def = false);

}  // namespace engine
