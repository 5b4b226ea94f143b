// The XML table reader on arbitrary bytes: rows and their conversions must never crash.
#include <cstddef>
#include <cstdint>

#include "app/config/xml_table.h"
#include "engine/base/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The comma expression drops what setSink gives and yields true, so the sink is set once, on
    // the first input.
    static bool quiet = (engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {}), true);
    (void)quiet;
    XmlTable table;
    table.parseData(reinterpret_cast<const char*>(data), size, "fuzz");
    // The names come from the row itself, so each conversion meets a present attribute with
    // arbitrary text; the results are dropped.
    for (const auto& row : table.queryAttributes()) {
        for (const auto& attribute : row.second->values()) {
            row.second->convertToInt(attribute.first);
            row.second->convertToFloat(attribute.first);
            row.second->convertToBool(attribute.first);
        }
        // Looks the row up again by the key the table listed it under.
        table.queryAttribute(row.first);
    }
    return 0;
}
