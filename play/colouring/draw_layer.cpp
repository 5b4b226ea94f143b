/*
 * Lets touches paint over a copy of a laid-out picture and shows the paint just inside the
 * picture's shape. Set-up builds the copy, a visible composite texture and a hidden canvas with a
 * pen, all centred in the layer. Forwarded touches are moved to the follower's place and passed to
 * the canvas; while _starMode is 0, each update draws the copy and then the canvas into the
 * composite. Off-screen drawing has a fixed order: begin a target, visit the nodes, finish the
 * target, then put the nodes back. Star mode stops the per-frame composing and collects strokes
 * through a scratch texture into a star texture.
 */
#include "play/colouring/draw_layer.h"

#include <cmath>
#include <cstddef>

#include "app/common/common.h"
#include "app/sound/sound_template.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/event/event_dispatcher.h"
#include "engine/event/event_listener.h"
#include "engine/event/touch.h"
#include "engine/image/image.h"
#include "engine/nodes/render_texture.h"
#include "engine/render/renderer.h"
#include "play/colouring/kq_pen_hue.h"
#include "play/utils/game_utils.h"
#include "toolkit/canvas/kq_canvas.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/touch/kq_action.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"

using engine::Node;
using engine::Rect;
using engine::Renderer;
using engine::RenderTexture;
using engine::Vec2;

// The result is source times destination alpha, and the old content is dropped. Opaque paint over
// picture alpha 0.5 gives 0.5, over alpha 0 gives nothing, and where the canvas is clear the
// picture itself disappears. This is why the picture has to be drawn first.
const engine::BlendFunc DrawLayer::kMaskBlend = {GL_DST_ALPHA, GL_ZERO};

namespace {

const engine::BlendFunc kEraseMaskBlend = {GL_ZERO, GL_SRC_ALPHA};
constexpr float kDecoMoveUp = 87;
constexpr float kDecoScale = 0.78f;
constexpr float kDecoSeconds = 0.5f;
constexpr float kPulseSeconds = 0.15f;
constexpr const char* kDecoSound = "P004:022";

// Draws the node with the renderer's current matrix instead of its parent's, so its position
// counts in the target's own space. The dirty flag forces the transform to be worked out again
// after a temporary move.
void visitAsRoot(Node* node) {
    Renderer* renderer = Renderer::getInstance();
    node->visit(renderer, renderer->getMatrix(engine::MatrixStack::ModelView), Node::FLAGS_TRANSFORM_DIRTY);
}

// Framework layers, sprites and canvases remember where they stood.
KQBase* placedBase(Node* node) {
    // Null for other nodes, such as render textures; callers then skip saving and restoring.
    const int type = KQBase::nodeKQInstanceType(node);
    return type == KQ_INSTANCE_SPRITE || type == KQ_INSTANCE_LAYER ? KQBase::convertToKQBase(node) : nullptr;
}

// Pixels with any of their four bytes non-zero; 0 without an image.
int countNonZeroPixels(engine::Image* image) {
    if (!image || !image->getData()) return 0;
    const size_t pixels = static_cast<size_t>(image->getWidth()) * static_cast<size_t>(image->getHeight());
    // The loop steps four bytes per pixel, so a shorter buffer counts as 0 instead of being read
    // past its end: 100 by 50 pixels need 20000 bytes.
    if (image->getDataLen() < pixels * 4) return 0;
    const uint8_t* p = image->getData();
    int count = 0;
    for (size_t i = 0; i < pixels; ++i, p += 4)
        if (p[0] | p[1] | p[2] | p[3]) ++count;
    return count;
}

int readBackCount(RenderTexture* target) {
    if (!target) return 0;
    engine::Image* image = target->newImage(false);
    const int count = countNonZeroPixels(image);
    // newImage hands over a reference, which has to be given back once the pixels are counted.
    if (image) image->release();
    return count;
}

// Ending the target leaves the draw commands queued. Rendering at once carries them out, so that
// callers can move the nodes back, change a blend or read pixels straight afterwards.
void finishTarget(RenderTexture* target) {
    target->end();
    Renderer::getInstance()->render();
}

}  // namespace

DrawLayer::DrawLayer() = default;

DrawLayer::~DrawLayer() {
    // The listener's functions hold a bare pointer to this layer, so it must not stay registered
    // after the layer is gone.
    if (_decoListener && _eventDispatcher) _eventDispatcher->removeEventListener(_decoListener.get());
}

