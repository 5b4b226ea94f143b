// GameUtils: captures of a node and tests on the alpha of picture pixels.
#include <cmath>

#include "engine/image/image.h"
#include "engine/nodes/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/scene/node.h"
#include "play/utils/game_utils.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils_pixels.h"

using engine::Image;
using engine::Node;
using engine::Vec2;

namespace {

constexpr int kMaxCaptureSide = 8192;
constexpr int kOpaqueThreshold = 50;
constexpr int kBlankAlpha = 30;

// Images hold RGBA8888; one without a whole buffer of that (an empty one, say) is not read.
bool readable(Image* image) { return KQUtils::rgbaPixels(image) != nullptr; }

uint8_t alphaAt(const Image* image, int x, int row) {
    const size_t index = (static_cast<size_t>(row) * static_cast<size_t>(image->getWidth()) + static_cast<size_t>(x)) * 4;
    return image->getData()[index + 3];
}

}  // namespace

Image* GameUtils::createImageFromNode(Node* node, const Vec2& scale) {
    if (!node) return nullptr;
    const engine::Size size = node->getBoundingBox().size;
    // Compared as floats, so sizes that do not fit an int are refused too.
    if (!(size.width >= 1 && size.height >= 1 && size.width <= kMaxCaptureSide && size.height <= kMaxCaptureSide)) {
        KQUtils::logDebug(__func__, "the node's size gives no picture");
        return nullptr;
    }
    engine::RenderTexture* render =
        engine::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (!render) return nullptr;
    render->setIgnoreAnchorPointForPosition(true);
    render->setAnchorPoint(Vec2::ZERO);

    const float scaleX = node->getScaleX(), scaleY = node->getScaleY();
    const Vec2 position = node->getPosition(), anchor = node->getAnchorPoint();
    node->setScale(scale.x, scale.y);
    node->setPosition(Vec2::ZERO);
    node->setAnchorPoint(Vec2::ZERO);

    engine::Renderer* renderer = engine::Renderer::getInstance();
    render->beginWithClear(0, 0, 0, 0);
    // Drawn as a root: the parents' transforms do not apply.
    node->visit(renderer, renderer->getMatrix(engine::MatrixStack::ModelView), Node::FLAGS_TRANSFORM_DIRTY);
    render->end();
    renderer->render();

    node->setScaleX(scaleX);
    node->setScaleY(scaleY);
    node->setPosition(position);
    node->setAnchorPoint(anchor);
    return render->newImage(true);
}

int GameUtils::isTransparentPoint(Image* image, const Vec2& point, int threshold) {
    if (!readable(image)) return -1;
    const int w = image->getWidth(), h = image->getHeight();
    // Written so that NaN falls outside too.
    if (!(point.x >= 0 && point.x < static_cast<float>(w) && point.y >= 0 && point.y < static_cast<float>(h))) return -1;
    const int x = static_cast<int>(point.x), y = static_cast<int>(point.y);
    if (x >= w || y >= h) return -1;  // a float just below w may round up to it
    return alphaAt(image, x, h - 1 - y) <= threshold ? 1 : 0;
}

bool GameUtils::isOpacityPoint(Node* node, const Vec2& point, const Vec2& scale, bool visibleAfter) {
    if (!node) return false;
    node->setVisible(true);
    Image* image = createImageFromNode(node, scale);
    node->setVisible(visibleAfter);
    const bool opaque = isTransparentPoint(image, point, kOpaqueThreshold) == 0;
    if (image) image->release();
    return opaque;
}

float GameUtils::getImgBlankspace(Image* image) {
    if (!readable(image)) return 1;
    const int w = image->getWidth(), h = image->getHeight();
    long blank = 0;
    for (int row = 0; row < h; row += 4)
        for (int x = 0; x < w; x += 4)
            if (alphaAt(image, x, row) <= kBlankAlpha) ++blank;
    const double samples = static_cast<double>((w + 3) / 4) * static_cast<double>((h + 3) / 4);
    return static_cast<float>(static_cast<double>(blank) / samples);
}

void GameUtils::initBubble(Node* node, int columns, int rows, std::vector<int>& out, bool visibleAfter) {
    if (!node) return;
    node->setVisible(true);
    node->setOpacity(255);
    out.clear();
    Image* image = createImageFromNode(node, Vec2(node->getScaleX(), node->getScaleY()));
    const engine::Size size = node->getBoundingBox().size;
    if (columns > 0 && rows > 0) {
        const float cellW = size.width / static_cast<float>(columns), cellH = size.height / static_cast<float>(rows);
        const long cells = static_cast<long>(columns) * rows;
        for (long i = 0; i < cells; ++i) {
            const Vec2 centre((static_cast<float>(i % columns) + 0.5f) * cellW,
                              (static_cast<float>(i / columns) + 0.5f) * cellH);
            out.push_back(isTransparentPoint(image, centre, kOpaqueThreshold) == 1 ? -1 : 0);
        }
    }
    node->setVisible(visibleAfter);
    if (image) image->release();
}

// Along the middle row of the render texture, over the pixels x = left .. left + width - 1
// of the sprite's world rectangle (clear: alpha <= 50, or outside the picture):
// - left end opaque: the opaque run from the left; offset 0;
// - both ends clear: the opaque run after the clear run of length t from the left; offset t
//   (no clear run: 0);
// - left clear, right opaque: minus the opaque run k leftwards from the right end;
//   offset width - k.
int GameUtils::getCollideWidth(engine::RenderTexture* render, KQSprite* sprite, float& offset) {
    if (!render || !sprite) return 0;
    Image* image = render->newImage(true);
    if (!image) return 0;
    const engine::Rect rect = sprite->getContentRectInWorld();
    const float row = static_cast<float>(image->getHeight() / 2);
    const long left = std::lround(std::floor(rect.getMinX()));
    const long width = std::lround(std::floor(rect.size.width));
    const long right = left + width - 1;
    auto clear = [&](long x) { return isTransparentPoint(image, Vec2(static_cast<float>(x), row), kOpaqueThreshold) != 0; };

    int result = 0;
    if (width <= 0) {
        result = 0;
    } else if (!clear(left)) {
        long x = left;
        while (x <= right && !clear(x)) ++x;
        offset = 0;
        result = static_cast<int>(x - left);
    } else if (clear(right)) {
        long x = left;
        while (x <= right && clear(x)) ++x;
        const long t = x - left;
        if (t > 0) {
            long end = x;
            while (end <= right && !clear(end)) ++end;
            offset = static_cast<float>(t);
            result = static_cast<int>(end - x);
        }
    } else {
        long x = right;
        while (x >= left && !clear(x)) --x;
        const long k = right - x;
        offset = rect.size.width - static_cast<float>(k);
        result = -static_cast<int>(k);
    }
    image->release();
    return result;
}
