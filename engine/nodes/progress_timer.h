#pragma once
// Shows part of a sprite by a percentage: radial (a sector swept clockwise from twelve
// o'clock around the midpoint, counter-clockwise when reversed) or bar (growing from the
// midpoint along the axes the change rate allows; reversed shows what lies outside the bar).
#include <vector>

#include "engine/render/gl_program_state.h"
#include "engine/render/render_command.h"
#include "engine/scene/node.h"
#include "engine/scene/progress_target.h"

namespace engine {

class Sprite;

class ProgressTimer : public Node, public ProgressTarget {
public:
    enum class Type { RADIAL, BAR };

    ProgressTimer();
    ~ProgressTimer() override;
    static ProgressTimer* create(Sprite* sprite);
    bool initWithSprite(Sprite* sprite);

    Type getType() const { return _type; }
    void setType(Type type);
    void setPercentage(float percent) override;
    float getPercentage() const override { return _percentage; }
    Sprite* getSprite() const { return _sprite; }
    void setSprite(Sprite* sprite);
    // In the sprite's unit square.
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getMidpoint() const { return _midpoint; }
    // Bar only: 1 on an axis lets the bar grow along it, 0 keeps it full there.
    void setBarChangeRate(const Vec2& rate);
    const Vec2& getBarChangeRate() const { return _barChangeRate; }
    void setReverseDirection(bool reverse);
    void setReverseProgress(bool reverse) { setReverseDirection(reverse); }
    bool isReverseDirection() const { return _reverseDirection; }

    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;
    // Triangles of the last update, in the timer's space.
    const std::vector<V3F_C4B_T2F>& getVertices() const { return _verts; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    void updateColor() override;
    void updateProgress();
    void updateRadial();
    void updateBar();
    // A vertex at (u, v) of the sprite's unit square.
    V3F_C4B_T2F vertexAt(float u, float v) const;
    void addTriangle(const Vec2& a, const Vec2& b, const Vec2& c);
    void addQuad(const Vec2& min, const Vec2& max);

    Type _type = Type::RADIAL;
    float _percentage = 0;
    Sprite* _sprite = nullptr;
    Vec2 _midpoint{0.5f, 0.5f};
    Vec2 _barChangeRate{1, 1};
    bool _reverseDirection = false;
    std::vector<V3F_C4B_T2F> _verts;
    std::vector<unsigned short> _indices;
    GLProgramState* _glProgramState = nullptr;
    TrianglesCommand _command;
};

}  // namespace engine
