// The versus games' mode panel and winner's sign.
#include "play/utils/versus_panel.h"

#include "app/config/message_template.h"
#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/math/geometry.h"
#include "engine/nodes/label.h"
#include "engine/nodes/particle_system.h"
#include "engine/scene/node.h"
#include "play/utils/interaction.h"
#include "play/utils/preset_actions.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/layers/kq_layer.h"

using engine::Vec2;

// Prepares the mode panel before it is shown and animates the sign over the winner. The panel's
// set-up works on nodes looked up by name: without "frame_back" it stops before it changes
// anything, while a missing button only spoils the answer. The sign's animation is a chain in
// which the show preset runs first and its end callback starts the particles and the bobbing.
bool VersusPanel::initModePanel(KQLayer* panel, const engine::Rect& visible,
                                const std::function<void(engine::Node*, KQTouchEvent*)>& onClick) {
    engine::Node* frame = panel ? panel->getChildByName("frame_back") : nullptr;
    if (!frame) return false;
    // With a frame 400 high the panel stands 200 + 50 = 250 above the visible top.
    panel->setPosition(Vec2(visible.getMidX(), visible.getMaxY() + frame->getBoundingBox().size.height / 2 + 50));
    panel->saveCurrentPosition();
    struct Mode {
        const char* button;
        int tag;
        const char* text;
    };
    bool ok = true;
    for (const Mode& m : {Mode{"pve", 1, "common:player1"}, Mode{"pvp", 0, "common:player2"}}) {
        auto* button = dynamic_cast<KQButton*>(panel->getChildByName(m.button));
        if (!button) {
            ok = false;
            continue;
        }
        // Both buttons share one handler, so the tag is what tells it which mode was pressed.
        button->setTag(m.tag);
        button->setOnClick(onClick);
        if (auto* text = dynamic_cast<engine::Label*>(button->getChildByName("Text")))
            text->setString(MessageTemplate::getText(m.text));
    }
    return ok;
}

void VersusPanel::playWinnerSign(engine::Node* sign, int showKind) {
    if (!sign) return;
    auto bob = [sign] {
        if (auto* particle = dynamic_cast<engine::ParticleSystemQuad*>(sign->getChildByName("Particle")))
            particle->resetSystem();
        auto* up = engine::EaseSineInOut::create(engine::MoveBy::create(1, Vec2(0, 5)));
        auto* down = engine::EaseSineInOut::create(engine::MoveBy::create(2, Vec2(0, -5)));
        // Up 5 in one second and down 5 in two add up to zero, so the endless repeat doesn't
        // drift.
        sign->runAction(engine::RepeatForever::create(presets::sequence({up, down})));
    };
    // The bob waits for the show action to end, so the two don't move the sign at the same time.
    Interaction::showWithEndFunc(sign, showKind, engine::CallFunc::create(bob));
}
