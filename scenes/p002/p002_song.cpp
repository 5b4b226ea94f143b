// The music house's song play: loading the chosen melody, the song clock and the candies
// that fall along the note lines, the wait on the oldest candy, the key matching, and the
// finish with the song's music, the restart and the end.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/common/common.h"
#include "app/host/kq_host_text.h"
#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "engine/base/log.h"
#include "engine/nodes/particle_system.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "scenes/p002/p002.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_utils.h"

using engine::Node;
using engine::Vec2;

// How long the finish lets each song's music run before gameEnd, in seconds, indexed by song
// number minus 1: song 4 gets 40.
const float P002::s_songSeconds[kSongs] = {24, 33, 23, 40, 24, 23};

namespace {

constexpr int kLines = 8;
constexpr float kPulseUp = 1.2f;
constexpr float kPulseDown = 0.8f;
constexpr float kPulseUpSeconds = 0.5f;
constexpr float kPulseDownSeconds = 1.0f;
constexpr float kCopyFadeSeconds = 0.3f;
constexpr int kEffectZ = 999999;
// On the scale of 0 to 255 this is 40 percent.
constexpr uint8_t kShadowOpacity = 102;
constexpr float kShadowFadeSeconds = 0.5f;
constexpr float kRestartDelay = 0.5f;

}  // namespace

// Depends on the song chosen at the moment of the call, so a caller that resets m_iChosenSong must
// take the key first. Song 4 gives "BGM:004".
std::string P002::songMusicKey() const { return KQHostText::format("BGM:%03d", m_iChosenSong); }

// ---- loading a song ----

bool P002::initMusicData() {
    // Returns true when the song can start, or when none is chosen. The old song's state is
    // cleared before anything can fail, so a refused song leaves no candies and no running clock.
    updateDefaultAni(m_iChosenSong != 0);
    if (m_iChosenSong == 0) return true;
    m_iRightCount = 0;
    m_fSongClock = 0;
    m_bPaused = false;
    unscheduleUpdate();
    m_iNextNote = 0;
    m_notes.clear();
    m_times.clear();
    // removeCandy does not touch the list, which is what lets this loop walk it; the list is
    // emptied afterwards.
    for (KQSprite* candy : m_candies) removeCandy(candy);
    m_candies.clear();

    const std::string key = KQHostText::format("music%02d", m_iChosenSong);
    const MusicHouseTemplate* row = ConfigDataTemplate<MusicHouseTemplate>::Tem(key);
    if (!row) {
        engine::logf(engine::LogLevel::Warn, "KQUtils", "P002: no melody \"%s\"", key.c_str());
        return false;
    }
    m_fSpeed = row->speed;
    std::vector<std::string> pieces;
    GameSaveData::split(row->notes, ":", pieces);
    bool notesValid = true;
    for (const std::string& piece : pieces) {
        // Empty pieces are skipped, so a trailing separator does no harm: "3:11:5:" gives three
        // notes. Text that is no number becomes 0 and fails the range check below.
        if (piece.empty()) continue;
        const int note = std::atoi(piece.c_str());
        // A note off every line could never be played, and the song never end.
        notesValid = notesValid && note >= 1 && note <= 2 * kLines;
        m_notes.push_back(note);
    }
    pieces.clear();
    GameSaveData::split(row->times, ":", pieces);
    for (const std::string& piece : pieces)
        if (!piece.empty()) m_times.push_back(static_cast<float>(std::atof(piece.c_str())));
    // Each candy needs a note and a time: what one list has beyond the other is never played.
    const size_t notes = std::min(m_notes.size(), m_times.size());
    if (m_notes.size() != m_times.size())
        engine::logf(engine::LogLevel::Warn, "KQUtils", "P002: \"%s\" has %zu notes and %zu times; %zu are played",
                     key.c_str(), m_notes.size(), m_times.size(), notes);
    // Trimming matters for the end as well: checkIsRight finishes the song when the right presses
    // reach m_notes.size(), so notes that never fall must not be counted.
    m_notes.resize(notes);
    m_times.resize(notes);

    bool anyTemplate = false;
    if (KQLayerJson* json = getSceneJson())
        for (int n = 1; n <= kCandyTemplates && !anyTemplate; ++n)
            anyTemplate = json->getSubBase(KQHostText::format("candy%02d", n)) != nullptr;
    // The speed must be above 0 because createOneGamut divides the length of the line by it.
    if (notes == 0 || !notesValid || m_fSpeed <= 0 || !anyTemplate || !m_gamutLayer) {
        // Nothing could fall, so nothing could be played right: no song to start.
        engine::logf(engine::LogLevel::Warn, "KQUtils", "P002: \"%s\" cannot be played", key.c_str());
        // With empty lists the clock spawns nothing and checkIsRight cannot reach the finish.
        m_notes.clear();
        m_times.clear();
        return false;
    }
    return true;
}

