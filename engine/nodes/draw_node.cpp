/*
 * Turns shape calls into one growing list of coloured triangles and submits that list as a single
 * command when the node is drawn. Every shape is broken down into addLineQuad, addDisc or
 * addTriangle calls, and addTriangle is where vertices and indices are appended. Shapes pile up
 * across frames until clear() is called, so code that redraws a changing shape has to clear first.
 * Colours are premultiplied as they are stored; the node's opacity is applied later, on a copy.
 */
#include "engine/nodes/draw_node.h"

#include <cmath>

#include "engine/nodes/sprite.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

// Alpha is clamped before it multiplies the channels, and each product is clamped again before
// rounding. Red 1, green 0.5, blue 0 at alpha 0.5 becomes 128, 64, 0, 128.
Color4B premultiplied(const Color4F& c) {
    auto ch = [](float v) { return static_cast<uint8_t>(std::lround(clampf(v, 0, 1) * 255)); };
    float a = clampf(c.a, 0, 1);
    return Color4B(ch(c.r * a), ch(c.g * a), ch(c.b * a), ch(a));
}

// Segments of a circle of this radius so that each chord stays short.
unsigned discSegments(float radius) {
    // Grows with the radius between a floor of 8 and a cap of 64: radius 12 gives ceil(9.6) + 8 =
    // 18, radius 100 would give 88 and is cut to 64. The absolute value lets a negative radius
    // through.
    unsigned n = static_cast<unsigned>(std::ceil(std::fabs(radius) * 0.8f)) + 8;
    return n > 64 ? 64 : n;
}

}  // namespace

