/*
 * Turns a percentage into a list of triangles cut from the sprite's quad. Setters that affect the
 * shape end in updateProgress, which empties the lists, builds the radial or bar shape in
 * unit-square coordinates and then colours the result. vertexAt maps each unit-square point to a
 * real position and texture coordinate, so the shape code never deals with pixels or atlas frames.
 * draw only submits what the last update left behind.
 */
#include "engine/nodes/progress_timer.h"

#include <algorithm>
#include <cmath>

#include "engine/nodes/sprite.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

constexpr float kTwoPi = 2 * kPi;

// Angle of d measured clockwise from straight up, in [0, 2 pi).
float clockwiseAngle(const Vec2& d) {
    // The arguments are swapped from the usual atan2(y, x), which puts zero at straight up and
    // makes angles grow clockwise: (1, 0) gives pi/2, while (-1, 0) gives -pi/2 and is lifted to 3
    // pi/2.
    float a = std::atan2(d.x, d.y);
    return a < 0 ? a + kTwoPi : a;
}

// Where the ray from m at a clockwise angle leaves the unit square.
Vec2 boundaryHit(const Vec2& m, float angle) {
    Vec2 dir(std::sin(angle), std::cos(angle));
    // t is the distance to the nearest edge the ray heads for. Each axis offers one candidate, and
    // a component close to zero is passed over to avoid dividing by it. From (0.5, 0.5) at pi/2
    // the direction is (1, 0), t becomes 0.5 and the hit is (1, 0.5).
    float t = 1e9f;
    if (dir.x > 1e-6f) t = std::min(t, (1 - m.x) / dir.x);
    if (dir.x < -1e-6f) t = std::min(t, -m.x / dir.x);
    if (dir.y > 1e-6f) t = std::min(t, (1 - m.y) / dir.y);
    if (dir.y < -1e-6f) t = std::min(t, -m.y / dir.y);
    if (t > 1e8f) t = 0;
    return Vec2(clampf(m.x + dir.x * t, 0, 1), clampf(m.y + dir.y * t, 0, 1));
}

}  // namespace

ProgressTimer::ProgressTimer() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

ProgressTimer::~ProgressTimer() {
    if (_sprite) _sprite->release();
    if (_glProgramState) _glProgramState->release();
}

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    auto* timer = new ProgressTimer();
    if (timer->initWithSprite(sprite)) {
        timer->autorelease();
        return timer;
    }
    delete timer;
    return nullptr;
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    if (!Node::init()) return false;
    _percentage = 0;
    _glProgramState =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    // The node keeps its own reference to the shared state, and the destructor gives it back.
    if (_glProgramState) _glProgramState->retain();
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (sprite == _sprite) return;
    // The new sprite is retained before the old one is released, so the old one's destruction
    // cannot take the new one with it. Passing the current sprite again returns early and does not
    // rebuild the triangles.
    if (sprite) sprite->retain();
    if (_sprite) _sprite->release();
    _sprite = sprite;
    setContentSize(_sprite ? _sprite->getContentSize() : Size::ZERO);
    updateProgress();
}

void ProgressTimer::setType(Type type) {
    _type = type;
    updateProgress();
}

void ProgressTimer::setPercentage(float percent) {
    // Clamping comes before the comparison, so 150 after 100 counts as no change and skips the
    // rebuild.
    percent = clampf(percent, 0, 100);
    if (percent == _percentage) return;
    _percentage = percent;
    updateProgress();
}

void ProgressTimer::setMidpoint(const Vec2& midpoint) {
    // The midpoint must stay inside the unit square, because boundaryHit assumes its rays start
    // there.
    _midpoint = Vec2(clampf(midpoint.x, 0, 1), clampf(midpoint.y, 0, 1));
    updateProgress();
}

void ProgressTimer::setBarChangeRate(const Vec2& rate) {
    _barChangeRate = Vec2(clampf(rate.x, 0, 1), clampf(rate.y, 0, 1));
    updateProgress();
}

void ProgressTimer::setReverseDirection(bool reverse) {
    _reverseDirection = reverse;
    updateProgress();
}

void ProgressTimer::setColor(const Color3B& color) {
    if (_sprite) _sprite->setColor(color);
    Node::setColor(color);
}

void ProgressTimer::setOpacity(uint8_t opacity) {
    if (_sprite) _sprite->setOpacity(opacity);
    Node::setOpacity(opacity);
}

V3F_C4B_T2F ProgressTimer::vertexAt(float u, float v) const {
    const V3F_C4B_T2F_Quad& q = _sprite->getQuad();
    // Bilinear mix of the four corners: at u = 0.25, v = 0 the result is 0.75 of bl plus 0.25 of
    // br. Taking texture coordinates from the quad's own corners keeps a flipped or rotated frame
    // correct.
    auto mix = [u, v](const auto& bl, const auto& br, const auto& tl, const auto& tr) {
        return (bl * ((1 - u) * (1 - v))) + (br * (u * (1 - v))) + (tl * ((1 - u) * v)) + (tr * (u * v));
    };
    V3F_C4B_T2F out;
    out.vertices = mix(q.bl.vertices, q.br.vertices, q.tl.vertices, q.tr.vertices);
    Vec2 uv = mix(Vec2(q.bl.texCoords.u, q.bl.texCoords.v), Vec2(q.br.texCoords.u, q.br.texCoords.v),
                  Vec2(q.tl.texCoords.u, q.tl.texCoords.v), Vec2(q.tr.texCoords.u, q.tr.texCoords.v));
    out.texCoords = Tex2F(uv.x, uv.y);
    // A placeholder; updateColor overwrites it once the shape is complete.
    out.colors = Color4B::WHITE;
    return out;
}

