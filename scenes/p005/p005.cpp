/*
 * Runs the scene around the throws: loading the layout fills the node pointers and per-pair
 * tables, and then the end of each stage starts the next. The boy's pipe animation delays the
 * monkeys' entrance, and monkey 3's completed "aniIn" leads to the guided throw or to the voice
 * wait and count-down. Per-monkey and per-thrower state lives in member arrays and is reached from
 * a skeleton through its user data. Touch handlers only start mouth animations; the completion
 * listeners decide when a mouth counts as open and when the scene finishes.
 */
#include "scenes/p005/p005.h"

#include <cstdio>
#include <cstdlib>

#include "app/common/common.h"
#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/base/log.h"
#include "play/utils/game_utils.h"
#include "play/utils/voice_wait.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/sprites/kq_sprite_ex.h"

using engine::Node;
using engine::Vec2;

bool P005::m_bDoneNovice = false;
int P005::SMonkeyData::iHasDoneNum = 0;
KQSkeletonAnimation* P005::SMonkeyData::curAni = nullptr;
KQSkeletonAnimation* P005::SMonkeyData::preAni = nullptr;
// The zeros are the boy with monkey 0 (index 0) and the girl with monkey 3 (index 7). The girl's
// height for monkey 2 is at 1 * 4 + 2 = 6.
const float P005::_fCurveH[8] = {0, 180, 180, 180, 180, 180, 180, 0};
const char* const P005::_strMonkeySoundId[kMonkeyCount] = {"P005:016", "P005:015", "P005:014", "P005:005"};

namespace {

PLoader s_loader(P005::kGameNumber, &P005::createSceneNode, &P005::asyncLoadSceneResource);

constexpr const char* kTag = "KQUtils";
// Monkeys 0 and 3 step in a little later than the middle two.
constexpr float kStepInDelay[P005::kMonkeyCount] = {0.2f, 0, 0, 0.2f};
constexpr float kPipeSoundDelay = 0.2f;
constexpr float kAfterPipe = 0.2f;
constexpr float kCloudSeconds = 20;
constexpr float kCloudTravel = 1600;
constexpr float kMouthMix = 0.1f;
constexpr const char* kMouthAnimations[] = {"aniMouseopen", "aniMouseidle", "aniMouseclose"};
// A poked sleeper rests this many seconds plus a draw of 0 to 5.
constexpr int kRestSeconds = 10;
constexpr int kRestSpread = 6;

}  // namespace

float P005::randomUnit() { return static_cast<float>(static_cast<double>(lrand48()) / 2147483648.0); }

// The cast is unchecked, so pass only a monkey skeleton set up by initMonkeys; a thrower's user
// data would be read as the wrong struct.
P005::SMonkeyData* P005::monkeyData(Node* monkey) {
    return monkey ? static_cast<SMonkeyData*>(monkey->getUserData()) : nullptr;
}

P005::SNpcData* P005::npcData(Node* thrower) {
    return thrower ? static_cast<SNpcData*>(thrower->getUserData()) : nullptr;
}

P005::~P005() {
    // The statics outlive the scene: a later scene must not find its monkeys there.
    for (KQSkeletonAnimation* monkey : m_monkeys) {
        if (!monkey) continue;
        // Clears the pointer only if it is one of this scene's own monkeys, so a value set by
        // another P005 object stays.
        if (SMonkeyData::curAni == monkey) SMonkeyData::curAni = nullptr;
        if (SMonkeyData::preAni == monkey) SMonkeyData::preAni = nullptr;
    }
}

// ---- registration ----

Node* P005::createSceneNode(void* data) {
    return createScene<P005>(data, true);
}

void P005::asyncLoadSceneResource() { KQLayerJsonPreload::getInstance()->asyncPreload(kLayoutFile, nullptr, nullptr); }

// ---- set-up ----

bool P005::init() {
    if (!PBase::init()) return false;
    initSceneJson(kLayoutFile);
    return true;
}

