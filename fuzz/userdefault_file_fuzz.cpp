// The key-value store opening a store file of arbitrary bytes. Whatever the file holds, the
// store opens (on the file, on a fresh file with the file moved aside, or in memory), every
// set reads back at once, and a file store still holds the sets when it is opened again.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/log.h"
#include "engine/io/user_default.h"

using namespace engine;

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

const std::string& folder() {
    // Never destroyed: the exit handler below still needs it.
    static const std::string* dir = [] {
        // Every set syncs: a folder in memory keeps the runs fast where there is one.
        std::error_code ec;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "kqfuzz-store-XXXXXX").string();
        check(mkdtemp(pattern.data()) != nullptr);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder(), ignored);
        });
        return new std::string(pattern);
    }();
    return *dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        Log::setSink([](LogLevel, const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    if (size > 64 * 1024) return 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder(), ec)) std::filesystem::remove(entry, ec);
    const std::string file = folder() + "/UserDefault.sqlite";
    FILE* out = std::fopen(file.c_str(), "wb");
    check(out != nullptr);
    check(std::fwrite(data, 1, size, out) == size);
    std::fclose(out);

    UserDefault::setStorePath(file);
    UserDefault* ud = UserDefault::getInstance();
    // Values the file may hold read as whatever they are; then sets read back.
    ud->getStringForKey("k0");
    ud->getIntegerForKey("level");
    const std::string text(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
    ud->setIntegerForKey("fuzz", 7);
    ud->setStringForKey("text", text);
    ud->deleteValueForKey("k0");
    check(ud->getIntegerForKey("fuzz", -1) == 7);
    check(ud->getStringForKey("text", "-") == text);
    check(ud->getStringForKey("k0", "-") == "-");
    const bool inMemory = ud->isInMemory();
    UserDefault::destroyInstance();
    if (!inMemory) {
        ud = UserDefault::getInstance();
        check(ud->getIntegerForKey("fuzz", -1) == 7);
        check(ud->getStringForKey("text", "-") == text);
        UserDefault::destroyInstance();
    }
    return 0;
}
