#pragma once
// Draws every sprite below it (all of one texture) with one quad command. Its children
// must be sprites of its texture; anything else is refused with a log line.
#include <string>
#include <vector>

#include "engine/image/texture2d.h"
#include "engine/render/gl_program_state.h"
#include "engine/render/render_command.h"
#include "engine/scene/node.h"

namespace engine {

class Sprite;

class SpriteBatchNode : public Node {
public:
    SpriteBatchNode() = default;
    static constexpr int DEFAULT_CAPACITY = 29;

    static SpriteBatchNode* create(const std::string& file, int capacity = DEFAULT_CAPACITY);
    static SpriteBatchNode* createWithTexture(Texture2D* texture, int capacity = DEFAULT_CAPACITY);
    bool initWithTexture(Texture2D* texture, int capacity);
    bool initWithFile(const std::string& file, int capacity);
    ~SpriteBatchNode() override;

    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    // Quads drawn by the last visit.
    size_t getQuadCount() const { return _quads.size(); }

    using Node::addChild;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    bool accepts(Node* child) const;
    void collect(Node* node, const Mat4& toBatch);

    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    GLProgramState* _glProgramState = nullptr;
    std::vector<V3F_C4B_T2F_Quad> _quads;
    QuadCommand _quadCommand;
};

}  // namespace engine
