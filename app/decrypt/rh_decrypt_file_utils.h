#pragma once
// RHDecryptFileUtils: reads resource files stored in a scrambled form. When enabled, its
// one instance (an RHDecryptFileUtilsImpl) is the engine's file-utilities delegate, so every
// file read passes through decryptData. A scrambled file is the plain bytes, each combined
// by exclusive or with a value of its position and a 256-byte table derived from a pass
// phrase, followed by a three-byte marker; any other file reads unchanged.
//
// This is obfuscation, not encryption: the pass phrase ships with the app that reads the
// files. The phrase is given at run time, never kept in the library's code, and never
// logged. Thread-safe: file reads may run on the preloader's workers while the main thread
// switches the descrambler.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "engine/io/data.h"

namespace engine {
class FileUtils;
}

class RHDecryptFileUtils {
public:
    static constexpr size_t kTableSize = 256;
    static constexpr size_t kMarkerSize = 3;
    // Ends every scrambled file. 0xFE never occurs in UTF-8 text, and no image, sound or
    // layout format we read ends with these bytes, so a plain file is unlikely to be
    // taken for a scrambled one.
    static constexpr std::array<uint8_t, kMarkerSize> kMarker = {0xFE, 0x71, 0xD3};

    // The implementation object, made on first use (constructed, then the file utilities'
    // own set-up). It lives until the process ends.
    static RHDecryptFileUtils* getInstance();
    // This object as the engine's file utilities.
    virtual engine::FileUtils* getFileUtilsInstance() = 0;

    // Enabled: derives the table from phrase and installs this object as the engine's
    // file-utilities delegate. Refused with a log line when phrase is null or empty.
    // Disabled: the table goes back to zeros, and when this object is the engine's file
    // utilities the engine's own reader comes back.
    void setDecryptEnabled(bool enabled, const char* phrase);
    bool isDecryptEnabled() const;

    // Data of two bytes or fewer, or not ending with the marker, is left as it is.
    // Otherwise the bytes before the marker are descrambled in place and the marker removed.
    void decryptData(engine::Data& data) const;

protected:
    RHDecryptFileUtils() = default;
    virtual ~RHDecryptFileUtils() = default;

private:
    mutable std::mutex _mutex;
    std::array<uint8_t, kTableSize> _table{};  // all zero until enabled
    bool _enabled = false;
};
