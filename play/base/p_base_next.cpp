// The scene base's next button in the upper right corner, with its particles and its
// pulsing tip, and the praise pop-up.
#include <cstdio>
#include <string>

#include "app/common/common.h"
#include "app/config/message_template.h"
#include "app/launch/screen_scale.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/base/log.h"
#include "engine/nodes/label.h"
#include "play/base/p_base.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "play/utils/particle_system_quad_ex.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_utils.h"

namespace {
// Builds, shows and hides the next button and runs the praise pop-up. initNextButton leaves the
// button hidden and disabled; showNextButton plays the entrance, and onNextButtonShown enables
// touches and starts the particles once it ends. A release on the button leads through
// onNextButtonClick to hideNextButton. A visible photo button slides aside on show and back by the
// same distance on hide. For the praise, initScore must run first to load the layout and record
// the label scales that showScore works from.
constexpr const char* kTag = "KQUtils";
// The index ties four things together: label, recorded scale, text key and voice. Index 2 means
// Bravo, tips03 and girl_praise03, so reordering the names would pair labels with the wrong text
// and voice.
constexpr const char* kScoreLabels[4] = {"Goodjob", "Prettygood", "Bravo", "Welldone"};
// The praise's run: the spring, the rise, the rise with the fade.
constexpr float kScoreSpring = 0.2f;
constexpr float kScoreRise = 0.5f;
constexpr float kScoreFade = 0.5f;
}  // namespace

// ---- next button ----

void PBase::initNextButton() {
    _nextButton = KQSprite::create("button/next.png", true);
    // _nextButton stays null after a failed load. Showing, hiding, tipping and moving the button
    // each return early on null, so the scene runs on without it.
    if (!_nextButton) {
        engine::logf(engine::LogLevel::Debug, kTag, "%s: cannot load button/next.png", __func__);
        return;
    }
    _nextButton->setName("nextButton");
    _nextButton->setScale(TO_SCALE_HEIGHT);
    _nextButton->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    const engine::Size size = _nextButton->getContentSize();
    // The anchor is the centre, so half the size comes off as well as the margin of 10. With a
    // right edge at 1000 and a button 100 wide, x is 1000 - 50 - 10 = 940.
    _nextButton->setPosition(engine::Vec2(_visibleSize.width + _visibleOrigin.x - size.width / 2 - 10,
                                          _visibleSize.height + _visibleOrigin.y - size.height / 2 - 10));

    KQSprite* button = _nextButton;
    button->setOnTouchAble([button](engine::Node*, KQTouchEvent*) {
        Common::sound.play("Common:button");
        // The tip pulses the button, so it has to end before the press sets its own scale.
        Interaction::stopTip(button);
        button->setScale(1.1f);
        return true;
    });
    // The button never moves; a finger that slides off it ends the touch there.
    button->setOnWillMoveTo([button](engine::Node*, KQTouchEvent* event) {
        if (!GameUtils::isTouchInsideNode(event->touch, button, engine::Size(1, 1))) button->endThisTouch(event->touch);
        return false;
    });
    button->setOnTouchEnded([this, button](engine::Node*, KQTouchEvent* event) {
        button->setScale(1.0f);
        // The release point is tested again, so that only a touch that ends on the button counts
        // as a click.
        if (GameUtils::isTouchInsideNode(event->touch, button, engine::Size(1, 1))) onNextButtonClick();
    });
    button->setVisible(false);
    button->noClickMoveEffect();
    button->setEnabled(false, true);
    _topLayer->addChild(button, kInterfaceZ);
    button->saveCurrentPosition();

    _nextParticle = ParticleSystemQuadEx::create("particles/next.plist", true);
    if (!_nextParticle) {
        engine::logf(engine::LogLevel::Debug, kTag, "%s: cannot load particles/next.plist", __func__);
        return;
    }
    _nextParticle->setName("nextParticle");
    // The particles are a sibling of the button, not a child, so they do not follow it. Each
    // method that shows or shifts the button has to copy its position again.
    _nextParticle->setPosition(button->getPosition());
    _nextParticle->stopSystem();
    // One step lower in the same parent, so the particles are drawn behind the button.
    _topLayer->addChild(_nextParticle, kInterfaceZ - 1);
}

void PBase::showNextButton() {
    // Returning for a visible button also keeps the photo button from being shifted a second time.
    if (!_nextButton || _nextButton->isVisible()) return;
    const float room = _nextButton->getContentSize().width + 10;
    if (_photoButton && _photoButton->isVisible())
        _photoButton->runAction(engine::MoveBy::create(0.1f, engine::Vec2(-room, 0)));
    Common::sound.play("P001:002");
    if (_nextParticle) _nextParticle->setPosition(_nextButton->getPosition());
    // The button was left disabled by initNextButton or hideNextButton and stays so during the
    // entrance; the end callback enables it.
    Interaction::showWithEndFunc(_nextButton, 0, engine::CallFunc::create([this] { onNextButtonShown(); }));
}

void PBase::onNextButtonShown() {
    _nextButton->setEnabled(true, true);
    if (_nextParticle) {
        _nextParticle->setVisible(true);
        // Restarts the emission that initNextButton or hideNextButton stopped.
        _nextParticle->resetSystem();
    }
    Interaction::tip(_nextButton, 0, 3.0f, 0, true, 5.0f, 1.0f, nullptr, nullptr);
}

