#pragma once
// Text texture atlases: pages (one image each) and the named regions packed into them.
// Parsing touches no global state except the guarded default page loader, so atlases can
// be read on worker threads; only the page loader decides what a page texture is.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ref.h"

namespace engine {
namespace skel {

enum class AtlasFormat { Unknown, Alpha, Intensity, LuminanceAlpha, RGB565, RGBA4444, RGB888, RGBA8888 };
enum class AtlasFilter { Unknown, Nearest, Linear, MipMap, MipMapNearestNearest, MipMapLinearNearest,
                         MipMapNearestLinear, MipMapLinearLinear };
enum class AtlasWrap { ClampToEdge, Repeat };

struct AtlasPage {
    std::string name;   // as written in the atlas
    std::string path;   // the atlas's folder joined with the name
    AtlasFormat format = AtlasFormat::RGBA8888;
    std::string formatName = "RGBA8888";
    AtlasFilter minFilter = AtlasFilter::Nearest;
    AtlasFilter magFilter = AtlasFilter::Nearest;
    AtlasWrap uWrap = AtlasWrap::ClampToEdge;
    AtlasWrap vWrap = AtlasWrap::ClampToEdge;
    // From the "size" line, replaced by the loader with the texture's pixel size.
    int width = 0;
    int height = 0;
    // The page texture the loader made (the page holds a reference); null without one.
    RefPtr<Ref> texture;
    // Free slot for a loader that keeps something else per page.
    void* rendererObject = nullptr;
};

struct AtlasRegion {
    std::string name;
    AtlasPage* page = nullptr;
    // Pixel rectangle in the page; width and height are the unrotated size.
    int x = 0, y = 0, width = 0, height = 0;
    // Texture coordinates of the packed rectangle (v grows downwards, like the image rows).
    float u = 0, v = 0, u2 = 0, v2 = 0;
    // Whitespace stripped by the packer: offset of the packed pixels inside the original.
    float offsetX = 0, offsetY = 0;
    float originalWidth = 0, originalHeight = 0;
    int index = -1;
    // Stored turned by 90 degrees in the page.
    bool rotate = false;
};

// Page-texture hooks. load() gets the page with its path, sets page.texture (and, when it
// knows them, page.width/height) and answers whether the image could be loaded. unload()
// runs when the atlas is destroyed, before the page drops its texture reference.
struct AtlasTextureLoader {
    std::function<bool(AtlasPage& page, const std::string& path)> load;
    std::function<void(AtlasPage& page)> unload;
    explicit operator bool() const { return static_cast<bool>(load); }
};

class Atlas {
public:
    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    // Reads an atlas file; pages are looked up in the file's folder. An empty loader means
    // the process-wide default loader (which may be empty: pages then get no texture).
    // Null with a readable text in *error when the file cannot be read or has no pages.
    static std::unique_ptr<Atlas> createFromFile(const std::string& path, const AtlasTextureLoader& loader = {},
                                                 std::string* error = nullptr);
    // The same for text in memory; dir is the folder of the pages ("" for none).
    static std::unique_ptr<Atlas> createFromText(const char* text, size_t length, const std::string& dir,
                                                 const AtlasTextureLoader& loader = {},
                                                 std::string* error = nullptr);

    // Installed by the toolkit at start-up; guarded, so worker threads may read it.
    static void setDefaultTextureLoader(const AtlasTextureLoader& loader);
    static AtlasTextureLoader getDefaultTextureLoader();

    // The first region of that name, or null.
    AtlasRegion* findRegion(const std::string& name) const;
    const std::vector<std::unique_ptr<AtlasPage>>& getPages() const { return _pages; }
    const std::vector<std::unique_ptr<AtlasRegion>>& getRegions() const { return _regions; }

private:
    Atlas() = default;
    bool parse(const char* text, size_t length, const std::string& dir, std::string* error);
    void loadPages();

    std::vector<std::unique_ptr<AtlasPage>> _pages;
    std::vector<std::unique_ptr<AtlasRegion>> _regions;
    AtlasTextureLoader _loader;
};

}  // namespace skel
}  // namespace engine
