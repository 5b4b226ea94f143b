/*
 * Runs an image button whose click, press and idle animations scale it by multiples of a base
 * scale, which is saved when its enter transition finishes. The touch dispatchers drive the click
 * kind: kind 2 squashes on press and bounces when the finger slides out or lifts, kind 1 bounces
 * on the click itself, and both lead back to the idle loop through playNormalAni. Competing
 * actions are found and stopped by tag, while _pressed remembers whether the squash is on. The
 * title setters share one label, made on first need and held by the protected node.
 */
#include "toolkit/button/kq_button.h"

#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/nodes/label.h"

using engine::CallFunc;
using engine::DelayTime;
using engine::FiniteTimeAction;
using engine::Sequence;

// The constructor copies these defaults, so changing one leaves existing buttons as they are.
KQButton::ClickAniType KQButton::s_defaultClickAniType = 0;
KQButton::NormalAniType KQButton::s_defaultNormalAniType = 0;
std::string KQButton::s_defaultClickSoundName;
KQButton::ClickSoundPlayer KQButton::s_clickSoundPlayer;

namespace {

constexpr int kTitleZOrder = 1;

}  // namespace

KQButton::KQButton()
    : _clickAniType(s_defaultClickAniType),
      _normalAniType(s_defaultNormalAniType),
      _clickSoundName(s_defaultClickSoundName) {
    keepContentSize(true);
}

