#pragma once
// A 3D camera: where it stands, where it looks and how it projects. It maps screen
// points back into the world (unproject) for hit tests of 3D nodes, and world points onto
// the screen (project). Screen points have their origin at the top left, in units of the
// viewport size given; depth runs from 0 (near plane) to 1 (far plane).
#include "engine/base/ref.h"
#include "engine/math/geometry.h"
#include "engine/math/transform.h"
#include "engine/math/vec.h"

namespace engine {

class Camera : public Ref {
public:
    enum class Type { PERSPECTIVE, ORTHOGRAPHIC };

    // Null for a degenerate frustum (zero aspect, field of view or depth range).
    static Camera* createPerspective(float fieldOfViewDegrees, float aspectRatio, float nearPlane, float farPlane);
    // Shows the rectangle 0..width x 0..height of the plane it faces (at its own position).
    static Camera* createOrthographic(float width, float height, float nearPlane, float farPlane);
    // The camera of the running scene: it sees what the director draws (orthographic over
    // the design size, depth -1024..1024). Null when no scene runs.
    static Camera* getDefaultCamera();

    Type getType() const { return _type; }
    // Moves the eye, keeping the direction it looks in.
    void setPosition3D(const Vec3& eye);
    const Vec3& getPosition3D() const { return _eye; }
    // Turns the eye towards target; nothing when target is the eye itself.
    void lookAt(const Vec3& target, const Vec3& up = Vec3(0, 1, 0));

    const Mat4& getProjectionMatrix() const { return _projection; }
    const Mat4& getViewMatrix() const { return _view; }
    Mat4 getViewProjectionMatrix() const { return _projection * _view; }

    // src: x, y on the screen, z depth; dst: the world point. Leaves dst unchanged and
    // returns false for an empty viewport or a singular projection.
    bool unproject(const Size& viewport, const Vec3* src, Vec3* dst) const;
    // The screen point (top left origin) of a world point.
    Vec2 project(const Size& viewport, const Vec3& world) const;

    Camera() = default;
    bool initPerspective(float fieldOfViewDegrees, float aspectRatio, float nearPlane, float farPlane);
    bool initOrthographic(float width, float height, float nearPlane, float farPlane);

private:
    Type _type = Type::ORTHOGRAPHIC;
    Vec3 _eye;
    // The view without the eye's translation (the eye's orientation, inverted).
    Mat4 _orientation;
    Mat4 _view;
    Mat4 _projection;
};

}  // namespace engine
