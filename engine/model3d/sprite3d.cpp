/*
 * Shows a model's meshes as one scene node. Loading copies the local matrices of the model's nodes
 * into the sprite, so each sprite can be posed apart from others using the same cached model.
 * Changing a node matrix only marks the pose dirty; the tree is multiplied out later, before
 * measuring or drawing. Drawing has two stages: a command is queued during the scene visit, and
 * the GL calls are made when the renderer runs it.
 */
#include "engine/model3d/sprite3d.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/image/texture_cache.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/sprite.h"
#include "engine/render/gl_program.h"
#include "engine/render/gl_program_cache.h"
#include "engine/render/gl_state_cache.h"
#include "engine/render/renderer.h"

namespace engine {

Sprite3D* Sprite3D::create() { return createWithInit<Sprite3D>(); }

Sprite3D* Sprite3D::create(const std::string& modelPath) {
    auto* sprite = new Sprite3D();
    if (!sprite->initWithFile(modelPath)) {
        // The sprite is not in the autorelease pool yet, so a failed load deletes it directly.
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

Sprite3D* Sprite3D::create(const std::string& modelPath, const std::string& texturePath) {
    Sprite3D* sprite = create(modelPath);
    // Replaces the images the model's own materials named. If the texture fails to load, the
    // sprite is still returned and keeps those.
    if (sprite) sprite->setTexture(texturePath);
    return sprite;
}

// initWithFile runs this first, so nothing of an earlier model mixes with the new one.
bool Sprite3D::init() {
    if (!Node::init()) return false;
    _model.reset();
    _meshes.clear();
    _nodeLocal.clear();
    _modelTransformsDirty = true;
    return true;
}

bool Sprite3D::initWithFile(const std::string& modelPath) {
    if (!init()) return false;
    ModelData* model = ModelData::getOrLoad(modelPath);
    if (!model) return false;
    _model = model;
    for (const ModelNodeData& node : model->getNodes()) _nodeLocal.push_back(node.local);
    const std::string& full = model->getFilePath();
    // Keeps the trailing slash: "models/a/b.obj" gives "models/a/". Without a slash, npos + 1
    // wraps to 0 and the folder is empty.
    const std::string dir = full.substr(0, full.find_last_of('/') + 1);
    for (size_t i = 0; i < model->getMeshes().size(); ++i) {
        Mesh* mesh = Mesh::create(model, i);
        // A mesh that cannot be made is skipped, so positions in _meshes may differ from the
        // model's own mesh indices.
        if (!mesh) continue;
        const std::string& image = mesh->data().texturePath;
        if (!image.empty() && FileUtils::getInstance()->isFileExist(dir + image))
            mesh->setTexture(TextureCache::getInstance()->addImage(dir + image));
        _meshes.pushBack(mesh);
    }
    updateModelTransforms();
    return true;
}

void Sprite3D::setTexture(const std::string& texturePath) {
    // An empty path is treated like a failed load: a warning is logged and the meshes keep their
    // present textures.
    Texture2D* texture = texturePath.empty() ? nullptr : TextureCache::getInstance()->addImage(texturePath);
    if (!texture) {
        logf(LogLevel::Warn, "engine", "Sprite3D: cannot load texture \"%s\"", texturePath.c_str());
        return;
    }
    setTexture(texture);
}

void Sprite3D::setTexture(Texture2D* texture) {
    for (Mesh* mesh : _meshes.raw()) mesh->setTexture(texture);
}

Mesh* Sprite3D::getMeshByName(const std::string& name) const {
    for (Mesh* mesh : _meshes.raw())
        if (mesh->getName() == name) return mesh;
    return nullptr;
}

// ---- the model's node tree ----

void Sprite3D::setModelNodeTransform(int nodeIndex, const Vec3& translation, const Quaternion& rotation,
                                     const Vec3& scale) {
    setModelNodeTransform(nodeIndex, composeTransform(translation, rotation, scale));
}

void Sprite3D::setModelNodeTransform(int nodeIndex, const Mat4& local) {
    // Out-of-range indices are ignored, so the -1 of getModelNodeIndex can be passed straight in.
    if (nodeIndex < 0 || static_cast<size_t>(nodeIndex) >= _nodeLocal.size()) return;
    _nodeLocal[static_cast<size_t>(nodeIndex)] = local;
    _modelTransformsDirty = true;
}

int Sprite3D::getModelNodeIndex(const std::string& name) const { return _model ? _model->getNodeIndex(name) : -1; }

void Sprite3D::updateModelTransforms() {
    if (!_modelTransformsDirty || !_model) return;
    const auto& nodes = _model->getNodes();
    std::vector<Mat4> world(_nodeLocal.size());
    // One forward pass works because a parent is used only when its index is lower, so its world
    // matrix is already done. Any other parent index makes the node a root. With local shifts of 1
    // for node 0 and 2 for its child node 1, the child's world shift is 3.
    for (size_t i = 0; i < nodes.size() && i < _nodeLocal.size(); ++i) {
        const int parent = nodes[i].parent;
        world[i] = parent >= 0 && static_cast<size_t>(parent) < i ? world[static_cast<size_t>(parent)] * _nodeLocal[i]
                                                                  : _nodeLocal[i];
    }
    for (Mesh* mesh : _meshes.raw()) {
        const int node = mesh->getModelNodeIndex();
        // A mesh tied to no valid node gets a default matrix instead of keeping a stale one.
        mesh->setModelTransform(node >= 0 && static_cast<size_t>(node) < world.size() ? world[static_cast<size_t>(node)]
                                                                                      : Mat4());
    }
    _modelTransformsDirty = false;
}

AABB Sprite3D::getAABB() {
    updateModelTransforms();
    AABB box;
    for (Mesh* mesh : _meshes.raw()) {
        if (!mesh->isVisible()) continue;
        mesh->calculateAABB();
        box.merge(mesh->getAABB());
    }
    return box;
}

Rect Sprite3D::getBoundingBox() const {
    // The pose and mesh boxes are refreshed lazily, which changes members, hence the cast in this
    // const method.
    AABB box = const_cast<Sprite3D*>(this)->getAABB();
    // With no visible mesh there are no bounds to transform, so the result is a zero-size
    // rectangle at the node's position.
    if (box.isEmpty()) return Rect(_position.x, _position.y, 0, 0);
    box.transform(getNodeToParentTransform());
    return Rect(box._min.x, box._min.y, box._max.x - box._min.x, box._max.y - box._min.y);
}

// ---- transform ----

void Sprite3D::setRotation3D(const Vec3& degrees) {
    _rotation3DX = degrees.x;
    _rotation3DY = degrees.y;
    setRotation(degrees.z);
    // Marked here as well because setRotation is told only about z, while x and y were stored
    // directly.
    markTransformDirty();
}

Vec3 Sprite3D::getRotation3D() const { return Vec3(_rotation3DX, _rotation3DY, getRotation()); }

void Sprite3D::setPosition3D(const Vec3& position) {
    setPosition(Vec2(position.x, position.y));
    setPositionZ(position.z);
}

// With an x or y turn the matrix is rebuilt on each call into _transform3D, so the returned
// reference changes with the next call. Without one, the base class's matrix is returned.
const Mat4& Sprite3D::getNodeToParentTransform() const {
    const Mat4& flat = Node::getNodeToParentTransform();
    if (_rotation3DX == 0 && _rotation3DY == 0) return flat;
    // The 3D turn happens about the anchor, after scale and before the 2D rotation.
    const Vec2& anchor = _anchorPointInPoints;
    Vec2 p = getPosition();
    // Adding the anchor cancels the final shift by -anchor, so the position then refers to the
    // node's origin. The 2D angle below is negated because it counts clockwise.
    if (_ignoreAnchorPointForPosition) p += anchor;
    _transform3D = Mat4::translation(p.x, p.y, _positionZ) * Mat4::rotationZ(-degreesToRadians(getRotation())) *
                   Mat4::rotationY(degreesToRadians(_rotation3DY)) * Mat4::rotationX(degreesToRadians(_rotation3DX)) *
                   Mat4::scale(_scaleX, _scaleY, _scaleZ) * Mat4::translation(-anchor.x, -anchor.y, 0);
    return _transform3D;
}

// ---- drawing ----

void Sprite3D::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (_meshes.empty()) return;
    _command.init(_globalZOrder, transform);
    _command.setOwner(this);
    // The matrix is captured by value because the command runs after this call has returned.
    _command.func = [this, transform] { onDraw(transform); };
    renderer->addCommand(&_command);
}

void Sprite3D::onDraw(const Mat4& transform) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    if (!program) return;
    updateModelTransforms();
    Renderer* renderer = Renderer::getInstance();
    // Opacity 128 gives alpha of about 0.502, and full red is then sent as 0.502, matching the
    // default premultiplied blend.
    const float alpha = _displayedOpacity / 255.0f;
    program->use();
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // With no buffers bound, GL reads the pointers given below as addresses in client memory; with
    // one bound they would be taken as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    // Colour is not an array here: every vertex takes the node's colour, premultiplied.
    glVertexAttrib4f(GLProgram::VERTEX_ATTRIB_COLOR, _displayedColor.r / 255.0f * alpha,
                     _displayedColor.g / 255.0f * alpha, _displayedColor.b / 255.0f * alpha, alpha);
    for (Mesh* mesh : _meshes.raw()) {
        if (!mesh->isVisible()) continue;
        const MeshData& data = mesh->data();
        program->setUniformsForBuiltins(transform * mesh->getModelTransform());
        // A mesh without a texture samples plain white, so the node's colour shows unchanged.
        Texture2D* texture = mesh->getTexture() ? mesh->getTexture() : Sprite::getWhiteTexture();
        GL::bindTexture2D(texture ? texture->getName() : 0);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3),
                              data.positions.data());
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(Tex2F),
                              data.texCoords.data());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(data.indices.size()), GL_UNSIGNED_SHORT,
                       data.indices.data());
        renderer->addDrawnBatches(1);
        // Counts indices, so a vertex shared by several triangles is counted once for each use.
        renderer->addDrawnVertices(data.indices.size());
    }
    // Puts back GL's initial depth function and turns the test off, so that later drawing does not
    // inherit this node's depth settings.
    glDepthFunc(GL_LESS);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace engine
