#pragma once
// XML property lists (the Apple plist 1.0 text form) read into and written from a
// Value tree, over tinyxml2. The file-based entry points are FileUtils'
// getValueMapFromFile / getValueVectorFromFile / writeValueMapToFile.
//
// Element to value: dict -> map (a repeated key: the later one wins), array -> vector,
// string -> string, integer -> int (outside the int range: double), real -> double,
// true/false -> bool, date -> its text as a string, data -> its base64 text with the
// white space taken out, as a string. Anything that is not a plist (bad or truncated
// XML, a root other than <plist> holding the wanted <dict> or <array>) gives an empty
// result and a log line under "engine"; unknown elements inside are skipped with one.
#include <cstddef>
#include <string>

#include "engine/io/value.h"

namespace engine {

namespace plist {

// what names the source in log lines (a file name, or "data").
ValueMap parseMap(const char* bytes, size_t size, const std::string& what = "data");
ValueVector parseVector(const char* bytes, size_t size, const std::string& what = "data");

// The XML text of a plist whose root is the map (keys sorted) or the vector. Null
// values have no plist form and are left out.
std::string writeMap(const ValueMap& map);
std::string writeVector(const ValueVector& vector);

}  // namespace plist

}  // namespace engine
