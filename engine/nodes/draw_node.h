#pragma once
// Shapes drawn as coloured triangles: dots, segments with round ends, polygons (filled,
// with a border), circles, rectangles, lines, triangles, Bezier curves. Colours are
// straight Color4F; the node premultiplies them. One triangles command per frame, so a
// draw node batches with others (it draws on the white texture).
#include <vector>

#include "engine/math/color.h"
#include "engine/render/gl_program_state.h"
#include "engine/render/render_command.h"
#include "engine/scene/node.h"

namespace engine {

class DrawNode : public Node {
public:
    DrawNode() = default;
    static DrawNode* create(float defaultLineWidth = 1);
    bool init() override;
    ~DrawNode() override;

    void drawDot(const Vec2& pos, float radius, const Color4F& color);
    void drawPoint(const Vec2& pos, float pointSize, const Color4F& color);
    void drawPoints(const Vec2* positions, unsigned count, float pointSize, const Color4F& color);
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // Filled convex or star-shaped polygon (a fan from the first vertex) with an optional border.
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidPoly(const Vec2* verts, unsigned count, const Color4F& color);
    // Outline only; closed joins the last vertex to the first.
    void drawPoly(const Vec2* verts, unsigned count, bool closed, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                    const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, float scaleX, float scaleY,
                         const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, const Color4F& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned segments,
                        const Color4F& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                         unsigned segments, const Color4F& color);
    void clear();

    void setLineWidth(float width) { _lineWidth = width; }
    float getLineWidth() const { return _lineWidth; }
    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    size_t getVertexCount() const { return _verts.size(); }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    void addTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Color4B& color);
    // A quad from a to b of the given half width, square ends.
    void addLineQuad(const Vec2& a, const Vec2& b, float halfWidth, const Color4B& color);
    void addDisc(const Vec2& center, float radius, const Color4B& color, unsigned segments);

    std::vector<V3F_C4B_T2F> _verts;
    std::vector<unsigned short> _indices;
    std::vector<V3F_C4B_T2F> _fadedVerts;  // the vertices as drawn under an opacity below 255
    float _lineWidth = 1;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    GLProgramState* _glProgramState = nullptr;
    TrianglesCommand _command;
};

}  // namespace engine
