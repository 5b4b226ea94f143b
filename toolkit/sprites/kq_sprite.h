#pragma once
// KQSprite: the framework sprite, the engine's sprite joined with the touch mix-in. It
// knows the name of its image (a file, or a sprite-frame name in frame mode) and can drop
// it for the placeholder "base/none.png" and load it again later, synchronously or
// through the texture cache's asynchronous load; it swaps to pressed or disabled variants
// of its image by file-name suffix, and draws a protected node between itself and its
// children. Main thread only.
#include <cstdint>
#include <string>

#include "engine/nodes/sprite.h"
#include "toolkit/layers/kq_protected_node.h"
#include "toolkit/touch/kq_base.h"

class KQSprite : public engine::Sprite, public KQBase {
public:
    // The image shown while the real one is not loaded.
    static constexpr const char* kPlaceholderFile = "base/none.png";

    KQSprite();
    ~KQSprite() override;

    // ---- factories: auto-released, or null when initialisation fails ----
    static KQSprite* create();
    static KQSprite* create(const std::string& file, bool premultiplied);
    static KQSprite* spriteWithFile(const std::string& file);
    // Shows the placeholder and loads file only at loadSpriteTexture.
    static KQSprite* spriteWithoutLoad(const std::string& file = std::string());
    static KQSprite* createWithSpriteFrame(engine::SpriteFrame* frame);
    static KQSprite* createWithSpriteFrameName(const std::string& name);
    // An empty sprite in frame mode, for a frame-named image loaded later.
    static KQSprite* createWithSpriteFrame();
    static KQSprite* createWithTexture(engine::Texture2D* texture, const std::string& fileName = std::string());

    const std::string& getSpriteFileName() const { return _spriteFileName; }
    void setSpriteFileName(const std::string& file) { _spriteFileName = file; }
    // The real image is shown or requested.
    bool isSpriteLoaded() const { return _spriteLoaded; }
    bool isFrameMode() const { return _frameMode; }
    void setFrameMode(bool on) { _frameMode = on; }

    engine::Node* getProtectedNode() { return _protectedNode.get(this); }
    bool hasProtectedNode() const { return _protectedNode.has(); }

    // ---- slots added by the framework sprite, in this order ----
    // A texture arrived for the current request (null is ignored); dropReference lets go
    // of the reference an asynchronous load holds.
    virtual void asyncLoadCallback(engine::Texture2D* texture, bool dropReference);
    // The asynchronous load failed; lets go of its reference.
    virtual void asyncLoadFailCallback();
    // Shows the placeholder; not loaded.
    virtual void loadLazySpriteTexture();
    virtual bool initWithFile(const std::string& file, bool premultiplied);
    virtual bool initWithFile(const std::string& file, const engine::Rect& rect, bool premultiplied);
    bool initWithSpriteFrameName(const std::string& name) override;
    void loadSpriteTexture(bool async) override;
    // Makes file the image and loads it; a synchronous load of a file that does not load
    // leaves the name and state of the image shown.
    virtual void loadSpriteTexture(const std::string& file, bool async, bool premultiplied);
    void loadSpriteTextureAddSuffix(const std::string& suffix, const std::string& fileName, bool async) override;
    void loadSpriteTextureRemoveSuffix(const std::string& suffix, bool async) override;
    void unloadSpriteTexture() override;
    engine::Size getContentScaleSize() override;
    engine::Rect getContentRectInWorld() override;
    engine::Rect getContentRectInNode() override;
    void setEnabled(bool enabled, bool recursive) override;
    KQBase* clone(bool withTouch, bool withPlainNodes) override;

    // ---- engine initialisation ----
    bool initWithFile(const std::string& file) override { return initWithFile(file, true); }
    bool initWithFile(const std::string& file, const engine::Rect& rect) override {
        return initWithFile(file, rect, true);
    }
    // Frame mode on.
    bool initWithSpriteFrame(engine::SpriteFrame* frame) override;

    // ---- engine steps ----
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;
    void visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) override;
    void update(float dt) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const engine::Color3B& parentColor) override;
    void setCascadeOpacityEnabled(bool enabled) override;
    void setCascadeColorEnabled(bool enabled) override;
    // The engine's camera mask is not virtual: this hides it so the protected node follows.
    void setCameraMask(unsigned short mask, bool applyChildren = true);

protected:
    // What re-initialising a sprite resets and a swap of its image keeps.
    struct Look {
        engine::Vec2 anchor;
        engine::Color3B color;
        uint8_t opacity = 255;
        bool flippedX = false;
        bool flippedY = false;
    };
    Look noteLook() const;
    void restoreLook(const Look& look);
    // Re-initialises from the whole texture, keeping the look.
    void showTexture(engine::Texture2D* texture);
    // Shows the placeholder image, or nothing when it cannot be read.
    void showPlaceholder();

    KQProtectedNode _protectedNode;
    std::string _spriteFileName;
    bool _spriteLoaded = true;
    bool _frameMode = false;
    // Whether loads of the file premultiply alpha (false keeps it straight).
    bool _premultiplied = true;

private:
    // Numbers load requests and unloads: an answer to an older request is stale.
    uint64_t _loadRequest = 0;
};