// The base call must come first: InitGame takes its nodes from getSceneJson() and leaves
// everything unset when that is null.
void P005::initSceneJson(const std::string& file) {
    PBase::initSceneJson(file);
    InitGame();
}

void P005::InitGame() {
    KQLayerJson* json = getSceneJson();
    if (!json) return;
    initNovicePieces();
    for (int i = 0; i < 3; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "cloud0%d", i + 1);
        m_clouds[i] = json->getSubSprite(name);
    }
    // Must run before initMonkeys, which copies the loaded m_paths entries into each monkey's own
    // map.
    initThrowTables();
    initThrowers();
    initMonkeys();
    SMonkeyData::iHasDoneNum = 0;
    SMonkeyData::preAni = nullptr;
    SMonkeyData::curAni = nullptr;
    m_noviceLine = json->getSubLayer("noviceline");
    // Once the guide has been played the finger stays null, and DoNoviceGuide then returns at
    // once.
    if (!m_bDoneNovice && !m_finger) {
        m_finger = json->getSubSkeleton("ani_finger");
        if (m_finger) m_finger->stopAllAnimation();
    }
}

// Fills end point, path and flight time for each served pair, each under its own numbering. For
// the girl and monkey 0 the marker is "girlend3", the path file is girl1.plist and the table row
// is "girl:1".
void P005::initThrowTables() {
    KQLayerJson* json = getSceneJson();
    char name[32];
    for (int m = 0; m < kMonkeyCount; ++m) {
        // The fallback for pairs that are not served and for markers the layout lacks.
        m_endPoint[kBoy][m] = m_endPoint[kGirl][m] = Vec2(572, 252);
        for (int t : {kBoy, kGirl}) {
            if (!serves(t, m)) continue;
            // The girl's markers count from her side: monkey 2 is her first.
            const int marker = t == kBoy ? m : 3 - m;
            const char* who = t == kBoy ? "boy" : "girl";
            std::snprintf(name, sizeof name, "%send%d", who, marker);
            if (Node* end = json->getSubNode(name)) m_endPoint[t][m] = end->getPosition();
            std::snprintf(name, sizeof name, "game/plist/%s%d.plist", who, m + 1);
            m_paths[t][m] = GameUtils::GetOneBezierConfig(name);
            std::snprintf(name, sizeof name, "%s:%d", who, m + 1);
            // Without a row the flight time keeps its initial 0 and only the warning tells of it.
            const fruitcurve* row = ConfigDataTemplate<fruitcurve>::Tem(name);
            if (row)
                m_flightTime[t][m] = row->flightTime;
            else
                engine::logf(engine::LogLevel::Warn, kTag, "%s: no flight time for %s", __func__, name);
        }
    }
}

void P005::initThrowers() {
    KQLayerJson* json = getSceneJson();
    const char* names[2] = {"boy", "girl"};
    for (int t : {kBoy, kGirl}) {
        KQSkeletonAnimation* npc = json->getSubSkeleton(names[t]);
        m_npcs[t] = npc;
        m_npcData[t].index = t;
        if (!npc) {
            engine::logf(engine::LogLevel::Warn, kTag, "%s: %s lacks %s", __func__, kLayoutFile, names[t]);
            continue;
        }
        npc->setCompleteListener([this, npc](int track, int loops) { onNpcAniComplete(track, loops, npc); });
        npc->setEventListener(
            [this, npc](int track, const engine::skel::Event* e) { NpcEventListener(track, e, npc); });
        // Points into a member array, so the address holds as long as the scene does.
        npc->setUserData(&m_npcData[t]);
    }
}

