// KQUtils: screen capture, the last screenshot and folder listings.
#include "toolkit/utils/kq_utils_capture.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "engine/image/image.h"
#include "engine/image/texture_cache.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/parallax_node.h"
#include "engine/nodes/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/types.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "toolkit/utils/kq_capture_state.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"
#include "toolkit/utils/kq_utils_pixels.h"

namespace KQUtils {

// Keeps one last screenshot for the process, either an owned image or the name of a picture file,
// and saves it on request. Captures first empty the store, then fill one of the two forms, and the
// fixed key below names the image's texture in the cache. Saving prefers the image and falls back
// to the file. Folder paths, album notices and asset listings go through host hooks, which may be
// unset. The folder listing at the end is independent of the screenshot state.
const char* const kLastScreenShotKey = "_K_KQ_SC";

std::function<std::string()> s_getTemporaryFolderPath;
std::function<std::string(int action, const char* text)> s_callactionRetstr;
std::function<void(int action, const char* text)> s_callactionVoid;

namespace {

// Holds one reference, given up in releaseLastScreenShot. While it is set the file name is empty,
// and the other way round.
engine::Image* s_lastScreenShotImage = nullptr;
// The name as the caller gave it; saving resolves it to a full path again.
std::string s_lastScreenShotFileName;
// The cache's key of the stored file's texture (its full path when it was loaded).
std::string s_lastScreenShotFileKey;

// Calling an empty std::function throws, so an unset hook answers "" and callers treat that as
// unknown.
std::string askHost(int action, const char* text) { return s_callactionRetstr ? s_callactionRetstr(action, text) : ""; }

void tellHost(int action, const char* text) {
    if (s_callactionVoid) s_callactionVoid(action, text);
}

// The stored image becomes image (the store takes over the caller's reference) and is
// shown under the fixed key.
engine::Texture2D* storeImage(engine::Image* image) {
    // Overwrites the pointer without releasing an older image, so callers must run
    // releaseLastScreenShot first.
    s_lastScreenShotImage = image;
    return engine::TextureCache::getInstance()->addImage(image, kLastScreenShotKey);
}

struct SavedNodeState {
    float scaleX, scaleY;
    engine::Vec2 position, anchor;
};

}  // namespace

// ---- capture ----

engine::Texture2D* captureScreen(engine::Node* node, const engine::Rect& rect, bool frameSize) {
    if (!node) {
        KQUtils::logDebug(__func__, "no node");
        return nullptr;
    }
    engine::Director* director = engine::Director::getInstance();
    engine::Rect r = rect;
    if (r.size.width == 0) r = engine::Rect(director->getVisibleOrigin(), director->getVisibleSize());

    // Taken before the first change to the node; each path out of the function from here on has to
    // run restore.
    const SavedNodeState saved{node->getScaleX(), node->getScaleY(), node->getPosition(), node->getAnchorPoint()};
    // Moves the rect's lower left corner to the texture's origin: a rect starting at (10,20) puts
    // the node at (-10,-20).
    engine::Vec2 position(-r.origin.x, -r.origin.y);
    if (frameSize) {
        engine::GLView* view = director->getOpenGLView();
        const float sx = view ? view->getScaleX() : 1.0f;
        const float sy = view ? view->getScaleY() : 1.0f;
        r.size.width *= sx;
        r.size.height *= sy;
        node->setScaleX(saved.scaleX * sx);
        node->setScaleY(saved.scaleY * sy);
        // The offset scales with the node. At a view scale of 2, a 100 by 50 rect at (10,20)
        // becomes a 200 by 100 texture with the node at (-20,-40).
        position = engine::Vec2(-r.origin.x * sx, -r.origin.y * sy);
    }
    // With the anchor at the corner, the position above is where the node's own origin lands,
    // whatever its size.
    node->setAnchorPoint(engine::Vec2(0, 0));
    node->setPosition(position);
    auto restore = [&] {
        node->setAnchorPoint(saved.anchor);
        node->setPosition(saved.position);
        node->setScaleX(saved.scaleX);
        node->setScaleY(saved.scaleY);
    };

    // Compared as floats, so sizes that do not fit an int are refused too.
    engine::RenderTexture* render = nullptr;
    if (r.size.width >= 1 && r.size.height >= 1 && r.size.width <= 8192 && r.size.height <= 8192)
        render = engine::RenderTexture::create(static_cast<int>(r.size.width), static_cast<int>(r.size.height),
                                               engine::Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    if (!render) {
        restore();
        KQUtils::logDebug(__func__, "no render texture for the capture size");
        return nullptr;
    }
    // Keeps the render texture alive until its pixels have been read; matched by the release after
    // newImage.
    render->retain();

    // Marks the capture for code that runs during the visit. There is no return between here and
    // the reset below, and a new one would leave the flag and the parallax offset set.
    s_isCaptureScreen = true;
    s_isCaptureScreenFrameSize = frameSize;
    s_isCaptureScreenOffset = position;
    engine::ParallaxNode::setVisitPositionOffset(-position);

    engine::Renderer* renderer = engine::Renderer::getInstance();
    render->beginWithClear(0, 0, 0, 0);
    // Visited as a root: the parent's transform does not apply.
    node->visit(renderer, renderer->getMatrix(engine::MatrixStack::ModelView), engine::Node::FLAGS_TRANSFORM_DIRTY);
    render->end();
    // Runs the queued drawing now, since the pixels are read back below.
    renderer->render();

    restore();
    // The old screenshot goes before the new image is made, so if newImage gives null the store
    // ends up empty.
    releaseLastScreenShot();
    engine::Image* image = render->newImage(true);
    render->release();
    s_isCaptureScreen = false;
    engine::ParallaxNode::setVisitPositionOffset(engine::Vec2::ZERO);
    if (!image) return nullptr;
    return storeImage(image);
}

engine::Texture2D* captureScreen(engine::Node* node, bool frameSize) {
    return captureScreen(node, engine::Rect::ZERO, frameSize);
}

engine::Texture2D* captureScreenFromRender(engine::RenderTexture* render) {
    // Runs before the null test, so a null render texture also empties the store.
    releaseLastScreenShot();
    if (!render) return nullptr;
    engine::Image* image = render->newImage(true);
    return image ? storeImage(image) : nullptr;
}

engine::Texture2D* captureScreenFromFile(const std::string& file) {
    releaseLastScreenShot();
    engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(file);
    if (!texture) {
        KQUtils::logDebug(__func__, "cannot load " + file);
        return nullptr;
    }
    s_lastScreenShotFileName = file;
    // The cache files the texture under its own key, which can differ from the name passed in;
    // removal needs that key.
    s_lastScreenShotFileKey = engine::TextureCache::getInstance()->getTextureFilePath(texture);
    return texture;
}

// Handles both forms and may be called on an empty store. The image's cache entry is removed even
// when no image is held.
void releaseLastScreenShot() {
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    if (s_lastScreenShotImage) {
        s_lastScreenShotImage->release();
        s_lastScreenShotImage = nullptr;
    }
    cache->removeTextureForKey(kLastScreenShotKey);
    if (!s_lastScreenShotFileName.empty()) {
        // Falls back to the given name when the cache reported no key for the texture.
        cache->removeTextureForKey(s_lastScreenShotFileKey.empty() ? s_lastScreenShotFileName : s_lastScreenShotFileKey);
        s_lastScreenShotFileName.clear();
        s_lastScreenShotFileKey.clear();
    }
}

engine::Image* getLastScreenShotImage() { return s_lastScreenShotImage; }

// Asks the cache each time instead of holding a texture pointer, which could outlive its cache
// entry.
engine::Texture2D* getLastScreenShotTexture() {
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    if (s_lastScreenShotImage) return cache->addImage(s_lastScreenShotImage, kLastScreenShotKey);
    if (!s_lastScreenShotFileName.empty()) return cache->addImage(s_lastScreenShotFileName);
    return nullptr;
}

// ---- saving ----

bool saveLastScreenShot(const std::string& path, bool jpg, bool unblend) {
    if (s_lastScreenShotImage) {
        if (!unblend) return s_lastScreenShotImage->saveToFile(path, !jpg);
        // Un-premultiplied on a copy: the stored image stays as captured for later saves.
        engine::Image copy;
        if (!copy.initWithRawData(s_lastScreenShotImage->getData(), s_lastScreenShotImage->getDataLen(),
                                  s_lastScreenShotImage->getWidth(), s_lastScreenShotImage->getHeight(), false))
            return false;
        unblendAlpha(&copy);
        return copy.saveToFile(path, !jpg);
    }
    if (s_lastScreenShotFileName.empty()) {
        KQUtils::logDebug(__func__, "nothing stored");
        return false;
    }
    // From here on a file is stored; unblend has no effect on it.
    std::string source = engine::FileUtils::getInstance()->fullPathForFilename(s_lastScreenShotFileName);
    if (source.empty()) {
        KQUtils::logDebug(__func__, "cannot read " + s_lastScreenShotFileName);
        return false;
    }
    // A stored "a.png" saved with jpg is decoded and written anew, while "a.png" without jpg, or
    // "a.jpg", is copied byte for byte.
    if (jpg && endWith(s_lastScreenShotFileName, ".png")) {
        engine::Image image;
        if (!image.initWithImageFile(source)) {
            KQUtils::logDebug(__func__, "cannot decode " + source);
            return false;
        }
        return image.saveToFile(path, false);
    }
    return copyFile(source, path);
}

std::string saveLastScreenShot(bool jpg, bool unblend) {
    std::string folder = s_getTemporaryFolderPath ? s_getTemporaryFolderPath() : std::string();
    if (folder.empty()) {
        KQUtils::logDebug(__func__, "no temporary folder");
        return "";
    }
    // No separator is added, so the hook's path must already end in "/".
    std::string path = folder + "screenshot" + (jpg ? ".jpg" : ".png");
    return saveLastScreenShot(path, jpg, unblend) ? path : "";
}

void saveLastScreenShotToSystemAlbum(const char* albumName, bool jpg, bool unblend) {
    std::string path = askHost(5, albumName ? albumName : "");
    if (path.empty()) {
        KQUtils::logDebug(__func__, "no album folder");
        return;
    }
    if (!endWith(path, "/")) path += "/";
    if (albumName) {
        std::string name = albumName;
        // A slash in the album name would otherwise add a folder level: "My/Trip" becomes "MyTrip"
        // in front of the time.
        replaceAll(name, "/", "");
        path += name;
    }
    path += getSystemYMDHMS() + (jpg ? ".jpg" : ".png");
    if (!saveLastScreenShot(path, jpg, unblend)) return;
    // The host hears of the picture only after the write succeeded, first its path, then the
    // closing action.
    tellHost(17, path.c_str());
    tellHost(34, "");
}

// ---- folders ----

void getFolderFiles(const std::string& folder, std::vector<std::string>& list, const std::string& suffix, int order) {
    if (startWith(folder, "/data/data/")) {
        DIR* dir = opendir(folder.c_str());
        // A folder that cannot be opened leaves the list as it was and skips the ordering below as
        // well.
        if (!dir) return;
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.empty() || name[0] == '.') continue;
            std::string path = folder + "/" + name;
            struct stat st;
            // An entry whose stat call fails is not taken for a folder and still goes through the
            // suffix test.
            if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            if (endWith(name, suffix)) list.push_back(path);
        }
        closedir(dir);
    } else {
        std::string answer = askHost(28, (folder + "|" + suffix).c_str());
        size_t begin = 0;
        // Each name in the answer ends with a bar: "a.png|b.png|" gives two paths. Empty names are
        // skipped, and text after the last bar is not added.
        for (size_t bar = answer.find('|'); bar != std::string::npos; bar = answer.find('|', begin)) {
            if (bar > begin) list.push_back(folder + "/" + answer.substr(begin, bar - begin));
            begin = bar + 1;
        }
    }
    // Entries the caller already had in the list are reordered together with the new ones.
    if (order == 1) std::sort(list.begin(), list.end());
    else if (order == 2) std::reverse(list.begin(), list.end());
}

}  // namespace KQUtils