KQButton* KQButton::create(const std::string& file) {
    auto* button = new KQButton();
    if (!button->initWithFile(file, true)) {
        // Not yet in the autorelease pool, so a button that failed to load has to be deleted by
        // hand.
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}

KQButton* KQButton::create() { return engine::createWithInit<KQButton>(); }

// ---- title ----

void KQButton::addTitleLabel(engine::Label* label) {
    // Puts the middle of the label on the middle of the content: (100, 40) for a 200 x 80 button.
    // The position is worked out once, from the content size at the time of this call.
    label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    label->setPosition(_contentSize.width / 2, _contentSize.height / 2);
    getProtectedNode()->addChild(label, kTitleZOrder);
    _titleLabel = label;
}

// Lets font, size and colour be set before there is a text. The hidden placeholder counts as a
// title label, so after it the setters that take both a text and a font return without effect.
void KQButton::ensureTitleLabel() {
    if (_titleLabel) return;
    engine::Label* label = engine::Label::create();
    label->setVisible(false);
    addTitleLabel(label);
}

void KQButton::setTitle(const char* text) {
    ensureTitleLabel();
    const std::string value = text ? text : "";
    _titleLabel->setString(value);
    _titleLabel->setVisible(!value.empty());
}

void KQButton::setTitle(const std::string& text, const std::string& fontFile, float size,
                        const engine::Color3B& color) {
    if (_titleLabel) return;
    engine::Label* label = engine::Label::createWithTTF(text, fontFile, size);
    // With no label stored, a later call can still try another font.
    if (!label) return;
    label->setTextColor(engine::Color4B(color, 255));
    addTitleLabel(label);
}

void KQButton::setTitleSystemFont(const std::string& text, const std::string& fontName, float size,
                                  const engine::Color3B& color) {
    if (_titleLabel) return;
    engine::Label* label = engine::Label::createWithSystemFont(text, fontName, size);
    if (!label) return;
    label->setTextColor(engine::Color4B(color, 255));
    addTitleLabel(label);
}

void KQButton::setTitleFont(const std::string& fontFile) {
    ensureTitleLabel();
    // The whole config is read, changed in one field and set back, so the size and other settings
    // survive a change of font.
    engine::TTFConfig config = _titleLabel->getTTFConfig();
    config.fontFilePath = fontFile;
    _titleLabel->setTTFConfig(config);
}

void KQButton::setTitleColor(const engine::Color3B& color) {
    ensureTitleLabel();
    _titleLabel->setColor(color);
}

void KQButton::setTitleFontSize(float size) {
    ensureTitleLabel();
    engine::TTFConfig config = _titleLabel->getTTFConfig();
    // An empty font path marks a label that uses a system font, whose size is not kept in the TTF
    // config.
    if (config.fontFilePath.empty()) {
        _titleLabel->setSystemFontSize(size);
        return;
    }
    // Fractions are cut off: 24.7 becomes 24.
    config.fontSize = static_cast<float>(static_cast<int>(size));
    _titleLabel->setTTFConfig(config);
}

// ---- kinds ----

void KQButton::setClickAniType(ClickAniType kind) {
    // Before the button runs, the kind is only stored; onEnterTransitionDidFinish then makes a
    // button of kind 2 movable.
    _clickAniType = kind;
    // The squash follows the finger through the move steps.
    if (kind == 2 && isRunning()) setMoveAble(true);
}

void KQButton::setNormalAniType(NormalAniType kind) {
    _normalAniType = kind;
    // Before entry there is no base scale to animate from, so the loop waits for
    // onEnterTransitionDidFinish.
    if (isRunning()) playNormalAni();
}

// ---- animations ----

FiniteTimeAction* KQButton::scaleTo(float duration, float a, float b) const {
    // Factors are relative to the saved scale: with a base of 0.5, a factor of 1.2 leads to 0.6
    // and a factor of 1 leads back to rest. The saved scale is read when the action is built, not
    // when it runs.
    return engine::ScaleTo::create(duration, a * getSavedScaleX(), b * getSavedScaleY());
}

void KQButton::playNormalAni() {
    // Stopping the old loop first keeps two loops from pulling at the scale. For kind 0 or an
    // unknown kind this is all that happens.
    stopAllActionsByTag(kTagIdle);
    engine::ActionInterval* loop = nullptr;
    switch (_normalAniType) {
        case 1:
            // One round takes 5.6 s: the 5 s pause and six steps of 0.1 s, with peaks that fade
            // from 1.2 to 1.1.
            loop = Sequence::create(DelayTime::create(5), scaleTo(0.1f, 1.2f), scaleTo(0.1f, 1), scaleTo(0.1f, 1.15f),
                                    scaleTo(0.1f, 1), scaleTo(0.1f, 1.1f), scaleTo(0.1f, 1), nullptr);
            break;
        case 2:
            loop = Sequence::create(scaleTo(1, 0.8f), scaleTo(1, 1), nullptr);
            break;
        case 3:
            // One axis recovers while the other shrinks, which gives the squishing look.
            loop = Sequence::create(scaleTo(1, 0.95f, 1), scaleTo(1, 1, 0.95f), nullptr);
            break;
        default:
            return;
    }
    engine::Action* idle = engine::RepeatForever::create(loop);
    idle->setTag(kTagIdle);
    runAction(idle);
}

void KQButton::playJumpAni() {
    stopAllActionsByTag(kTagIdle);
    // The four moves add up to zero, so repeating them causes no drift. A hop takes 1.2 s, and
    // three hops with the 3 s rest make a round of 6.6 s.
    auto* hop = Sequence::create(engine::MoveBy::create(0.3f, engine::Vec2(0, 5)),
                                 engine::MoveBy::create(0.3f, engine::Vec2(0, -5)),
                                 engine::MoveBy::create(0.3f, engine::Vec2(0, -5)),
                                 engine::MoveBy::create(0.3f, engine::Vec2(0, 5)), nullptr);
    auto* jump = engine::RepeatForever::create(
        Sequence::create(engine::Repeat::create(hop, 3), DelayTime::create(3), nullptr));
    jump->setTag(kTagJump);
    runAction(jump);
}

bool KQButton::playClickAniScale() {
    // The tagged action itself serves as the lock: it runs for about 0.6 s, and once it is gone
    // the next click is accepted.
    if (getActionByTag(kTagClickBounce)) return false;
    stopAllActionsByTag(kTagIdle);
    stopAllActionsByTag(kTagJump);
    auto* bounce = Sequence::create(scaleTo(0.1f, 1.2f), scaleTo(0.1f, 1), scaleTo(0.1f, 1.15f), scaleTo(0.1f, 1),
                                    scaleTo(0.1f, 1.1f), scaleTo(0.1f, 1), CallFunc::create([this] { playNormalAni(); }),
                                    nullptr);
    bounce->setTag(kTagClickBounce);
    runAction(bounce);
    return true;
}

void KQButton::runPressSquash() {
    // Wider and flatter, and it stays so: the action has no way back, so the slide-out, the
    // release or a refused touch has to restore the scale.
    engine::Action* squash = scaleTo(0.1f, 1.1f, 0.8f);
    squash->setTag(kTagPress);
    runAction(squash);
}

void KQButton::runSlideOutBounce() {
    // The finger is still down here, so the idle loop is left to doEventTouchEnded.
    auto* bounce = Sequence::create(scaleTo(0.1f, 1.2f), scaleTo(0.1f, 1), scaleTo(0.1f, 1.12f), scaleTo(0.1f, 1),
                                    scaleTo(0.1f, 1.05f), scaleTo(0.1f, 1), nullptr);
    bounce->setTag(kTagSpringBack);
    runAction(bounce);
}

void KQButton::runReleaseBounce() {
    auto* bounce = Sequence::create(scaleTo(0.07f, 1.2f), scaleTo(0.1f, 1), scaleTo(0.08f, 1.1f), scaleTo(0.1f, 1),
                                    scaleTo(0.09f, 1.05f), scaleTo(0.1f, 1), CallFunc::create([this] { playNormalAni(); }),
                                    nullptr);
    bounce->setTag(kTagSpringBack);
    runAction(bounce);
}

void KQButton::runRestAfterSpringBack() {
    // Waits for what is left of the slide-out bounce: 0.2 s into its 0.6 s, remaining is 0.4. With
    // no such action the cast gives null and the wait is 0.
    float remaining = 0;
    if (auto* running = dynamic_cast<engine::ActionInterval*>(getActionByTag(kTagSpringBack)))
        remaining = running->getDuration() - running->getElapsed();
    if (remaining < 0) remaining = 0;
    auto* rest = Sequence::create(DelayTime::create(remaining), scaleTo(0, 1),
                                  CallFunc::create([this] { playNormalAni(); }), nullptr);
    // Shares the tag of the bounce, so a new press or onExit also cancels this pending restart.
    rest->setTag(kTagSpringBack);
    runAction(rest);
}

// ---- dispatchers ----

bool KQButton::doEventTouchAble(engine::Node* node, KQTouchEvent* event) {
    if (_clickAniType == 2) {
        // Both would pull against the squash, which starts before the base class has decided on
        // the touch.
        stopAllActionsByTag(kTagIdle);
        stopAllActionsByTag(kTagSpringBack);
        _pressed = true;
        runPressSquash();
    }
    const bool take = KQBase::doEventTouchAble(node, event);
    if (_clickAniType == 2 && !take) {
        // A refused touch never ends here: nothing else would undo the squash.
        stopAllActionsByTag(kTagPress);
        _pressed = false;
        setScale(getSavedScaleX(), getSavedScaleY());
        playNormalAni();
    }
    return take;
}

bool KQButton::doEventWillMoveTo(engine::Node* node, KQTouchEvent* event) {
    if (_clickAniType != 2) return KQBase::doEventWillMoveTo(node, event);
    // Only crossing the edge starts an action. Moves that stay on one side match _pressed and
    // leave the running animation alone.
    const bool inside = containsTouchLocation(event->touch);
    if (inside && !_pressed) {
        _pressed = true;
        stopAllActionsByTag(kTagSpringBack);
        runPressSquash();
    } else if (!inside && _pressed) {
        _pressed = false;
        stopAllActionsByTag(kTagSpringBack);
        stopAllActionsByTag(kTagPress);  // the squash must not pull against the bounce
        runSlideOutBounce();
    }
    // The base class still handles the move, but its answer is not passed on.
    KQBase::doEventWillMoveTo(node, event);
    return false;  // the button never moves
}

void KQButton::doEventTouchEnded(engine::Node* node, KQTouchEvent* event) {
    if (_clickAniType == 2) {
        if (_pressed) {
            stopAllActionsByTag(kTagSpringBack);
            stopAllActionsByTag(kTagPress);
            runReleaseBounce();
        } else {
            // Released (or cancelled) outside: the idle animation comes back too.
            runRestAfterSpringBack();
        }
        _pressed = false;
    }
    KQBase::doEventTouchEnded(node, event);
}

void KQButton::doEventClick(engine::Node* node, KQTouchEvent* event) {
    if (_clickAniType == 1 && !playClickAniScale()) return;  // a click inside the bounce is dropped
    // The player is tested too, because calling an empty std::function throws.
    if (!_clickSoundName.empty() && s_clickSoundPlayer) s_clickSoundPlayer(_clickSoundName, false, 1.0f);
    KQBase::doEventClick(node, event);
}

// ---- engine steps ----

void KQButton::onEnterTransitionDidFinish() {
    KQSpriteImageView::onEnterTransitionDidFinish();
    // Has to come before playNormalAni, whose actions are built from the saved scale.
    saveCurrentScale();
    // Tells onExit that there is a saved scale to return to; a button that leaves before its
    // transition finishes keeps its scale.
    _hasBaseScale = true;
    playNormalAni();
    if (_clickAniType == 2) setMoveAble(true);
}

void KQButton::onExit() {
    // Leave at rest: the scale seen at the next entry becomes the base scale.
    if (_hasBaseScale) {
        stopAllActionsByTag(kTagClickBounce);
        stopAllActionsByTag(kTagIdle);
        stopAllActionsByTag(kTagPress);
        stopAllActionsByTag(kTagSpringBack);
        setScale(getSavedScaleX(), getSavedScaleY());
        _pressed = false;
    }
    KQSpriteImageView::onExit();
}

// ---- clone ----

KQBase* KQButton::clone(bool withTouch, bool withPlainNodes) {
    KQButton* copy = KQButton::create();
    if (!copy) return nullptr;
    cloneInto(copy, withTouch, withPlainNodes);
    copy->_clickAniType = _clickAniType;
    copy->_normalAniType = _normalAniType;
    copy->_clickSoundName = _clickSoundName;
    if (_titleLabel) {
        const engine::TTFConfig& config = _titleLabel->getTTFConfig();
        engine::Label* label = config.fontFilePath.empty()
                                   ? engine::Label::createWithSystemFont(_titleLabel->getString(),
                                                                         _titleLabel->getSystemFontName(),
                                                                         _titleLabel->getSystemFontSize())
                                   : engine::Label::createWithTTF(config, _titleLabel->getString());
        if (label) {
            // The setters with a font store a text colour and setTitleColor sets the node colour,
            // so both are carried over.
            label->setTextColor(_titleLabel->getTextColor());
            label->setColor(_titleLabel->getColor());
            label->setVisible(_titleLabel->isVisible());
            copy->addTitleLabel(label);
            // addTitleLabel has just centred the label; this restores a position changed through
            // getTitleControl.
            label->setPosition(_titleLabel->getPosition());
        }
    }
    return copy;
}