void ProgressTimer::addTriangle(const Vec2& a, const Vec2& b, const Vec2& c) {
    // The base index is read before the three vertices are added, so it names the first of them.
    // Triangles share no vertices.
    const auto base = static_cast<unsigned short>(_verts.size());
    for (const Vec2& p : {a, b, c}) _verts.push_back(vertexAt(p.x, p.y));
    _indices.insert(_indices.end(), {base, static_cast<unsigned short>(base + 1), static_cast<unsigned short>(base + 2)});
}

void ProgressTimer::addQuad(const Vec2& min, const Vec2& max) {
    if (max.x <= min.x || max.y <= min.y) return;
    addTriangle(min, Vec2(max.x, min.y), max);
    addTriangle(min, max, Vec2(min.x, max.y));
}

void ProgressTimer::updateProgress() {
    _verts.clear();
    _indices.clear();
    // With nothing to show the lists stay empty, which draw takes as its signal to submit nothing.
    // The sprite test also protects vertexAt, which dereferences it unchecked.
    if (!_sprite || _percentage <= 0) return;
    if (_type == Type::RADIAL) updateRadial();
    else updateBar();
    updateColor();
}

void ProgressTimer::updateRadial() {
    // Builds a fan around the midpoint. At 30% from the centre the sweep is 108 degrees: the rim
    // starts at (0.5, 1), takes in corner (1, 1) at 45 degrees and ends near (1, 0.34), giving two
    // triangles.
    const float sweep = _percentage / 100 * kTwoPi;
    const Vec2 m = _midpoint;
    // Angles are clockwise from up; reversed, the square is mirrored so the sweep runs the other way.
    auto angleOf = [&](const Vec2& p) {
        Vec2 d = p - m;
        return clockwiseAngle(_reverseDirection ? Vec2(-d.x, d.y) : d);
    };
    auto hitAt = [&](float angle) {
        return _reverseDirection ? boundaryHit(m, kTwoPi - angle) : boundaryHit(m, angle);
    };
    struct Corner {
        float angle;
        Vec2 p;
    };
    std::vector<Corner> corners;
    for (const Vec2& c : {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), Vec2(1, 1)}) {
        // A corner lying on the midpoint has no direction. One at angle zero is skipped below
        // because hitAt(0) already supplies it.
        if (c == m) continue;
        float a = angleOf(c);
        if (a > 1e-6f && a < sweep) corners.push_back({a, c});
    }
    std::sort(corners.begin(), corners.end(), [](const Corner& a, const Corner& b) { return a.angle < b.angle; });
    std::vector<Vec2> rim;
    rim.push_back(hitAt(0));
    for (const Corner& c : corners) rim.push_back(c.p);
    rim.push_back(hitAt(std::min(sweep, kTwoPi)));
    for (size_t i = 0; i + 1 < rim.size(); ++i) addTriangle(m, rim[i], rim[i + 1]);
}

void ProgressTimer::updateBar() {
    const float alpha = _percentage / 100;
    // Half the bar's extent per axis: rate 0 gives 0.5, the full side, and rate 1 gives alpha / 2.
    // At 40% with rate (1, 0) and a centred midpoint, the bar spans x from 0.3 to 0.7 at full
    // height.
    Vec2 half((1 - _barChangeRate.x + alpha * _barChangeRate.x) / 2, (1 - _barChangeRate.y + alpha * _barChangeRate.y) / 2);
    Vec2 min = _midpoint - half, max = _midpoint + half;
    // A bar that runs over an edge is pushed back inside.
    if (min.x < 0) { max.x -= min.x; min.x = 0; }
    if (max.x > 1) { min.x -= max.x - 1; max.x = 1; }
    if (min.y < 0) { max.y -= min.y; min.y = 0; }
    if (max.y > 1) { min.y -= max.y - 1; max.y = 1; }
    if (!_reverseDirection) {
        addQuad(min, max);
    } else {
        addQuad(Vec2(0, 0), Vec2(min.x, 1));
        addQuad(Vec2(max.x, 0), Vec2(1, 1));
    }
}

void ProgressTimer::updateColor() {
    if (!_sprite) return;
    Color4B c(_displayedColor, _displayedOpacity);
    Texture2D* texture = _sprite->getTexture();
    // Premultiplied textures need the tint scaled by opacity as well: 200 at opacity 128 becomes
    // 100.
    if (texture && texture->hasPremultipliedAlpha()) {
        c.r = static_cast<uint8_t>(c.r * _displayedOpacity / 255);
        c.g = static_cast<uint8_t>(c.g * _displayedOpacity / 255);
        c.b = static_cast<uint8_t>(c.b * _displayedOpacity / 255);
    }
    for (auto& v : _verts) v.colors = c;
}

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (_indices.empty() || !_sprite || !_sprite->getTexture()) return;
    TrianglesCommand::Triangles tri;
    // The triangles point into member vectors and the command is a member too, so both outlive
    // this call.
    tri.verts = _verts.data();
    tri.indices = _indices.data();
    tri.vertCount = static_cast<int>(_verts.size());
    tri.indexCount = static_cast<int>(_indices.size());
    _command.init(_globalZOrder, _sprite->getTexture()->getName(), _glProgramState, _sprite->getBlendFunc(), tri,
                  transform);
    _command.setOwner(this);
    renderer->addCommand(&_command);
}

}  // namespace engine