void P005::initMonkeys() {
    KQLayerJson* json = getSceneJson();
    KQLayer* touchAreas = json->getSubLayer("layer_monkeyTouch");
    char name[32];
    for (int m = 0; m < kMonkeyCount; ++m) {
        std::snprintf(name, sizeof name, "monkey%d", m + 1);
        KQSkeletonAnimation* monkey = json->getSubSkeleton(name);
        m_monkeys[m] = monkey;
        SMonkeyData& data = m_monkeyData[m];
        data.index = m;
        if (!monkey) {
            engine::logf(engine::LogLevel::Warn, kTag, "%s: %s lacks %s", __func__, kLayoutFile, name);
            continue;
        }
        monkey->setCompleteListener([this, monkey](int track, int loops) { onMonkeyComplete(track, loops, monkey); });
        monkey->setEventListener(
            [this, monkey](int track, const engine::skel::Event* e) { MonkeyEventListener(track, e, monkey); });
        monkey->noClickMoveEffect();
        monkey->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onMonkeyTouchAble(n, e); });
        monkey->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onMonkeyMove(n, e); });
        monkey->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onMonkeyEnd(n, e); });
        // Monkeys start hidden and deaf to touch. MonkeyStepInScreen shows them; the end of the
        // count-down enables them, except that the guided monkey is enabled earlier, when its
        // spotlight has grown.
        monkey->setEnabled(false, true);
        monkey->setVisible(false);
        monkey->setUserData(&data);
        std::snprintf(name, sizeof name, "%02d", m + 1);
        // The cast gives null for a missing layer or child, and that monkey then gets no custom
        // touch rectangle.
        if (auto* area = dynamic_cast<KQLayer*>(touchAreas ? touchAreas->getChildByName(name) : nullptr))
            monkey->setCustomizeTouchRect(area->getContentRectInWorld(), false);
        data.skeleton = monkey;
        data.mouseArea = dynamic_cast<KQLayer*>(monkey->getChildByName("mouseArea"));
        std::snprintf(name, sizeof name, "layer_wood%02d", m + 1);
        if (KQLayer* wood = json->getSubLayer(name)) {
            for (int s = 0; s < 3; ++s) {
                std::snprintf(name, sizeof name, "star%02d_front", s + 1);
                data.stars[s] = wood->getChildByName(name);
                if (data.stars[s]) data.stars[s]->setVisible(false);
            }
        }
        // The key order is (monkey, thrower), the reverse of the [thrower][monkey] order of
        // m_paths.
        for (int t : {kBoy, kGirl})
            if (serves(t, m)) data.paths[{m, t}] = m_paths[t][m];
    }
}

// ---- the intro ----

void P005::onEnterTransitionDidFinish() {
    Common::sound.play(kEntryVoice);
    PBase::onEnterTransitionDidFinish();
    DoBgCloudMove();
    NpcBlowPipe();
}

void P005::onNextButtonClick() { hideNextButton(); }

void P005::NpcBlowPipe() {
    KQSkeletonAnimation* boy = m_npcs[kBoy];
    if (!boy) return;
    boy->runActionDelay(kPipeSoundDelay, [] { Common::sound.play("P005:001"); });
    boy->playAnimation("aniAction", false, 0);
    boy->addAnimation("aniIdle", true, 0);
    // The delay is timed from the animation's own length: with an "aniAction" of 1.5 s the monkeys
    // would start to come in after 1.7 s. Without a boy this line is not reached.
    runActionDelay(GameUtils::getAnimationDuration(boy, "aniAction") + kAfterPipe, [this] { MonkeyStepInScreen(); });
}

void P005::MonkeyStepInScreen() {
    for (int m = 0; m < kMonkeyCount; ++m) {
        KQSkeletonAnimation* monkey = m_monkeys[m];
        if (!monkey) continue;
        monkey->runActionDelay(kStepInDelay[m], [monkey] {
            monkey->setVisible(true);
            // The end of "aniIn" is also a signal: for monkey 3, one of the later pair,
            // onMonkeyComplete answers it with DoBeginGameLogic.
            monkey->playAnimation("aniIn", false, 0);
            monkey->addAnimation("aniIdle", true, 0);
        });
    }
}