// Takes the candy and its pulsing copy, if it has one, off the screen. The entry in m_candies is
// left for the caller to clear.
void P002::removeCandy(KQSprite* candy) {
    if (Node* copy = dynamic_cast<Node*>(candy->getUserRef())) {
        // Keeps the copy alive while the candy lets go of it, so that it can still be removed from
        // its parent.
        engine::RefPtr<Node> held(copy);
        candy->setUserRef(nullptr);
        copy->removeFromParent();
    }
    candy->removeFromParent();
}

// ---- the clock, the spawner and the wait ----

void P002::startGameAndUpdate() {
    // resumeGameAndUpdate does nothing unless the play is paused, so the first start is presented
    // to it as a resume.
    m_bPaused = true;
    resumeGameAndUpdate();
}

void P002::resumeGameAndUpdate() {
    if (!m_bPaused) return;
    m_bPaused = false;
    scheduleUpdate();
    for (KQSprite* candy : m_candies) candy->resume();
    // An arrived candy called for its wait while the play already waited: wait at once.
    if (!m_candies.empty() && !m_candies.front()->getActionByTag(kFallTag)) pauseGameAndUpdate();
}

// The clock stands still during a wait, because the update is unscheduled then. Note times
// therefore count playing time, and a slow player does not get a pile of late candies.
void P002::update(float dt) {
    KQLayer::update(dt);
    m_fSongClock += dt;
    // At most one candy is made per frame; two notes with the same time fall one frame apart.
    if (m_iNextNote < static_cast<int>(m_times.size()) && m_fSongClock >= m_times[m_iNextNote]) {
        createOneGamut(m_notes[m_iNextNote]);
        ++m_iNextNote;
    }
}

void P002::createOneGamut(int note) {
    KQLayerJson* json = getSceneJson();
    if (!json || !m_gamutLayer) return;
    // Drawn among the templates the layout has, so every note gets its candy.
    std::vector<KQBase*> templates;
    for (int n = 1; n <= kCandyTemplates; ++n)
        if (KQBase* candy = json->getSubBase(KQHostText::format("candy%02d", n))) templates.push_back(candy);
    if (templates.empty()) return;
    KQBase* source = templates[static_cast<size_t>(KQUtils::randomInt(static_cast<int>(templates.size())))];
    const int line = note <= kLines ? note : note - kLines;
    Node* start = m_gamutLayer->getChildByName(KQHostText::format("startPos%02d", line));
    Node* end = m_gamutLayer->getChildByName(KQHostText::format("endPos%02d", line));
    if (!start || !end) {
        engine::logf(engine::LogLevel::Warn, "KQUtils", "P002: note %d has no line", note);
        return;
    }
    KQBase* copy = source->cloneToNode(m_gamutLayer, start->getLocalZOrder(), false, true);
    auto* candy = copy ? dynamic_cast<KQSprite*>(copy->nodeInstance()) : nullptr;
    if (!candy) return;
    // The tag is the line, which checkIsRight compares with the key. The user tag keeps the full
    // note for the upper eight and 0 for the others, which is how keySoundKey tells them apart.
    candy->setTag(line);
    candy->setUserTag(note <= kLines ? 0.0f : static_cast<float>(note));
    // Added at the back, so the front is always the oldest candy, the one to be played next.
    m_candies.push_back(candy);
    candy->setPosition(start->getPosition());
    const float seconds = start->getPosition().distance(end->getPosition()) / m_fSpeed;
    auto* fall = engine::Sequence::create(engine::MoveTo::create(seconds, end->getPosition()),
                                          engine::CallFunc::create([this] { pauseGameAndUpdate(); }), nullptr);
    // The tag lets resumeGameAndUpdate tell a falling candy from an arrived one, whose fall action
    // has ended.
    fall->setTag(kFallTag);
    candy->runAction(fall);
}

