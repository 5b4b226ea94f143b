/*
 * Builds view and projection matrices and maps points between the world and a viewport. The init
 * methods set the projection, while setPosition3D and lookAt rebuild the view from the eye and its
 * orientation. lookAt measures from the current eye, so set the position first; moving afterwards
 * keeps the direction, not the target. project and unproject both flip y, because the viewport's
 * origin is at the top while clip space points up.
 */
#include "engine/model3d/camera.h"

#include <cmath>

#include "engine/base/log.h"
#include "engine/scene/director.h"

namespace engine {

Camera* Camera::createPerspective(float fov, float aspect, float nearPlane, float farPlane) {
    auto* camera = new Camera();
    if (!camera->initPerspective(fov, aspect, nearPlane, farPlane)) {
        delete camera;
        return nullptr;
    }
    camera->autorelease();
    return camera;
}

bool Camera::initPerspective(float fov, float aspect, float nearPlane, float farPlane) {
    // The comparisons are written negated so that a NaN field of view or aspect is refused too.
    if (!(fov > 0 && fov < 180) || !(aspect > 0) || nearPlane == farPlane) {
        logf(LogLevel::Warn, "engine", "Camera: degenerate perspective (fov %g, aspect %g, near %g, far %g)", fov,
             aspect, nearPlane, farPlane);
        return false;
    }
    _type = Type::PERSPECTIVE;
    _projection = Mat4::perspective(fov, aspect, nearPlane, farPlane);
    return true;
}

Camera* Camera::createOrthographic(float width, float height, float nearPlane, float farPlane) {
    auto* camera = new Camera();
    if (!camera->initOrthographic(width, height, nearPlane, farPlane)) {
        delete camera;
        return nullptr;
    }
    camera->autorelease();
    return camera;
}

bool Camera::initOrthographic(float width, float height, float nearPlane, float farPlane) {
    if (!(width > 0) || !(height > 0) || nearPlane == farPlane) {
        logf(LogLevel::Warn, "engine", "Camera: degenerate orthographic view %g x %g", width, height);
        return false;
    }
    _type = Type::ORTHOGRAPHIC;
    _projection = Mat4::orthographic(0, width, 0, height, nearPlane, farPlane);
    return true;
}

Camera* Camera::getDefaultCamera() {
    Director* director = Director::getInstance();
    if (!director->getRunningScene()) return nullptr;
    // One for the process; it follows the design size the director draws with.
    static Camera* const camera = new Camera();
    // The one shared camera is reset on each successful call, so a position or direction set on it
    // earlier is lost, also for holders of an older pointer.
    camera->_type = Type::ORTHOGRAPHIC;
    camera->_projection = director->getProjectionMatrix();
    camera->_eye = Vec3::ZERO;
    camera->_orientation = Mat4();
    camera->_view = Mat4();
    return camera;
}

void Camera::setPosition3D(const Vec3& eye) {
    _eye = eye;
    // The translation is the right operand, so a world point is first moved relative to the eye
    // and then turned.
    _view = _orientation * Mat4::translation(-eye.x, -eye.y, -eye.z);
}

void Camera::lookAt(const Vec3& target, const Vec3& up) {
    // With target at the eye there is no direction to derive, so the old view stays.
    if ((target - _eye).length() <= 0) return;
    Mat4 view = Mat4::lookAt(_eye, target, up);
    _orientation = view;
    // Elements 12 to 14 are the translation column; clearing them leaves the pure turn that
    // setPosition3D combines with a new eye.
    _orientation.m[12] = _orientation.m[13] = _orientation.m[14] = 0;
    _view = view;
}

bool Camera::unproject(const Size& viewport, const Vec3* src, Vec3* dst) const {
    if (!src || !dst || !(viewport.width > 0) || !(viewport.height > 0)) return false;
    bool ok = false;
    const Mat4 inverse = getViewProjectionMatrix().getInversed(&ok);
    if (!ok) return false;
    // Maps the viewport and depth to -1..1: in a 200 x 100 viewport, (50, 25) at depth 0.5 becomes
    // (-0.5, 0.5, 0).
    const Vec4 ndc(2 * src->x / viewport.width - 1, 1 - 2 * src->y / viewport.height, 2 * src->z - 1, 1);
    const Vec4 world = inverse.transformVec4(ndc);
    // A w of zero is a point at infinity, which has no world position to return.
    if (world.w == 0) return false;
    *dst = Vec3(world.x / world.w, world.y / world.w, world.z / world.w);
    return true;
}

Vec2 Camera::project(const Size& viewport, const Vec3& world) const {
    const Vec4 clip = getViewProjectionMatrix().transformVec4(Vec4(world.x, world.y, world.z, 1));
    // Avoids dividing by zero. Nothing is clipped, so the result can lie outside the viewport.
    const float w = clip.w != 0 ? clip.w : 1;
    return Vec2((clip.x / w + 1) * 0.5f * viewport.width, (1 - clip.y / w) * 0.5f * viewport.height);
}

}  // namespace engine