DrawLayer* DrawLayer::create(Node* layoutNode, const std::string& pictureName) {
    auto* layer = new DrawLayer();
    if (!layer->init(layoutNode, pictureName)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

Vec2 DrawLayer::centre() const { return Vec2(static_cast<float>(_width) / 2, static_cast<float>(_height) / 2); }

void DrawLayer::cleanup() {
    // The layout node may own this layer through the tree while _json holds the layout node;
    // dropping the reference breaks that circle.
    _json = nullptr;
    KQLayer::cleanup();
}

// Makes a texture of the layer's size, centred in it. The layer owns it as a child, so the
// pointers kept to it are plain ones. Null when the texture cannot be created.
RenderTexture* DrawLayer::makeTarget(int z, bool visible) {
    RenderTexture* target = RenderTexture::create(_width, _height, engine::Texture2D::PixelFormat::RGBA8888);
    if (!target) return nullptr;
    target->setIgnoreAnchorPointForPosition(false);
    target->setAnchorPoint(Vec2(0.5f, 0.5f));
    target->setPosition(centre());
    target->getTexture()->setAntiAliasTexParameters();
    target->setVisible(visible);
    addChild(target, z);
    return target;
}

bool DrawLayer::init(Node* layoutNode, const std::string& pictureName) {
    if (!KQLayer::init()) return false;
    _picName = pictureName;
    _json = layoutNode;

    Node* laid = layoutNode ? layoutNode->getChildByName(pictureName) : nullptr;
    auto* picture = dynamic_cast<KQSprite*>(laid);
    if (!picture) {
        KQUtils::logDebug(__func__, "no picture named " + pictureName);
        return false;
    }
    // The original gives way to the composite, which shows the same area with the paint in it.
    picture->setVisible(false);
    KQSprite* copy = KQSprite::create(picture->getSpriteFileName(), true);
    if (!copy) {
        KQUtils::logDebug(__func__, "the picture's image does not load: " + picture->getSpriteFileName());
        return false;
    }
    const engine::Size laidSize = picture->getBoundingBox().size;
    copy->setScaleX(picture->getScaleX());
    copy->setScaleY(picture->getScaleY());
    copy->setAnchorPoint(Vec2(0.5f, 0.5f));
    copy->setIgnoreAnchorPointForPosition(false);
    copy->setPosition(laidSize.width / 2, laidSize.height / 2);
    // The bounding box includes the scale: an image 400 wide at 0.75 gives 300. Textures need
    // whole pixels, so the size is rounded, 300.6 to 301.
    const engine::Size size = copy->getBoundingBox().size;
    _width = static_cast<int>(std::lround(size.width));
    _height = static_cast<int>(std::lround(size.height));
    if (_width <= 0 || _height <= 0) {
        KQUtils::logDebug(__func__, "the picture is empty: " + pictureName);
        return false;
    }
    _picRect = Rect(0, 0, size.width, size.height);
    _picCopy = copy;
    addChild(copy, kZOrder);

    _composite = makeTarget(kZOrder, true);
    if (!_composite) return false;

    setContentSize(engine::Size(static_cast<float>(_width), static_cast<float>(_height)));
    noClickMoveEffect();
    setAnchorPoint(Vec2::ZERO);

    // Measured once, because reading pixels back is slow. The texture used has the same rounded
    // size as the composite, so this count and getHasDonePicAlphaCount can be compared.
    _picSumAlphaCount = getNotAlphaPixelCount(copy);

    KQCanvas* canvas = KQCanvas::create(static_cast<float>(_width), static_cast<float>(_height));
    if (!canvas) return false;
    canvas->setTouchSwallowsTouches(false);
    canvas->setIgnoreAnchorPointForPosition(false);
    canvas->setAnchorPoint(Vec2(0.5f, 0.5f));
    canvas->setPosition(centre());
    if (engine::Sprite* paint = canvas->getCanvasSprite()) {
        paint->setBlendFunc(kMaskBlend);
        if (paint->getTexture()) paint->getTexture()->setAntiAliasTexParameters();
    }
    // Hidden in the scene: composeFrame shows the canvas just for its own draw. The canvas's own
    // touch drawing is switched off below, and strokes arrive through the doDrawTouch methods.
    canvas->setVisible(false);
    canvas->setTouchDrawEnabled(false, false, false, false);
    canvas->setTouchDrawOutside(false);
    addChild(canvas, kZOrder);
    // Saved after the canvas is in place, as doDrawFlowerToDrawLayer restores its position without
    // saving one first.
    canvas->saveCurrentProperties();
    KQPenHue* pen = KQPenHue::create(kPenFile);
    // A missing pen image is logged but does not fail the set-up.
    if (!pen) KQUtils::logDebug(__func__, std::string("no pen image ") + kPenFile);
    canvas->setPen(pen);
    _canvas = canvas;
    return true;
}

void DrawLayer::setCanvas(KQCanvas* canvas) {
    // Without this check, setting the same canvas again would remove it from the layer and then go
    // on using it.
    if (canvas == _canvas) return;
    if (_canvas) removeChild(_canvas, true);
    // The new canvas is taken as it comes: mask blend, size, pen and touch settings are the
    // caller's to prepare, as init does for its own.
    _canvas = canvas;
    if (_canvas && !_canvas->getParent()) addChild(_canvas, kZOrder);
}

// ---- the frame ----

void DrawLayer::onEnterTransitionDidFinish() {
    KQLayer::onEnterTransitionDidFinish();
    scheduleUpdate();
}

void DrawLayer::onExit() {
    unscheduleUpdate();
    KQLayer::onExit();
}

void DrawLayer::update(float dt) {
    KQLayer::update(dt);
    // Star mode clears the canvas for each stroke. Composing from it then would wipe the finished
    // paint, so the composite keeps its last content.
    if (_starMode == 0) composeFrame();
}

void DrawLayer::composeFrame() {
    if (!_composite || !_picCopy || !_canvas) return;
    _composite->beginWithClear(0, 0, 0, 0);
    // The picture goes first to lay down the alpha that the canvas's blend reads. In the other
    // order the paint would meet a cleared target and vanish.
    visitNode(_picCopy, centre());
    visitNode(_canvas, centre());
    finishTarget(_composite);
    restorePlaced(_picCopy);
    restorePlaced(_canvas);
}

// Ends what visitNode with a point began. The node is hidden whatever it was before, which keeps
// the parts out of the normal scene pass. Render textures have no saved position, but they already
// stand at the centre.
void DrawLayer::restorePlaced(Node* node) {
    if (KQBase* base = placedBase(node)) base->restoreSavedPosition(0);
    node->setVisible(false);
}

// ---- drawing helpers ----

void DrawLayer::visitNode(Node* node) {
    if (!node) return;
    node->setVisible(true);
    visitAsRoot(node);
    node->setVisible(false);
}

// Leaves the node moved and visible. The caller has to restore it, and after finishTarget, not
// before.
void DrawLayer::visitNode(Node* node, const Vec2& point) {
    if (!node) return;
    if (KQBase* base = placedBase(node)) {
        base->saveCurrentVisible();
        base->saveCurrentPosition();
    }
    node->setVisible(true);
    node->setPosition(point);
    visitAsRoot(node);
}

void DrawLayer::visitNode(Node* node, const Rect& rect) {
    if (!node) return;
    // Moves the rectangle's corner to the texture's corner: a node at (130, 90) with a rectangle
    // from (100, 60) is drawn at (30, 30).
    visitNode(node, node->getPosition() - rect.origin);
}

void DrawLayer::qdrender(RenderTexture* target, KQSprite* sprite, const Rect& rect) {
    if (!target || !sprite) return;
    target->begin();
    visitNode(sprite, rect);
    finishTarget(target);
    sprite->restoreSavedVisible();
    sprite->restoreSavedPosition(0);
}

// Works on a temporary texture the size of the sprite's bounding box. A null sprite, an empty box
// or a failed texture counts as 0.
int DrawLayer::getNotAlphaPixelCount(KQSprite* sprite) {
    if (!sprite) return 0;
    const Rect box = sprite->getBoundingBox();
    const int w = static_cast<int>(std::lround(box.size.width));
    const int h = static_cast<int>(std::lround(box.size.height));
    if (w <= 0 || h <= 0) return 0;
    engine::RefPtr<RenderTexture> target(RenderTexture::create(w, h, engine::Texture2D::PixelFormat::RGBA8888));
    if (!target) return 0;
    qdrender(target.get(), sprite, box);
    return readBackCount(target.get());
}

// Counts what the last composeFrame drew; paint added to the canvas since then is not in it yet.
int DrawLayer::getHasDonePicAlphaCount() { return readBackCount(_composite); }

// ---- cover ----

void DrawLayer::initCoverLayer(const std::string& file) {
    if (_cover) {
        removeChild(_cover, true);
        _cover = nullptr;
    }
    KQSprite* cover = KQSprite::create(file, true);
    if (!cover) {
        KQUtils::logDebug(__func__, "no cover image " + file);
        return;
    }
    cover->setPosition(centre());
    cover->setVisible(false);
    // In starMove the cover is drawn after the picture and the canvas, so this blend limits it to
    // what they left visible.
    cover->setBlendFunc(kMaskBlend);
    addChild(cover, kZOrder);
    _cover = cover;
}

// ---- touches ----

engine::Touch* DrawLayer::moveTouchToNode(Node* node, KQTouchEvent* event) {
    // Changes the event's own touch, so whoever reads that touch later also sees the follower's
    // place. The position is relative to the parent and is converted; without a parent it is taken
    // as it is.
    if (!node || !event || !event->touch || !_canvas) return nullptr;
    Node* parent = node->getParent();
    const Vec2 world = parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
    // The engine's touches hold design points, y up: the world point is the screen point.
    event->touch->setTouchInfo(event->touch->getID(), world);
    return event->touch;
}

bool DrawLayer::doDrawTouchAble(Node* node, KQTouchEvent* event, const Vec2&, bool star) {
    if (!node || !event || !event->touch || !_canvas) return false;
    // Has to come before the canvas gets the touch: starStart clears the canvas and would wipe the
    // stroke's first mark.
    if (star) starStart();
    engine::Touch* touch = moveTouchToNode(node, event);
    _canvas->doTouchBegan(touch);
    return true;
}

void DrawLayer::doDrawTouchMoved(Node* node, KQTouchEvent* event, bool star) {
    engine::Touch* touch = moveTouchToNode(node, event);
    if (!touch) return;
    // The canvas takes the new piece first, since starMove redraws the scratch from the canvas.
    _canvas->doTouchMoved(touch);
    if (star) starMove();
}

void DrawLayer::doDrawTouchEnded(Node* node, KQTouchEvent* event, bool star) {
    engine::Touch* touch = moveTouchToNode(node, event);
    if (!touch) return;
    _canvas->doTouchEnded(touch);
    if (star) starEnd();
}

// ---- flower stamp ----

void DrawLayer::doDrawFlowerToDrawLayer(KQSprite* sprite) {
    if (!sprite || !_canvas || _starMode != 0) return;
    Node* parent = sprite->getParent();
    const Vec2 world = parent ? parent->convertToWorldSpace(sprite->getPosition()) : sprite->getPosition();
    const Vec2 local = convertToNodeSpace(world);
    const Vec2 noted = sprite->getPosition();
    // The layer's own turn is added when the paint is shown, so it is taken off here: a sprite at
    // 30 degrees in a layer at 10 is stamped at 20 and appears at 30.
    sprite->setRotation(sprite->getRotation() - getRotation());
    sprite->setVisible(true);
    _canvas->drawSprite(sprite, local);
    _canvas->restoreSavedPosition(0);
    _canvas->setVisible(false);
    sprite->setPosition(noted);
    sprite->setVisible(false);
    // Goes back to the rotation saved in the sprite, which this method does not save itself.
    sprite->restoreSavedRotation(0);
}

// ---- star mode ----

void DrawLayer::intoPaintState() {
    if (!_canvas) return;
    _canvas->clear(0, 0, 0, 0);
    // The other methods just test for zero or not. The two textures are made on the first call and
    // kept, so entering again leaves earlier stars in place.
    _starMode = 2;
    if (!_starTexture) _starTexture = makeTarget(kStarZOrder, true);
    if (!_starScratch) _starScratch = makeTarget(kStarZOrder, false);
    initCoverLayer(kPenFile);
}

void DrawLayer::redraw(RenderTexture* target, bool withPicture, Node* second, Node* third) {
    target->beginWithClear(0, 0, 0, 0);
    Node* parts[] = {withPicture ? _picCopy : nullptr, second, third};
    // Null parts are skipped, and the order of the rest matters because each one's blend works on
    // what is already there. The parts are put back in a second loop, after the target has been
    // rendered.
    for (Node* part : parts)
        if (part) visitNode(part, centre());
    finishTarget(target);
    for (Node* part : parts)
        if (part) restorePlaced(part);
}

void DrawLayer::starStart() {
    if (_starMode == 0 || !_starScratch) return;
    // Canvas and scratch hold just the current stroke; earlier strokes are already in the star
    // texture.
    _canvas->clear(0, 0, 0, 0);
    _starScratch->clear(0, 0, 0, 0);
    _starScratch->setVisible(true);
}

void DrawLayer::starMove() {
    if (_starMode == 0 || !_starScratch) return;
    // After the canvas pass, alpha is left where stroke and picture overlap. The cover, masked by
    // that, gives the stroke its own image there.
    redraw(_starScratch, true, _canvas, _cover);
}

void DrawLayer::starEnd() {
    if (_starMode == 0 || !_starScratch || !_starTexture) return;
    // Begun without a clear, so the stroke is added to the earlier stars. The visit also hides the
    // scratch, and the star texture shows the stroke from then on.
    _starTexture->begin();
    visitNode(_starScratch);
    finishTarget(_starTexture);
    _starTexture->setVisible(true);
}

void DrawLayer::doToolTouchAbleEarseStar() {
    if (_starMode == 0 || !_canvas || !_starScratch) return;
    if (KQPen* pen = _canvas->getPen()) pen->setPenEraserMode(true);
    // Fills the canvas with the picture, so that its alpha keeps the stars under the erase blend.
    // The pen, now in eraser mode, takes alpha away where it passes, and the stars go there.
    _canvas->clear(0, 0, 0, 0);
    if (engine::Sprite* paint = _canvas->getCanvasSprite()) paint->setBlendFunc(kEraseMaskBlend);
    _canvas->beginRenderVisit();
    visitNode(_picCopy, centre());
    _canvas->endRenderVisit(true);
    restorePlaced(_picCopy);
}

void DrawLayer::doToolMovingEarseStar() {
    if (_starMode == 0 || !_canvas || !_starScratch || !_starTexture) return;
    _starTexture->setVisible(true);
    // The star texture goes in first and is then thinned by the canvas's alpha. It is only read
    // here; the erased result replaces it in doToolMoveEndEarseStar.
    redraw(_starScratch, false, _starTexture, _canvas);
    // redraw hides the parts it used, the star texture among them.
    _starTexture->setVisible(true);
    _starScratch->setVisible(true);
}

void DrawLayer::doToolMoveEndEarseStar() {
    if (_starMode == 0 || !_canvas || !_starScratch || !_starTexture) return;
    // Blend and pen mode go back to painting, or the next star stroke would erase.
    if (engine::Sprite* paint = _canvas->getCanvasSprite()) paint->setBlendFunc(kMaskBlend);
    if (KQPen* pen = _canvas->getPen()) pen->setPenEraserMode(false);
    // The scratch holds the whole erased picture: it replaces the stars, not adds to them.
    _starTexture->beginWithClear(0, 0, 0, 0);
    visitNode(_starScratch);
    finishTarget(_starTexture);
    _starTexture->setVisible(true);
}

// ---- decoration mode ----

void DrawLayer::turnToDeco() {
    // Move and scaling run together for half a second, with the layer disabled until they end. The
    // movement runs on each call, while the listener below is made once.
    runAction(engine::Sequence::create(
        KQActionSetEnabled::create(false, true),
        engine::Spawn::create(engine::MoveBy::create(kDecoSeconds, Vec2(0, kDecoMoveUp)),
                              engine::ScaleTo::create(kDecoSeconds, kDecoScale), nullptr),
        KQActionSetEnabled::create(true, true), nullptr));
    if (_decoListener) return;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        return touch && GameUtils::isOneCollideWithOne(touch->getLocation(), this, false, 0, 0);
    };
    listener->onTouchEnded = [this](engine::Touch*, engine::Event*) { onDecoTouchEnded(); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    _decoListener = listener;
}

void DrawLayer::onDecoTouchEnded() {
    if (!KQUtils::canClick("click", 1000)) return;
    if (hasSoundKey(kDecoSound)) Common::sound.play(kDecoSound);
    // Off until the three pulses end, 3 times 0.3 or 0.9 seconds. A touch during a pulse would
    // read an enlarged scale below as the resting one.
    _decoListener->setEnabled(false);
    const float sx = getScaleX();
    const float sy = getScaleY();
    engine::Vector<engine::FiniteTimeAction> steps;
    for (int i = 0; i < 3; ++i) {
        // Each pulse aims at values taken from the resting scale, so nothing drifts: 0.78 goes to
        // 0.858 and back to 0.78.
        steps.pushBack(engine::ScaleTo::create(kPulseSeconds, sx * 1.1f, sy * 1.1f));
        steps.pushBack(engine::ScaleTo::create(kPulseSeconds, sx, sy));
    }
    // The closing step holds its own reference to the listener and does not need the layer's
    // member.
    engine::RefPtr<engine::EventListenerTouchOneByOne> listener = _decoListener;
    steps.pushBack(engine::CallFunc::create([listener] { listener->setEnabled(true); }));
    runAction(engine::Sequence::create(steps));
}