void PBase::hideNextButton() {
    // Has to come before the photo button moves: a repeated call would otherwise push it right by
    // another button width plus 10.
    if (!_nextButton || Interaction::isHide(_nextButton) || !_nextButton->isVisible()) return;
    const float room = _nextButton->getContentSize().width + 10;
    if (_photoButton && _photoButton->isVisible())
        _photoButton->runAction(engine::MoveBy::create(0.1f, engine::Vec2(room, 0)));
    Interaction::stopTip(_nextButton);
    _nextButton->setEnabled(false, true);
    if (_nextParticle) _nextParticle->stopSystem();
    // Must come before the hide below; in the other order it would also stop any action the hide
    // had started on the button.
    _nextButton->stopAllActions();
    Interaction::hide(_nextButton, 1, 0, 1, engine::Vec2(Interaction::kHideInPlace, Interaction::kHideInPlace), false,
                      nullptr, nullptr);
    if (_nextParticle) _nextParticle->stopSystem();
}

void PBase::onNextButtonClick() { hideNextButton(); }

void PBase::addNextButtonTip() {
    if (!_nextButton) return;
    _nextButton->setEnabled(true, true);
    if (_nextParticle) {
        // Particles restarted for a hidden button would glow alone in the corner, so only the
        // position is updated then.
        if (_nextButton->isVisible()) _nextParticle->resetSystem();
        _nextParticle->setPosition(_nextButton->getPosition());
    }
    // The two holders own their values until this method returns; get() only lends them to the
    // call.
    auto delay = UnionData::create(3.0f);
    auto interval = UnionData::create(3.0f);
    Interaction::tipDefault(_nextButton, 0, delay.get(), nullptr, nullptr, interval.get());
}

void PBase::updateNextButtonPosition(const engine::Vec2& offset) {
    if (!_nextButton) return;
    // The offset is relative, so calls add up: from y 500, two calls with -20 end at 460. Button,
    // saved position and particles are updated together to stay in step.
    _nextButton->setPosition(_nextButton->getPosition() + offset);
    _nextButton->saveCurrentPosition();
    if (_nextParticle) _nextParticle->setPosition(_nextButton->getPosition());
}

// ---- praise ----

void PBase::initScore() {
    // Keeps a repeated call from adding a second layout and from recording scales that showScore
    // has already changed.
    if (_scoreJson) return;
    _scoreJson = KQLayerJson::create("game/json/common.json");
    if (!_scoreJson) {
        engine::logf(engine::LogLevel::Debug, kTag, "%s: cannot build game/json/common.json", __func__);
        return;
    }
    _scoreJson->setName("praiseLayout");
    _scoreJson->setPosition(engine::Vec2(kScoreParkedAt, kScoreParkedAt));
    addChild(_scoreJson, kScoreZ);
    for (int i = 0; i < 4; ++i) {
        engine::Label* label = _scoreJson->getSubLabel(kScoreLabels[i]);
        // The scale as designed, read before any praise runs. A missing label gets 1, and
        // showScore takes its fallback when it picks that index.
        _scoreScale[i] = label ? label->getScale() : 1.0f;
        if (!label) engine::logf(engine::LogLevel::Debug, kTag, "%s: the praise has no label %s", __func__, kScoreLabels[i]);
    }
}

void PBase::showScore(const engine::Vec2& position, const Callback& callback, float k) {
    const Callback done = callback ? callback : [] {};
    const int i = KQUtils::randomInt(4);
    // Null when initScore has not run or failed, or when the layout lacks the label; each case
    // takes the path without praise.
    engine::Label* label = _scoreJson ? _scoreJson->getSubLabel(kScoreLabels[i]) : nullptr;
    if (!label) {
        // Without the praise the scene still goes on, as late as the praise would have ended.
        engine::logf(engine::LogLevel::Debug, kTag, "%s: no praise label %s", __func__, kScoreLabels[i]);
        // Runs on the scene because there is no label to carry it: 0.2 + 0.5 + 0.5 = 1.2 seconds,
        // then the callback.
        runAction(engine::Sequence::create(engine::DelayTime::create(kScoreSpring + kScoreRise + kScoreFade),
                                           engine::CallFunc::create(done), nullptr));
        return;
    }
    _scoreJson->setVisible(true);
    _scoreJson->setPosition(position);
    // A label from an earlier praise may still be visible, so each one is hidden before the chosen
    // one is turned on.
    for (const char* name : kScoreLabels)
        if (engine::Label* other = _scoreJson->getSubLabel(name)) other->setVisible(false);

    label->setVisible(true);
    label->setString(MessageTemplate::getText("commontips:tips0" + std::to_string(i + 1)));
    // The scale the spring settles at: a k of 1.2 with a designed scale of 0.5 gives 0.6.
    const float s = k * _scoreScale[i];
    label->setScale(0.5f * s * k);
    // Position and opacity are reset because an earlier run leaves the label 20 higher and faded
    // to 0.
    label->setPosition(engine::Vec2::ZERO);
    label->setOpacity(255);

    char voice[32];
    std::snprintf(voice, sizeof voice, "Common:girl_praise%02d", i + 1);
    Common::sound.play(voice);
    GameUtils::playParticle(label, "particles/commontips.plist", engine::Vec2::ZERO, kParticleZ, true);

    // Springs past s and back, rises 10, then rises 10 more while fading. The label is hidden
    // before the callback, so a callback that starts another praise does not have its label hidden
    // by this run.
    label->runAction(engine::Sequence::create(
        engine::Show::create(), engine::EaseBackOut::create(engine::ScaleTo::create(kScoreSpring, s)),
        engine::MoveBy::create(kScoreRise, engine::Vec2(0, 10)),
        engine::Spawn::create(engine::FadeOut::create(kScoreFade), engine::MoveBy::create(kScoreFade, engine::Vec2(0, 10)),
                              nullptr),
        engine::Hide::create(), engine::CallFunc::create(done), nullptr));
}