void P005::DoBeginGameLogic() {
    // On the first visit the fruit comes at once, with no count-down and the monkeys still
    // disabled; EndNoviceGuide runs the count-down afterwards. Later visits wait for the entry
    // voice and then count down.
    if (!m_bDoneNovice) {
        BindFruitToNpc();
        return;
    }
    // A voice that outlasts every check still lets the game start at the last one.
    VoiceWait::start(this, {kEntryVoice}, 0, [this] { countDownAction(Vec2::ZERO); }, true);
}

void P005::onCountDownActionFinish() {
    // This call skips the guided monkey, so the next line enables it separately; together they
    // open all four for play.
    SetNoNoviceMonkeyEnable(true);
    if (KQSkeletonAnimation* guided = m_monkeys[kNoviceMonkey]) guided->setEnabled(true, true);
    BindFruitToNpc();
}

void P005::SetNoNoviceMonkeyEnable(bool enable) {
    for (int m = 0; m < kMonkeyCount; ++m)
        if (m != kNoviceMonkey && m_monkeys[m]) m_monkeys[m]->setEnabled(enable, true);
}

// ---- the monkeys under the finger ----

bool P005::onMonkeyTouchAble(Node* node, KQTouchEvent*) {
    auto* monkey = dynamic_cast<KQSkeletonAnimation*>(node);
    SMonkeyData* data = monkeyData(node);
    if (!monkey || !data) return true;
    if (!m_bDoneNovice) onNoviceTouch(monkey);
    if (data->goodCount >= kGoodToSleep) {
        // A sleeper reacts only while it is in its "aniSleep02" loop and rested. The queue below
        // ends in that same loop, so it can be poked again later.
        if (monkey->getPlayingAnimationName(0) != "aniSleep02" || !data->canWake) return true;
        Common::sound.play("P005:010");
        monkey->playAnimation("aniSleep03", false, 0);
        monkey->addAnimation("aniSleep01", false, 0);
        monkey->addAnimation("aniSleep02", true, 0);
        data->canWake = false;
        // A remainder of 4, for instance, gives 4 + 10 = 14 s before the next poke counts.
        monkey->runActionDelay(static_cast<float>(lrand48() % kRestSpread + kRestSeconds),
                               [data] { data->canWake = true; });
        return true;
    }
    Common::sound.play(_strMonkeySoundId[data->index]);
    monkey->playAnimation("aniMouseopen", false, 0);
    // Speeds up the whole skeleton, so a 0.6 s opening takes 0.4 s. The scale must go back to 1
    // before other animations play: onMonkeyComplete does it when the mouth is open, onMonkeyEnd
    // when the finger lifts sooner.
    monkey->setTimeScale(kMouthOpenSpeed);
    // The 3 is the length of kMouthAnimations and must change with it.
    monkey->setAnimationMix(kMouthAnimations, 3, kMouthMix);
    return true;
}

bool P005::onMonkeyMove(Node*, KQTouchEvent*) { return false; }

void P005::onMonkeyEnd(Node* node, KQTouchEvent*) {
    auto* monkey = dynamic_cast<KQSkeletonAnimation*>(node);
    SMonkeyData* data = monkeyData(node);
    if (!monkey || !data) return;
    // Cleared on every lift, even when the monkey is asleep or eating and the closing animation
    // below is skipped so as not to cut into what is playing.
    data->mouthOpen = false;
    if (data->goodCount < kGoodToSleep && !data->eating) {
        monkey->setTimeScale(1);
        monkey->playAnimation("aniMouseclose", false, 0);
        monkey->addAnimation("aniIdle", true, 0);
        Common::sound.stop(_strMonkeySoundId[data->index]);
    }
    if (!m_bDoneNovice && data->index == kNoviceMonkey) onNoviceRelease(data);
}

