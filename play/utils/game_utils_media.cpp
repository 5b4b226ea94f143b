// GameUtils: skeleton animation lengths and slot pictures, the dark sprite look, label
// copies, keyed sounds and the debug overlay.
#include <climits>
#include <cstdio>

#include "app/common/common.h"
#include "app/config/config_data_template_xml.h"
#include "app/config/message_template.h"
#include "app/host/kq_utils_host.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/label.h"
#include "engine/nodes/sprite.h"
#include "engine/render/gl_program.h"
#include "engine/scene/layer.h"
#include "engine/skeleton/animation.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_data.h"
#include "play/utils/game_utils.h"
#include "toolkit/shader/kq_shader_program_cache.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/utils/kq_log.h"

namespace {

// Both the path of the source file and the key in the shader cache, so lookup and insertion have
// to use the same text.
constexpr const char* kBlackShader = "shader/black.fsh";

// The slot and its setup attachment both exist; otherwise the host shows which is missing.
bool slotReady(KQSkeletonAnimation* skeleton, const std::string& slotName) {
    // A missing skeleton fails quietly; the messages below are for names that do not match a
    // loaded one.
    if (!skeleton || !skeleton->getSkeleton()) return false;
    const std::string& file = skeleton->getSkeletonDataFile();
    // snprintf is bound by this size, so long file or slot names are cut instead of overrunning
    // the buffer.
    char text[1024];
    engine::skel::Slot* slot = skeleton->findSlot(slotName);
    if (!slot) {
        std::snprintf(text, sizeof(text), "skeleton : [%s] \nslot: [%s] \nnot found!", file.c_str(), slotName.c_str());
        KQUtils::showMessage(text);
        return false;
    }
    // Asks for the attachment named in the slot's data, not for whatever picture the slot shows at
    // the moment.
    if (!skeleton->getSkeleton()->getAttachment(slot->getData().index, slot->getData().attachmentName)) {
        std::snprintf(text, sizeof(text), "skeleton : [%s] \nspRegionAttachment : [%s] \nnot found!", file.c_str(),
                      slotName.c_str());
        KQUtils::showMessage(text);
        return false;
    }
    return true;
}

// Matches whole words and case, so "Great" gets the fallback of 4 like any unknown word.
int outlineForWord(const std::string& word) {
    if (word == "perfect") return 8;
    if (word == "great") return 6;
    if (word == "good") return 5;
    return 4;
}

}  // namespace

// ---- skeletons ----

float GameUtils::getAnimationDuration(const KQSkeletonAnimation* skeleton, const std::string& name) {
    // A null skeleton and an unknown animation both give 0, so a caller that waits for this time
    // goes on at once and cannot tell them from an animation of no length.
    const engine::skel::Animation* animation = skeleton ? skeleton->getAnimation(name) : nullptr;
    return animation ? animation->getDuration() : 0;
}

// The check comes before the clearing, so with a wrong slot name the current picture stays. Once
// it passes, the earlier replacement is dropped before the new file is set.
void GameUtils::setSlotTexture(KQSkeletonAnimation* skeleton, const std::string& slotName,
                               const std::string& imageFile) {
    if (!slotReady(skeleton, slotName)) return;
    skeleton->clearSlotTexture(slotName);
    skeleton->setSlotTexture(slotName, imageFile, "RGBA8888");
}

// Same order as the file variant, for a texture that the caller has already loaded.
void GameUtils::setSlotTexture(KQSkeletonAnimation* skeleton, const std::string& slotName,
                               engine::Texture2D* texture) {
    if (!slotReady(skeleton, slotName)) return;
    skeleton->clearSlotTexture(slotName);
    skeleton->setSlotTexture(slotName, texture);
}

// ---- sprites ----

engine::Sprite* GameUtils::changeSpriteToBlack(engine::Sprite* sprite, uint8_t opacity) {
    if (!sprite) return nullptr;
    // Set before the shader is looked up, so the opacity applies even when the failures below
    // leave the sprite with its old program.
    sprite->setOpacity(opacity);
    // The source is read and added only when the cache has no program under this key; later calls
    // then take the cached one and skip the file.
    engine::GLProgram* program = KQShaderProgramCache::getShader(kBlackShader);
    if (!program) {
        const std::string source = engine::FileUtils::getInstance()->getStringFromFile(kBlackShader);
        if (source.empty()) {
            KQUtils::logDebug(__func__, std::string("cannot read ") + kBlackShader);
            return sprite;
        }
        program = KQShaderProgramCache::addShader(kBlackShader, source);
    }
    if (!program) {
        KQUtils::logDebug(__func__, std::string("no program from ") + kBlackShader);
        return sprite;
    }
    // Success and failure both return the sprite given, so a caller can go on using the result;
    // null comes back only for a null sprite.
    sprite->setGLProgram(program);
    return sprite;
}

