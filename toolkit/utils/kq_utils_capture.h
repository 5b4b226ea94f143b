#pragma once
// KQUtils: screen capture and the last screenshot. A capture renders a node (or the visible
// area) into an image that becomes the one last screenshot of the process; the texture cache
// shows it under "_K_KQ_SC". A picture file may stand as the last screenshot instead (the
// cache then keys its texture by the file's full path). At most one of the two is kept.
// The last screenshot can be written to a path, to the host's temporary folder or to the
// photo album folder.
//
// The host is reached through the hooks below, which the app shell installs (the toolkit
// cannot include app/): without them the folders are unknown and nothing is sent.
// Main thread only; captures must not nest.
#include <functional>
#include <string>
#include <vector>

#include "engine/math/geometry.h"

namespace engine {
class Image;
class Node;
class RenderTexture;
class Texture2D;
}  // namespace engine

namespace KQUtils {

// The texture-cache key of the captured image.
extern const char* const kLastScreenShotKey;  // "_K_KQ_SC"

// ---- host hooks (installed by the app shell) ----

// The host's temporary folder path, ending in "/" (host action 40); "" when unknown.
extern std::function<std::string()> s_getTemporaryFolderPath;
// An answered host action (callaction_retstr): the album folder (5), asset folder listings (28).
extern std::function<std::string(int action, const char* text)> s_callactionRetstr;
// A one-way host action (callaction_void): the media index (17, 34).
extern std::function<void(int action, const char* text)> s_callactionVoid;

// ---- capture ----

// Renders node alone into a new last screenshot: the rect in design units (a width of 0:
// the visible area), at one pixel per design unit, or at the frame's pixels with frameSize.
// The node's anchor, position and scales are restored. Null (and the store untouched) for a
// null node or a capture smaller than one pixel.
engine::Texture2D* captureScreen(engine::Node* node, const engine::Rect& rect, bool frameSize);
engine::Texture2D* captureScreen(engine::Node* node, bool frameSize);
// The render texture's pixels (first row at the top) as the new last screenshot.
engine::Texture2D* captureScreenFromRender(engine::RenderTexture* render);
// The picture file as the new last screenshot; null (and the store empty) when it does not load.
engine::Texture2D* captureScreenFromFile(const std::string& file);
// Empties the store and drops its texture from the cache.
void releaseLastScreenShot();
// The stored image, or null.
engine::Image* getLastScreenShotImage();
// The stored image's texture, or the stored file's (loaded if needed), or null.
engine::Texture2D* getLastScreenShotTexture();

// ---- saving ----

// Writes the last screenshot to path, PNG or JPEG by its extension; jpg drops alpha and
// unblend writes straight colours (the stored image itself stays premultiplied). A stored
// PNG file saved with jpg is re-encoded, any other stored file is copied as it is. False
// (and no file) when nothing is stored, the stored file cannot be read or the write fails.
bool saveLastScreenShot(const std::string& path, bool jpg, bool unblend);
// Writes "screenshot.jpg" or "screenshot.png" directly behind the temporary folder path;
// that path, or "" when nothing was written (also when the folder is unknown).
std::string saveLastScreenShot(bool jpg, bool unblend);
// Saves into the photo album folder as the album name (without "/") followed by the date
// source's local time "%Y%m%d%H%M%S" and ".jpg" or ".png", then tells the host (17 with
// the path, then 34). Nothing is sent when nothing was written or the folder is unknown.
void saveLastScreenShotToSystemAlbum(const char* albumName, bool jpg, bool unblend);

// ---- folders ----

// Appends folder + "/" + name for each file whose name ends with suffix. Folders of the
// app's private storage ("/data/data/...") are read directly (hidden entries and sub-folders
// skipped); others are asset folders listed by the host (action 28). order 1 sorts the whole
// list, 2 reverses it, anything else keeps it.
void getFolderFiles(const std::string& folder, std::vector<std::string>& list, const std::string& suffix, int order);

}  // namespace KQUtils