void P002::pauseGameAndUpdate() {
    // The first candy to arrive starts the wait; further calls change nothing until the play
    // resumes.
    if (m_bPaused) return;
    m_bPaused = true;
    unscheduleUpdate();
    // The falls are actions of the candies themselves and would run on if just the clock stopped.
    for (KQSprite* candy : m_candies) candy->pause();
    if (m_candies.empty()) return;
    KQSprite* oldest = m_candies.front();
    // A candy that was already waited for keeps the copy it has.
    if (oldest->getUserRef()) return;
    // The candy's own actions are paused, so it is hidden and a copy pulses in its place. The copy
    // is not in m_candies, hence pausing and resuming pass it by.
    oldest->setVisible(false);
    KQSprite* copy = KQSprite::create(oldest->getSpriteFileName(), true);
    if (!copy) return;
    copy->setPosition(oldest->getPosition());
    copy->setScaleX(oldest->getScaleX());
    copy->setScaleY(oldest->getScaleY());
    copy->setRotation(oldest->getRotation());
    copy->saveCurrentScale();
    oldest->getParent()->addChild(copy, oldest->getLocalZOrder());
    oldest->setUserRef(copy);
    // ScaleTo takes absolute values, so the pulse is worked out from the copy's own scale: at 0.5
    // it swings between 0.6 and 0.4.
    const float s = copy->getSavedScale();
    copy->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::ScaleTo::create(kPulseUpSeconds, kPulseUp * s),
                                 engine::ScaleTo::create(kPulseDownSeconds, kPulseDown * s), nullptr)));
}

// ---- the keys against the oldest candy ----

void P002::checkIsRight(int key) {
    // Only the oldest candy can be played, whether it is still falling or already waiting. Any
    // other key just sounds and costs nothing.
    if (!m_candies.empty() && m_candies.front()->getTag() == key) {
        KQSprite* candy = m_candies.front();
        Node* end = m_gamutLayer ? m_gamutLayer->getChildByName(KQHostText::format("endPos%02d", key)) : nullptr;
        KQLayerJson* json = getSceneJson();
        KQBase* fireworks = json ? json->getSubBase("fireworks") : nullptr;
        // The fireworks are an extra for a candy close to the end of its line; one hit earlier
        // still counts as right.
        if (end && fireworks && candy->getPosition().distance(end->getPosition()) <= kFireworksRadius) {
            if (KQBase* shown = fireworks->cloneToNode(m_gamutLayer, end->getLocalZOrder(), false, true)) {
                Node* node = shown->nodeInstance();
                node->setPosition(end->getPosition());
                Interaction::show(node, 3, 0, 1.0f, 0.3f, nullptr,
                                  engine::CallFunc::create([node] { node->removeFromParent(); }));
            }
        }
        // The copy exists only if the play waited for this candy. It fades out on its own, so the
        // link is cut before the candy goes.
        if (auto* copy = dynamic_cast<Node*>(candy->getUserRef())) {
            copy->stopAllActions();
            copy->runAction(engine::Sequence::create(engine::FadeOut::create(kCopyFadeSeconds),
                                                     engine::RemoveSelf::create(), nullptr));
            candy->setUserRef(nullptr);
        }
        GameUtils::playParticle(candy, "particles/music.plist", Vec2::ZERO, kEffectZ, true);
        // The candy leaves the list before the resume, which walks m_candies and looks at the new
        // front.
        m_candies.erase(m_candies.begin());
        candy->removeFromParent();
        resumeGameAndUpdate();
        ++m_iRightCount;
    }
    if (!m_notes.empty() && m_iRightCount >= static_cast<int>(m_notes.size()) && m_iChosenSong != 0) {
        // Reset at once, so that another press before the finish begins cannot start a second one.
        m_iRightCount = 0;
        setP002ItemTouchAble(false);
        runActionDelay(kFinishDelay, [this] { playingFinish(); });
    }
}