// ---- labels ----

engine::Label* GameUtils::cloneTTFLabel(engine::Label* label, const std::string& word, bool fromTable,
                                        const engine::Color3B&, int) {
    if (!label) return nullptr;
    // With fromTable, "great" is looked up as "common:great"; otherwise the copy takes the label's
    // present text and word plays no part.
    const std::string text = fromTable ? MessageTemplate::getText("common:" + word) : label->getString();
    engine::Label* copy = engine::Label::createWithTTF(text, label->getTTFConfig().fontFilePath,
                                                       label->getTTFConfig().fontSize, label->getDimensions(),
                                                       label->getHorizontalAlignment(), label->getVerticalAlignment());
    if (!copy) return nullptr;
    // createWithTTF was given just the font path and size, so the whole config is copied over
    // afterwards to carry its other settings.
    copy->setTTFConfig(label->getTTFConfig());
    copy->setTextColor(label->getTextColor());
    copy->setOpacity(label->getOpacity());
    copy->setOpacityModifyRGB(label->isOpacityModifyRGB());
    copy->setBlendFunc(label->getBlendFunc());
    copy->setContentSize(label->getContentSize());
    // Scale and skew are copied per axis, so a label stretched or slanted on one axis keeps its
    // look. Position, anchor point and parent are not copied: the caller places the copy.
    copy->setScaleX(label->getScaleX());
    copy->setScaleY(label->getScaleY());
    copy->setRotationSkewX(label->getRotationSkewX());
    copy->setRotationSkewY(label->getRotationSkewY());
    // The width depends on the word only for table texts: "perfect" gives 8, "good" 5. Other
    // copies pass -1.
    copy->enableOutline(engine::Color4B::WHITE, fromTable ? outlineForWord(word) : -1);
    return copy;
}

void GameUtils::setLableString(engine::Label* label, const std::string& key) {
    if (!label) return;
    const MessageTemplate* row = ConfigDataTemplateXml<MessageTemplate>::Tem(key);
    // An unknown key is logged and the label keeps the text it had.
    if (!row) return KQUtils::logDebug(__func__, "no text for key " + key);
    label->setString(row->text);
}

// ---- sounds ----

int GameUtils::playSound(const std::string& key) {
    // A key that is still playing is not started a second time, so quick repeated calls do not
    // pile up; -1 tells the caller that nothing was started.
    if (Common::sound.isPlaying(key)) return -1;
    return Common::sound.play(key);
}

// ---- debug overlay ----

engine::LayerColor* GameUtils::createLayerColor(engine::Node* node, engine::Node* parent, const engine::Size& factor) {
    if (!node) return nullptr;
    // Without a given parent the overlay becomes a sibling of the node; a node that has no parent
    // either gets no overlay.
    if (!parent) parent = node->getParent();
    if (!parent) return nullptr;
    // Each channel is either 0 or 255, which gives eight possible colours, so neighbouring
    // overlays are often easy to tell apart. The alpha of 50 keeps the node below visible.
    auto channel = [] { return static_cast<uint8_t>(randomBool() ? 255 : 0); };
    const uint8_t r = channel(), g = channel(), b = channel();
    engine::LayerColor* overlay = engine::LayerColor::create(engine::Color4B(r, g, b, 50));
    if (!overlay) return nullptr;
    // Summed in long long because a parent tag near INT_MAX would overflow an int. A parent tagged
    // 7 gives 100007, and sums past the range give INT_MAX.
    const long long tag = static_cast<long long>(parent->getTag()) + 100000;
    parent->addChild(overlay, 99999, tag > INT_MAX ? INT_MAX : static_cast<int>(tag));
    // The rectangle is asked for relative to the parent, since the position of a child is read in
    // its parent's space. Each call adds one more overlay; earlier ones stay.
    const engine::Rect rect = getCollideRectInNode(node, parent, factor);
    overlay->setContentSize(rect.size);
    overlay->setPosition(rect.origin);
    return overlay;
}
