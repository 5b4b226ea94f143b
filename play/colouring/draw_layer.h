#pragma once
// DrawLayer: the colouring layer over one named picture of a layout. It hides the laid-out
// picture, keeps a copy of it, lets a hue pen paint into a hidden canvas, and every frame
// composes the paint, masked by the picture's alpha, into the render texture the child
// sees: paint shows only inside the picture's shape and unpainted places stay clear. It
// counts the picture's pixels and the painted ones (on request), takes the touches of a
// finger follower, and can stamp a sprite (a flower) into the paint. A star mode and a
// decoration mode are kept for scenes that want them. Main thread only.
#include <string>

#include "engine/base/ref.h"
#include "engine/math/geometry.h"
#include "engine/render/types.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/touch/kq_touch_event.h"

namespace engine {
class EventListenerTouchOneByOne;
class Node;
class RenderTexture;
class Touch;
}  // namespace engine

class KQCanvas;
class KQSprite;

class DrawLayer : public KQLayer {
public:
    // Paint is kept where the picture (already drawn below it) has alpha.
    static const engine::BlendFunc kMaskBlend;
    static constexpr const char* kPenFile = "pen/001.png";
    static constexpr int kZOrder = 100;
    static constexpr int kStarZOrder = 105;

    DrawLayer();
    ~DrawLayer() override;
    // Null (with a log line) when layoutNode has no framework sprite child of that name,
    // the picture is empty, or its image does not load.
    static DrawLayer* create(engine::Node* layoutNode, const std::string& pictureName);

    // Replaces the cover with a hidden sprite of file masked by the picture; a file that
    // does not load leaves no cover.
    void initCoverLayer(const std::string& file);

    // ---- touches forwarded from a finger follower (node): it is where the stroke goes ----
    bool doDrawTouchAble(engine::Node* node, KQTouchEvent* event, const engine::Vec2& point, bool star);
    void doDrawTouchMoved(engine::Node* node, KQTouchEvent* event, bool star);
    void doDrawTouchEnded(engine::Node* node, KQTouchEvent* event, bool star);
    // The star eraser; nothing while star mode is off.
    void doToolTouchAbleEarseStar();
    void doToolMovingEarseStar();
    void doToolMoveEndEarseStar();

    // Stamps the sprite into the paint where it stands on screen, turned against the
    // layer's rotation; nothing in star mode.
    void doDrawFlowerToDrawLayer(KQSprite* sprite);

    // Pixels of the picture with any non-zero byte (measured at set-up).
    int getPicSumAlphaCount() const { return _picSumAlphaCount; }
    // Pixels of the composite with any non-zero byte, read back now.
    int getHasDonePicAlphaCount();

    // ---- drawing helpers ----
    // Draws the node once, shown for the draw and hidden after.
    void visitNode(engine::Node* node);
    // Saves a framework node's visibility and position, shows it at point and draws it.
    void visitNode(engine::Node* node, const engine::Vec2& point);
    // The same, at its position minus the rectangle's origin.
    void visitNode(engine::Node* node, const engine::Rect& rect);
    // Draws the sprite into the texture (no clear) at once, then restores its visibility
    // and position.
    void qdrender(engine::RenderTexture* target, KQSprite* sprite, const engine::Rect& rect);
    // The sprite's pixels with any non-zero byte, drawn alone at its bounding-box size.
    int getNotAlphaPixelCount(KQSprite* sprite);

    // ---- the modes no scene switches on yet ----
    void turnToDeco();
    void intoPaintState();
    int getStarMode() const { return _starMode; }

    // ---- parts ----
    KQSprite* getPictureCopy() const { return _picCopy; }
    engine::RenderTexture* getComposite() const { return _composite; }
    KQSprite* getCover() const { return _cover; }
    engine::RenderTexture* getStarTexture() const { return _starTexture; }
    engine::RenderTexture* getStarScratchTexture() const { return _starScratch; }
    const engine::Rect& getPictureRect() const { return _picRect; }
    const std::string& getPictureName() const { return _picName; }
    // The composite of this frame, drawn now (the per-frame step).
    void composeFrame();

    // ---- slots added after the framework layer's ----
    virtual KQLayer* getSpriteBG() const { return _spriteBG.get(); }
    virtual void setSpriteBG(KQLayer* layer) { _spriteBG = layer; }
    virtual KQCanvas* getCanvas() const { return _canvas; }
    virtual void setCanvas(KQCanvas* canvas);
    virtual engine::Node* getJson() const { return _json.get(); }
    virtual void setJson(engine::Node* node) { _json = node; }
    virtual bool getIsDoneDrawed() const { return _isDoneDrawed; }
    virtual void setIsDoneDrawed(bool done) { _isDoneDrawed = done; }
    virtual bool init(engine::Node* layoutNode, const std::string& pictureName);

    // ---- engine steps ----
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    // The layer usually lies inside its layout node: let go of it when the tree is torn down.
    void cleanup() override;
    void update(float dt) override;

private:
    using KQLayer::init;
    engine::Vec2 centre() const;
    // The follower's place, in world space, becomes the touch's current location.
    engine::Touch* moveTouchToNode(engine::Node* node, KQTouchEvent* event);
    engine::RenderTexture* makeTarget(int z, bool visible);
    // The picture, the canvas and optionally the cover or the star texture, into target.
    void redraw(engine::RenderTexture* target, bool withPicture, engine::Node* second, engine::Node* third);
    void starStart();
    void starMove();
    void starEnd();
    void restorePlaced(engine::Node* node);
    // The world point lies inside the layer's world bounding box.
    void onDecoTouchEnded();

    int _starMode = 0;
    engine::RefPtr<KQLayer> _spriteBG;
    engine::Rect _picRect;
    std::string _picName;
    engine::RenderTexture* _composite = nullptr;  // child
    KQSprite* _picCopy = nullptr;                 // child
    KQSprite* _cover = nullptr;                   // child or null
    engine::RenderTexture* _starTexture = nullptr;
    engine::RenderTexture* _starScratch = nullptr;
    int _picSumAlphaCount = 0;
    KQCanvas* _canvas = nullptr;  // child
    engine::RefPtr<engine::Node> _json;
    bool _isDoneDrawed = false;
    int _width = 0;
    int _height = 0;
    engine::RefPtr<engine::EventListenerTouchOneByOne> _decoListener;
};
