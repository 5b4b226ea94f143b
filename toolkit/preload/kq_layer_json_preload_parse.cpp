// The parsers the preloader's workers run: layout files by format, skeleton requests and
// atlas files. They read files and JSON only; no node or texture is made here.
#include <cstring>

#include "engine/base/log.h"
#include "engine/io/data.h"
#include "engine/io/file_utils.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/preload/kq_layer_json_preload_walk.h"
#include "toolkit/utils/kq_utils.h"

using engine::LogLevel;
using engine::logf;

// The flag given to the read must reach disposeJson together with the tree, and only after the
// walk has finished with it. A failed read returns early, with nothing to dispose of.
bool KQLayerJsonPreload::parseJson(PreloadJsonResourceInfo& info) {
    const std::string& file = info.request->fileName;
    bool flag = false;
    cJSON* tree = KQLayerJson::readJsonFromFile(file, flag);
    if (!tree) {
        logf(LogLevel::Debug, "KQUtils", "%s: cannot read layout %s; it completes with nothing preloaded", __func__,
             file.c_str());
        return false;
    }
    if (KQLayerJson::isJson1x(tree))
        KQLayerJson1xPreload::parseJsonPreloadRoot(tree, file, info);
    else
        KQLayerJson2xPreload::parseJsonPreloadRoot(tree, info);
    KQLayerJson::disposeJson(tree, flag);
    return true;
}

bool KQLayerJsonPreload::parseSpineJson(PreloadJsonResourceInfo& info) {
    const PreloadInfo& request = *info.request;
    // The result is ignored because an unreadable atlas still leaves the skeleton to be recorded
    // for the second pass.
    parseAtlasFile(request.atlasName, info);
    info.addSkeleton(request.fileName, request.atlasName);
    return true;
}

bool KQLayerJsonPreload::parseAtlasFile(const std::string& atlas, PreloadJsonResourceInfo& info) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string fullPath = atlas.empty() ? std::string() : files->fullPathForFilename(atlas);
    engine::Data data = fullPath.empty() ? engine::Data() : files->getDataFromFile(fullPath);
    if (data.isNull()) {
        logf(LogLevel::Debug, "KQUtils", "%s: cannot read atlas %s; no pages preloaded", __func__, atlas.c_str());
        return true;
    }
    // The folder comes from the atlas name as given, not from the full path it was read by, and is
    // joined to the page names without adding a separator.
    parseAtlasText(reinterpret_cast<const char*>(data.getBytes()), data.getSize(), KQUtils::getFilePath(atlas), info);
    return true;
}

// With folder "ui/", the text "\na.png\nsize: 8\n\nb.png\n" adds ui/a.png and ui/b.png: each empty
// line marks the line after it as a page, and the size line follows a non-empty one.
void KQLayerJsonPreload::parseAtlasText(const char* text, size_t length, const std::string& folder,
                                        PreloadJsonResourceInfo& info) {
    if (!text) return;
    const char* end = text + length;
    // The first line counts as following a line that was not empty.
    bool afterEmptyLine = false;
    for (const char* line = text; line < end;) {
        const char* eol = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        if (!eol) break;
        // The eol > line test keeps an empty first line from reading the byte before the buffer; a
        // line of only "\r" counts as empty.
        const char* lineEnd = eol > line && eol[-1] == '\r' ? eol - 1 : eol;
        const bool empty = lineEnd == line;
        if (!empty && afterEmptyLine) info.addImage(folder + std::string(line, lineEnd));
        afterEmptyLine = empty;
        line = eol + 1;
    }
}