// The node comes back autoreleased, so the caller must retain it or add it to a parent to keep it.
DrawNode* DrawNode::create(float defaultLineWidth) {
    auto* node = new DrawNode();
    node->_lineWidth = defaultLineWidth;
    if (node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

// The check on _glProgramState makes a repeated init keep the one reference that the destructor
// releases. Not getting a program state does not fail init.
bool DrawNode::init() {
    if (!Node::init()) return false;
    if (!_glProgramState) {
        _glProgramState =
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        if (_glProgramState) _glProgramState->retain();
    }
    return true;
}

DrawNode::~DrawNode() {
    if (_glProgramState) _glProgramState->release();
}

// Both lists must be emptied together, because the indices are positions in _verts.
void DrawNode::clear() {
    _verts.clear();
    _indices.clear();
}

void DrawNode::addTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Color4B& color) {
    // Indices are 16 bits wide, so the last accepted triangle starts at 65532 and its highest
    // index is 65534. The test is per triangle: a shape that crosses the limit keeps the triangles
    // that fitted and loses the rest without a message.
    if (_verts.size() + 3 > 65535) return;  // one command holds at most this many vertices
    const auto base = static_cast<unsigned short>(_verts.size());
    // The three corners share one texture coordinate, so the texture adds a constant and the
    // vertex colour alone shapes the result.
    const Tex2F uv(0.5f, 0.5f);
    _verts.push_back({Vec3(a.x, a.y, 0), color, uv});
    _verts.push_back({Vec3(b.x, b.y, 0), color, uv});
    _verts.push_back({Vec3(c.x, c.y, 0), color, uv});
    _indices.insert(_indices.end(), {base, static_cast<unsigned short>(base + 1), static_cast<unsigned short>(base + 2)});
}

void DrawNode::addLineQuad(const Vec2& a, const Vec2& b, float halfWidth, const Color4B& color) {
    Vec2 d = b - a;
    // A zero-length line has no direction to normalise, so a fixed normal is used. Both triangles
    // then collapse to zero area and nothing shows. Otherwise the normal is scaled to the half
    // width: (0,0) to (10,0) with half width 2 gives corners at y -2 and 2.
    Vec2 n = d.isZero() ? Vec2(0, 1) : d.getNormalized().getPerp();
    n = n * halfWidth;
    addTriangle(a - n, a + n, b + n, color);
    addTriangle(a - n, b + n, b - n, color);
}

void DrawNode::addDisc(const Vec2& center, float radius, const Color4B& color, unsigned segments) {
    // Fewer than three segments enclose no area. Triangles do not share vertices, so a disc of 16
    // segments uses 48 of the vertex budget.
    if (segments < 3) segments = 3;
    const float step = 2 * kPi / static_cast<float>(segments);
    for (unsigned i = 0; i < segments; ++i) {
        Vec2 p1 = center + Vec2(std::cos(step * i), std::sin(step * i)) * radius;
        Vec2 p2 = center + Vec2(std::cos(step * (i + 1)), std::sin(step * (i + 1))) * radius;
        addTriangle(center, p1, p2, color);
    }
}

void DrawNode::drawDot(const Vec2& pos, float radius, const Color4F& color) {
    addDisc(pos, radius, premultiplied(color), discSegments(radius));
}

void DrawNode::drawPoint(const Vec2& pos, float pointSize, const Color4F& color) {
    // The point is a square centred on pos: size 4 at (10,10) covers 8 to 12 on both axes.
    float h = pointSize / 2;
    drawSolidRect(pos - Vec2(h, h), pos + Vec2(h, h), color);
}

void DrawNode::drawPoints(const Vec2* positions, unsigned count, float pointSize, const Color4F& color) {
    if (!positions) return;
    for (unsigned i = 0; i < count; ++i) drawPoint(positions[i], pointSize, color);
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    addLineQuad(from, to, _lineWidth / 2, premultiplied(color));
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    Color4B c = premultiplied(color);
    // The radius serves as the quad's half width, so the end discs match its thickness. A segment
    // from (0,0) to (10,0) with radius 2 reaches from x -2 to 12.
    addLineQuad(from, to, radius, c);
    addDisc(from, radius, c, discSegments(radius));
    addDisc(to, radius, c, discSegments(radius));
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    // The corners go round the rectangle in order; any other order would make drawPoly trace the
    // diagonals.
    const Vec2 v[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawPoly(v, 4, true, color);
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    const Vec2 v[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawSolidPoly(v, 4, color);
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    if (!verts || count < 3) return;
    Color4B fill = premultiplied(fillColor);
    // A fill with alpha 0 premultiplies to zero in all channels and is skipped, which leaves just
    // the border and saves vertices. Otherwise five vertices give the fan (0,1,2), (0,2,3),
    // (0,3,4).
    if (fill.a > 0 || fill.r > 0 || fill.g > 0 || fill.b > 0)
        for (int i = 1; i + 1 < count; ++i) addTriangle(verts[0], verts[i], verts[i + 1], fill);
    if (borderWidth > 0) {
        Color4B border = premultiplied(borderColor);
        for (int i = 0; i < count; ++i) {
            const Vec2& a = verts[i];
            const Vec2& b = verts[(i + 1) % count];
            // borderWidth is passed as a half width, so a border of 2 reaches 2 units to either
            // side of the edge. The disc at each vertex fills the notch between two square-ended
            // quads.
            addLineQuad(a, b, borderWidth, border);
            addDisc(a, borderWidth, border, discSegments(borderWidth));
        }
    }
}

void DrawNode::drawSolidPoly(const Vec2* verts, unsigned count, const Color4F& color) {
    drawPolygon(verts, static_cast<int>(count), color, 0, Color4F(0, 0, 0, 0));
}

void DrawNode::drawPoly(const Vec2* verts, unsigned count, bool closed, const Color4F& color) {
    if (!verts || count < 2) return;
    Color4B c = premultiplied(color);
    const float h = _lineWidth / 2;
    for (unsigned i = 0; i + 1 < count; ++i) addLineQuad(verts[i], verts[i + 1], h, c);
    // With two points the closing line would lie on top of the first one, so it needs at least
    // three.
    if (closed && count > 2) addLineQuad(verts[count - 1], verts[0], h, c);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                          float scaleX, float scaleY, const Color4F& color) {
    if (segments < 3) segments = 3;
    std::vector<Vec2> points;
    const float step = 2 * kPi / static_cast<float>(segments);
    // Running to i == segments repeats the start point at the end, which closes the outline
    // without the closed flag. The scales apply after the angle, so the ellipse's axes stay on x
    // and y and the angle just moves the start point.
    for (unsigned i = 0; i <= segments; ++i) {
        float a = step * static_cast<float>(i) + angle;
        points.push_back(center + Vec2(radius * std::cos(a) * scaleX, radius * std::sin(a) * scaleY));
    }
    drawPoly(points.data(), static_cast<unsigned>(points.size()), false, color);
    if (drawLineToCenter) drawLine(center, points[0], color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                          const Color4F& color) {
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1, 1, color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, float scaleX,
                               float scaleY, const Color4F& color) {
    if (segments < 3) segments = 3;
    std::vector<Vec2> points;
    const float step = 2 * kPi / static_cast<float>(segments);
    // Stops one short of a full turn, unlike the outline version: the fan's outer edge from the
    // last vertex back to the first already closes the shape.
    for (unsigned i = 0; i < segments; ++i) {
        float a = step * static_cast<float>(i) + angle;
        points.push_back(center + Vec2(radius * std::cos(a) * scaleX, radius * std::sin(a) * scaleY));
    }
    drawSolidPoly(points.data(), segments, color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, const Color4F& color) {
    drawSolidCircle(center, radius, angle, segments, 1, 1, color);
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color) {
    addTriangle(p1, p2, p3, premultiplied(color));
}

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned segments,
                              const Color4F& color) {
    // Zero segments would divide by zero below. The loop includes both ends, where t is exactly 0
    // and 1, so the curve starts and ends on the given points.
    if (segments == 0) segments = 1;
    std::vector<Vec2> points;
    for (unsigned i = 0; i <= segments; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(segments), u = 1 - t;
        points.push_back(origin * (u * u) + control * (2 * u * t) + destination * (t * t));
    }
    drawPoly(points.data(), static_cast<unsigned>(points.size()), false, color);
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                               const Vec2& destination, unsigned segments, const Color4F& color) {
    if (segments == 0) segments = 1;
    std::vector<Vec2> points;
    for (unsigned i = 0; i <= segments; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(segments), u = 1 - t;
        // Bernstein weights that add up to 1: at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
        points.push_back(origin * (u * u * u) + control1 * (3 * u * u * t) + control2 * (3 * u * t * t) +
                         destination * (t * t * t));
    }
    drawPoly(points.data(), static_cast<unsigned>(points.size()), false, color);
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (_indices.empty()) return;
    // The node's opacity scales every (premultiplied) colour.
    std::vector<V3F_C4B_T2F>* verts = &_verts;
    // Works on a copy so that _verts keeps full strength and a later rise in opacity loses
    // nothing. Alpha and colour are scaled alike to stay premultiplied: 200 at opacity 128 becomes
    // 100.
    if (_displayedOpacity != 255) {
        _fadedVerts = _verts;
        for (auto& v : _fadedVerts) {
            v.colors.r = static_cast<uint8_t>(v.colors.r * _displayedOpacity / 255);
            v.colors.g = static_cast<uint8_t>(v.colors.g * _displayedOpacity / 255);
            v.colors.b = static_cast<uint8_t>(v.colors.b * _displayedOpacity / 255);
            v.colors.a = static_cast<uint8_t>(v.colors.a * _displayedOpacity / 255);
        }
        verts = &_fadedVerts;
    }
    // The command is given raw pointers into the node's vectors. _fadedVerts is a member, not a
    // local, so those pointers outlive this call.
    TrianglesCommand::Triangles tri;
    tri.verts = verts->data();
    tri.indices = _indices.data();
    tri.vertCount = static_cast<int>(verts->size());
    tri.indexCount = static_cast<int>(_indices.size());
    _command.init(_globalZOrder, Sprite::getWhiteTexture()->getName(), _glProgramState, _blendFunc, tri, transform);
    _command.setOwner(this);
    renderer->addCommand(&_command);
}

}  // namespace engine
