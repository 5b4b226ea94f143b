#pragma once
// KQSpriteImageView: a framework sprite that shows its image through a nine-slice sprite
// kept in its protected node, stretched over the view's content size either by cap insets
// (nine-slice on) or as a whole (off). With keep content size on, the first size the view
// gets stays across image swaps. Its loads are always synchronous. Base of KQButton.
#include <string>

#include "engine/nodes/scale9_sprite.h"
#include "toolkit/sprites/kq_sprite.h"

class KQSpriteImageView : public KQSprite {
public:
    KQSpriteImageView();
    // Auto-released, or null when initialisation fails.
    static KQSpriteImageView* create();
    static KQSpriteImageView* create(const std::string& file, bool premultiplied);

    bool init() override;
    bool initWithFile(const std::string& file, bool premultiplied) override;
    bool initWithFile(const std::string& file, const engine::Rect& rect, bool premultiplied) override;
    using KQSprite::initWithFile;

    // ---- slots added by the image view ----
    // The image is in the nine-slice sprite: loaded, named file, sized.
    virtual void loadTextureAfter(const std::string& file);
    void setGrayEnabled(bool on, bool recursive) override;

    // Synchronous whatever async says; a file that does not load leaves the image shown.
    void loadSpriteTexture(bool async) override;
    using KQSprite::loadSpriteTexture;
    // Loads never go through the texture cache's asynchronous path here.
    void asyncLoadCallback(engine::Texture2D* texture, bool dropReference) override;
    void loadLazySpriteTexture() override;

    // Records the size as the kept size unless keep content size holds one already.
    void setContentSize(const engine::Size& size) override;
    void keepContentSize(bool keep) { _keepContentSize = keep; }
    bool isKeepContentSize() const { return _keepContentSize; }
    const engine::Size& getKeptContentSize() const { return _keptContentSize; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const engine::Rect& insets);
    const engine::Rect& getCapInsets() const { return _capInsets; }
    void setBlendFunc(const engine::BlendFunc& blend) override;
    engine::Scale9Sprite* getScale9Sprite() const { return _scale9Sprite; }

    KQBase* clone(bool withTouch, bool withPlainNodes) override;
    // The view's own sprite texture is not drawn; the nine-slice sprite shows the image.
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;

protected:
    // Copies this view's image and settings into copy (a fresh view or subclass).
    void cloneInto(KQSpriteImageView* copy, bool withTouch, bool withPlainNodes);

private:
    bool hasKeptSize() const { return _keptContentSize.width != 0 || _keptContentSize.height != 0; }
    // A new nine-slice sprite set up with this view's flag and insets; not yet shown.
    engine::Scale9Sprite* makeScale9Sprite() const;
    // The new nine-slice sprite replaces the old one in the protected node.
    void showScale9Sprite(engine::Scale9Sprite* sprite);
    // Loads the image into sprite; false when it does not load.
    bool loadIntoScale9(engine::Scale9Sprite* sprite, const std::string& file, const engine::Rect& rect,
                        bool premultiplied) const;
    // Sizes the nine-slice sprite to the view.
    void refreshScale9();

    engine::Scale9Sprite* _scale9Sprite = nullptr;  // held by the protected node
    bool _scale9Enabled = false;
    engine::Rect _capInsets;
    bool _keepContentSize = false;
    engine::Size _keptContentSize;
};
