/*
 * Parses text into cJSON trees and reads typed values from them with defaults. The keyed getters
 * go through jsonItem, which returns null for a missing key or a parent that is not an object; the
 * cJSON type tests accept null, so such cases end in the default.
 */
#include "engine/io/json.h"

#include <climits>
#include <cmath>
#include <mutex>

#include "engine/base/log.h"
#include "engine/io/value.h"

namespace engine {

// cJSON keeps its last error position in a global, so parses are serialized. The final false
// permits text after the first value, and end tells where parsing stopped.
cJSON* jsonParseRaw(const char* text, size_t length, const char** end) {
    static std::mutex parseMutex;
    std::lock_guard<std::mutex> lock(parseMutex);
    return cJSON_ParseWithLengthOpts(text, length, end, false);
}

cJSON* jsonParse(const char* text, size_t length) {
    if (!text || length == 0) {
        logf(LogLevel::Warn, "engine", "%s: empty text", __func__);
        return nullptr;
    }
    const char* end = nullptr;
    cJSON* root = jsonParseRaw(text, length, &end);
    if (!root) {
        size_t at = end && end >= text ? static_cast<size_t>(end - text) : 0;
        logf(LogLevel::Warn, "engine", "%s: not JSON (error near byte %zu of %zu)", __func__, at, length);
    }
    return root;
}

// The old tree is freed before the new one is taken, and the source is set to null so that one
// document owns the tree. The self test prevents freeing the tree being kept.
JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept {
    if (this != &other) {
        cJSON_Delete(_root);
        _root = other._root;
        other._root = nullptr;
    }
    return *this;
}

// The caller takes ownership and must free the tree with cJSON_Delete.
cJSON* JsonDocument::release() {
    cJSON* root = _root;
    _root = nullptr;
    return root;
}

cJSON* jsonItem(const cJSON* object, const char* key) {
    if (!object || !key || !(cJSON_IsObject(object))) return nullptr;
    // This cJSON call ignores letter case, so "Name" also matches "name".
    return cJSON_GetObjectItem(object, key);
}

int jsonArraySize(const cJSON* array) {
    if (!array || !(cJSON_IsArray(array) || cJSON_IsObject(array))) return 0;
    return cJSON_GetArraySize(array);
}

// Objects are accepted too, giving their members by position. cJSON walks a linked list, so an
// index loop over n items costs about n * n / 2 steps.
cJSON* jsonArrayAt(const cJSON* array, int index) {
    if (!array || index < 0 || !(cJSON_IsArray(array) || cJSON_IsObject(array))) return nullptr;
    return cJSON_GetArrayItem(array, index);
}

int jsonInt(const cJSON* object, const char* key, int def) {
    const cJSON* item = jsonItem(object, key);
    if (!cJSON_IsNumber(item)) return def;
    double d = item->valuedouble;
    // Converting NaN or an out-of-range double to int is undefined, so both are handled before the
    // cast. 3e9 gives INT_MAX, and -2.9 is cut to -2.
    if (std::isnan(d)) return def;
    if (d >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (d <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(d);
}

float jsonFloat(const cJSON* object, const char* key, float def) {
    const cJSON* item = jsonItem(object, key);
    return cJSON_IsNumber(item) ? narrowToFloat(item->valuedouble) : def;
}

double jsonDouble(const cJSON* object, const char* key, double def) {
    const cJSON* item = jsonItem(object, key);
    return cJSON_IsNumber(item) ? item->valuedouble : def;
}

std::string jsonString(const cJSON* object, const char* key, const std::string& def) {
    const char* s = jsonCString(object, key, nullptr);
    return s ? std::string(s) : def;
}

// The returned text belongs to the tree and lasts only as long as the item does.
const char* jsonCString(const cJSON* object, const char* key, const char* def) {
    const cJSON* item = jsonItem(object, key);
    return cJSON_IsString(item) && item->valuestring ? item->valuestring : def;
}

bool jsonBool(const cJSON* object, const char* key, bool def) {
    const cJSON* item = jsonItem(object, key);
    if (!item) return def;
    // The default covers only a missing key; a present value other than true, even the number 1,
    // reads as false.
    return cJSON_IsTrue(item);
}

}  // namespace engine
