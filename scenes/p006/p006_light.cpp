// The darkness: a black layer drawn into a render texture, with the light let through the
// beam and the eye circle (a second render texture) and a hole erased under the flashlight.
// Both textures are redrawn inside the flashlight's setters, so they follow every step of
// its moves and of its growth.
#include <cmath>

#include "engine/nodes/draw_node.h"
#include "engine/nodes/render_texture.h"
#include "engine/render/renderer.h"
#include "scenes/p006/p006.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/sprites/kq_sprite_ex.h"

using namespace engine;

namespace {

const Color4F kBeamColour(0, 0, 1, 1);

bool finite(const Vec2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Drawn as a root, as the flashlight's setters run outside the frame's visit.
void visitNow(Node* node) {
    if (!node) return;
    Renderer* renderer = Renderer::getInstance();
    node->visit(renderer, renderer->getMatrix(MatrixStack::ModelView), Node::FLAGS_TRANSFORM_DIRTY);
}

void show(Node* node, bool visible) {
    if (node) node->setVisible(visible);
}

}  // namespace

// ---- the geometry ----

void CalThecircleV(Vec2& out, const Vec2& c1, const Vec2& c2, float r1, float r2) {
    const float d = c1.distance(c2);
    const float gap = std::fabs(r1 - r2);
    // Coincident centres give no direction, equal radii a point at infinity: no point.
    if (!(d > 0) || !(gap > 0)) return;
    const Vec2 u = (c2 - c1) * (1.0f / d);
    out = c1 + u * (r1 * d / gap);
}

Vec2 GetAPointForTwoCircle(const Vec2& c1, const Vec2& c2, float r1, float r2) {
    Vec2 out(0, 0);
    if (r1 >= r2)
        CalThecircleV(out, c1, c2, r1, r2);
    else
        CalThecircleV(out, c2, c1, r2, r1);
    return out;
}

bool circle_tangent_points(const Vec2& c, float r, const Vec2& p, Vec2& t1, Vec2& t2) {
    const Vec2 d = p - c;
    const float d2 = d.x * d.x + d.y * d.y;
    if (d2 < r * r || !(d2 > 0)) return false;
    const float m = std::sqrt(std::fabs(d2 - r * r));
    t1 = c + Vec2(r * d.x - d.y * m, r * d.y + d.x * m) * (r / d2);
    t2 = c + Vec2(r * d.x + d.y * m, r * d.y - d.x * m) * (r / d2);
    return true;
}

bool BeamCorners(const Vec2& light, float rL, const Vec2& eye, float rE, Vec2 corners[4]) {
    for (int i = 0; i < 4; ++i) corners[i] = Vec2(0, 0);
    const float d = light.distance(eye);
    // One circle inside the other (or both at one point) has no outer tangents.
    if (!(d > std::fabs(rL - rE)) || !(d > 0)) return false;
    Vec2 q[4];
    if (std::fabs(rL - rE) <= 1e-3f * std::fmax(1.0f, std::fmax(rL, rE))) {
        // Equal radii: the outer tangents are parallel, the band between them is the beam.
        const Vec2 u = (eye - light) * (1.0f / d);
        const Vec2 n(-u.y, u.x);
        q[0] = light + n * rL;
        q[1] = light - n * rL;
        q[2] = eye + n * rE;
        q[3] = eye - n * rE;
    } else {
        const Vec2 p = GetAPointForTwoCircle(light, eye, rL, rE);
        if (!circle_tangent_points(light, rL, p, q[0], q[1]) || !circle_tangent_points(eye, rE, p, q[2], q[3]))
            return false;
    }
    // Around the outline: the first tangent touches both circles at q0 and q2, the second at
    // q1 and q3, so a fan from q0 covers the band without a notch.
    const Vec2 outline[4] = {q[0], q[1], q[3], q[2]};
    for (const Vec2& v : outline)
        if (!finite(v)) return false;
    for (int i = 0; i < 4; ++i) corners[i] = outline[i];
    return true;
}

// ---- redrawing on every change of the flashlight ----

void P006::LightHolePositionChange(Node*) { redraw(); }

void P006::LightScaleToDraw(Node* node) {
    const float rL = _rL;
    _rL = rL * node->getScaleX();
    redraw();
    _rL = rL;
}

void P006::redraw() {
    if (!_light) return;
    DrawLightWay(_light->getPosition());
    visitWholeLight();
    visitTargetHole();
}

void P006::DrawLightWay(const Vec2& lightPosition) {
    if (!_beam || !_eyeLight) return;
    _beam->clear();
    if (BeamCorners(lightPosition, _rL, _eyeLight->getPosition(), _rE, _corners))
        _beam->drawSolidPoly(_corners, 4, kBeamColour);
}

void P006::visitWholeLight() {
    if (!_wholeLightTexture) return;
    for (Node* node : {static_cast<Node*>(_wholeLightTexture), static_cast<Node*>(_wholeLight),
                       static_cast<Node*>(_beam), static_cast<Node*>(_eyeCircle)})
        show(node, true);
    _wholeLightTexture->beginWithClear(0, 0, 0, 0);
    if (_light->getUserString() != kNoLight) {
        // "wholelight" keeps its picture only where the circle or the beam was drawn.
        visitNow(_eyeCircle);
        visitNow(_beam);
        visitNow(_wholeLight);
    }
    _wholeLightTexture->end();
    Renderer::getInstance()->render();
    show(_beam, false);
    show(_wholeLight, false);
    show(_eyeCircle, false);
}

void P006::visitTargetHole() {
    if (!_darkness) return;
    show(_blackMask, true);
    show(_light, true);
    show(_wholeLightTexture, true);
    _darkness->beginWithClear(0, 0, 0, 0);
    visitNow(_blackMask);
    if (_light->getUserString() != kNoLight) {
        visitNow(_wholeLightTexture);
        // The flashlight's blend erases the darkness under its picture.
        visitNow(_light);
    }
    _darkness->end();
    Renderer::getInstance()->render();
    show(_wholeLightTexture, false);
    show(_blackMask, false);
    show(_light, false);
}