// ---- the finish ----

void P002::playingFinish() {
    // Arms gameEnd, which both the OK button and the music timer can call.
    m_bFinished = true;
    KQLayerJson* json = getSceneJson();
    if (!json) return;
    if (KQBase* restart = json->getSubBase("restartBtn"))
        restart->setOnClick([this](Node* n, KQTouchEvent* e) { onRestartBtnClicked(n, e); });
    if (KQBase* ok = json->getSubBase("okBtn"))
        ok->setOnClick([this](Node* n, KQTouchEvent* e) { onOKBtnClicked(n, e); });
    if (Node* at = json->getSubNode("finishParticlesPos"))
        showScore(at->getParent()->convertToWorldSpace(at->getPosition()), nullptr, 1.0f);
    runActionDelay(kFinishShowDelay, [this] {
        KQLayerJson* layout = getSceneJson();
        const std::string music = songMusicKey();
        // If this music is already playing, neither it nor the end timer is started again.
        if (m_iChosenSong >= 1 && m_iChosenSong <= kSongs && !Common::sound.isPlaying(music)) {
            Common::sound.play(music);
            auto* timer = engine::Sequence::create(engine::DelayTime::create(s_songSeconds[m_iChosenSong - 1]),
                                                   engine::CallFunc::create([this] { gameEnd(); }), nullptr);
            // Tagged so that a restart can stop it.
            timer->setTag(kEndTimerTag);
            runAction(timer);
        }
        if (Node* shadow = layout->getSubNode("shadowBg"))
            shadow->runAction(engine::FadeTo::create(kShadowFadeSeconds, kShadowOpacity));
        layout->playAnimation("aniIn", true, false, nullptr, nullptr);
        if (m_musicFire) {
            m_musicFire->setVisible(true);
            m_musicFire->resetSystem();
        }
    });
}

void P002::gameEnd() {
    // Whichever of the OK button and the timer comes first ends the game; the flag makes the other
    // call do nothing.
    if (!m_bFinished) return;
    m_bFinished = false;
    const std::string music = songMusicKey();
    if (Common::sound.isPlaying(music)) Common::sound.stop(music);
    if (m_musicFire) m_musicFire->stopSystem();
    if (KQLayerJson* json = getSceneJson()) json->playAnimation("aniOut", true, false, nullptr, nullptr);
    pGameFinish();
}

void P002::onOKBtnClicked(Node*, KQTouchEvent*) { gameEnd(); }

void P002::onRestartBtnClicked(Node* node, KQTouchEvent*) {
    // Without this the timer of the finished song would still call gameEnd after the restart.
    stopActionByTag(kEndTimerTag);
    // Taken before m_iChosenSong goes to 0, or the key would name the wrong music.
    const std::string music = songMusicKey();
    if (Common::sound.isPlaying(music)) Common::sound.stop(music);
    if (m_musicFire) m_musicFire->stopSystem();
    m_iChosenSong = 0;
    updateDefaultAni(false);
    KQBase* restart = KQBase::convertToKQBase(node);
    // Off until the delay has passed, so a second click cannot start another restart meanwhile.
    if (restart) restart->setEnabled(false, true);
    KQLayerJson* json = getSceneJson();
    if (json) {
        json->playAnimation("aniOut", true, false, nullptr, nullptr);
        if (Node* shadow = json->getSubNode("shadowBg")) shadow->runAction(engine::FadeOut::create(kShadowFadeSeconds));
    }
    runActionDelay(kRestartDelay, [this, restart] {
        if (restart) restart->setEnabled(true, true);
        // Lifts the lock that checkIsRight set when the last candy was played.
        setP002ItemTouchAble(true);
        startMusicButtonTip();
    });
}