void P005::onMonkeyComplete(int track, int, KQSkeletonAnimation* monkey) {
    SMonkeyData* data = monkeyData(monkey);
    if (!data) return;
    // Looping animations report here after each round too; names not listed below are ignored.
    const std::string name = monkey->getAnimationName(track);
    if (data->index == kNoviceMonkey)
        engine::logf(engine::LogLevel::Debug, kTag, "Monkey%d: Ani:%s", kNoviceMonkey + 1, name.c_str());
    if (name == "aniIn") {
        if (data->index == kMonkeyCount - 1) DoBeginGameLogic();
    } else if (name == "aniMouseopen") {
        monkey->setTimeScale(1);
        monkey->playAnimation("aniMouseidle", true, 0);
        // The mouth counts as open only now, not at the touch, so a short tap that ends before the
        // opening completes never sets this.
        data->mouthOpen = true;
        // Covers the case where the hold time ran out before the mouth was open. In the opposite
        // order the check in onNoviceTouch resumes the fruit, so whichever condition comes second
        // does it.
        if (!m_bDoneNovice && data->index == kNoviceMonkey && m_bNoviceHeld && m_bNoviceHoldDone)
            ResumeNoviceFruit(data);
    } else if (name == "aniEat") {
        monkey->setEnabled(true, true);
    }
}

// Neither the track nor the event is looked at: each event in a monkey's animations plays this
// sound.
void P005::MonkeyEventListener(int, const engine::skel::Event*, KQSkeletonAnimation*) {
    Common::sound.play("P005:003");
}

// ---- clouds ----

void P005::DoBgCloudMove() {
    const int k = static_cast<int>(lrand48() % 3);
    KQSprite* cloud = m_clouds[k];
    // The next drift is started only by the callback of a finished one, so returning here ends the
    // chain.
    if (!cloud || cloud->getActionByTag(kActionTag)) return;
    const float travel = k == 0 ? kCloudTravel : -kCloudTravel;
    auto* drift = engine::Sequence::create(engine::MoveBy::create(kCloudSeconds, Vec2(travel, 0)),
                                           engine::CallFunc::create([this, cloud] {
                                               // MoveBy is relative, so without going back to the
                                               // saved position each drift would begin 1600 units
                                               // further off.
                                               cloud->restoreSavedPosition(0);
                                               // The pause is 0.2, 0.5, 0.8 or 1.1 s.
                                               const float pause = static_cast<float>(lrand48() % 4) * 0.3f + 0.2f;
                                               cloud->runActionDelay(pause, [this] { DoBgCloudMove(); });
                                           }),
                                           nullptr);
    drift->setTag(kActionTag);
    cloud->runAction(drift);
}

// ---- the end ----

void P005::CheckGameEnd() {
    // Acts at exactly twelve, which is four monkeys with three good fruits each, so the total must
    // rise by single steps.
    if (m_iGoodTotal != kGoodToFinish) return;
    const engine::Rect& visible = getVisibleRect();
    showScore(Vec2(visible.getMidX(), visible.getMidY()), [this] { endThisGame(); }, 1.0f);
}

void P005::endThisGame() {
    for (int t : {kBoy, kGirl}) {
        KQSkeletonAnimation* npc = m_npcs[t];
        if (!npc) continue;
        SNpcData& data = m_npcData[t];
        if (data.fruit) {
            // The fruit is unbound from the hand before it leaves the tree, and the pointer is
            // cleared so that nothing uses the removed node.
            npc->removeBindNode(data.fruit);
            data.fruit->removeFromParent();
            data.fruit = nullptr;
        }
        // Both throwers loop this, but only the boy's first completed round leads to pGameFinish,
        // through onNpcAniComplete.
        npc->playAnimation("aniHappy", true, 0);
    }
    Common::sound.play("P005:011");
    Common::sound.play("P005:012");
}

void P005::onNpcAniComplete(int track, int, KQSkeletonAnimation* npc) {
    // The boy's happy loop completes again and again: the finish runs at the first.
    if (npc != m_npcs[kBoy] || npc->getAnimationName(track) != "aniHappy" || m_bFinished) return;
    // Set before the call, so a completion that arrives during or after the finish cannot start it
    // again.
    m_bFinished = true;
    pGameFinish();
}
