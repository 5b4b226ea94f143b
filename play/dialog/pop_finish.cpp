// The finish dialog's set-up: the layout and its nodes, the experience and level with the
// clothes a level-up grants, the close, and the handlers no node is wired to.
#include "play/dialog/pop_finish.h"

#include <algorithm>
#include <cstdio>

#include "app/common/common.h"
#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "app/config/message_template.h"
#include "app/host/kq_utils_host.h"
#include "app/loading/loading.h"
#include "app/state/game_save_data.h"
#include "engine/base/log.h"
#include "engine/io/user_default.h"
#include "engine/nodes/label.h"
#include "engine/nodes/progress_timer.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_log.h"

using engine::Node;
using engine::Vec2;

namespace {

// Builds the finish dialog and settles the experience won before anything is shown. create runs
// init, which loads the layout, hands it to the dialog kit and then calls updateData; that one
// reads the store, takes the won experience out of the game state and calls levelUp at most once.
// levelUp picks the clothes and dressIcons puts them on the icons. The show sequence later plays
// back what they leave in _levelUp, _level, _newExp, _need and _prizeCount, so these must be
// settled before show().
constexpr const char* kTag = "KQUtils";
constexpr int kPages = 9;
constexpr int kItemsPerPage = 4;
// A level-up grants clothes of this unlock type.
constexpr int kUnlockByLevel = 2;
constexpr const char* kLevelCaption = "common:level";
constexpr const char* kKeyExp = "npcExp";
constexpr const char* kKeyLevel = "npcLevel";
constexpr const char* kKeyNewEquip = "haveNewEquip";
constexpr const char* kKeyGirlShowIdx = "girlNewShowIdx";
constexpr const char* kKeyBoyShowIdx = "boyNewShowIdx";
constexpr int kHomeScene = 20;
// Where each prize holder hangs below its bone of the head.
const Vec2 kHolderOffset(0, -50);

std::string nameOf(const char* format, int i) {
    char name[32];
    std::snprintf(name, sizeof name, format, i);
    return name;
}

}  // namespace

PopFinish::PopFinish() = default;

PopFinish::~PopFinish() = default;

PopFinish* PopFinish::create(eFinishType kind, std::string text) {
    return engine::createWithInit<PopFinish>(kind, text);
}

bool PopFinish::init(eFinishType kind, const std::string& text) {
    if (!initLayerJson()) return false;
    if (!RHModalDialogEx::init(_layout, false)) {
        KQUtils::logDebug(__func__, "the dialog kit refused the finish layout");
        _layout = nullptr;
        return false;
    }
    // Comes last because it zeroes the won experience in the game state: a dialog that failed to
    // build must leave that experience untouched.
    updateData(kind, text, "");
    return true;
}

void PopFinish::onEnter() { RHModalDialogEx::onEnter(); }

void PopFinish::onEnterTransitionDidFinish() { RHModalDialogEx::onEnterTransitionDidFinish(); }

// ---- the layout ----

bool PopFinish::initLayerJson() {
    KQLayerJson* layout = KQLayerJson::create(kLayoutFile);
    if (!layout) {
        engine::logf(engine::LogLevel::Debug, kTag, "%s: cannot build %s", __func__, kLayoutFile);
        return false;
    }
    // Every node is found before any is changed, so a broken layout leaves no half-built dialog.
    std::string missing;
    auto need = [&missing](Node* node, const std::string& name) {
        if (!node && missing.empty()) missing = name;
    };
    KQSprite* closeButton = layout->getSubSprite("closeBtn");
    need(closeButton, "closeBtn");
    KQLayer* headLayer = layout->getSubLayer("headLayer");
    need(headLayer, "headLayer");
    KQLayer* progressLayer = layout->getSubLayer("progressLayer");
    need(progressLayer, "progressLayer");
    KQSprite* fill = layout->getSubSprite("frame_add");
    need(fill, "frame_add");
    engine::Label* label = layout->getSubLabel("levelLb");
    need(label, "levelLb");
    KQSkeletonAnimation* head = layout->getSubSkeleton("headSke");
    need(head, "headSke");
    KQSkeletonAnimation* items[4];
    KQSprite* icons[4];
    for (int i = 0; i < 4; ++i) {
        const std::string item = nameOf("itemSke%02d", i + 1);
        const std::string icon = nameOf("icon%02d", i + 1);
        items[i] = layout->getSubSkeleton(item);
        need(items[i], item);
        icons[i] = layout->getSubSprite(icon);
        need(icons[i], icon);
    }
    KQLayer* iconArea = layout->getSubLayer("iconArea");
    need(iconArea, "iconArea");
    if (!missing.empty()) {
        engine::logf(engine::LogLevel::Debug, kTag, "%s: %s has no %s", __func__, kLayoutFile, missing.c_str());
        return false;
    }

    _layout = layout;
    centreInWindow(layout);

    _closeButton = closeButton;
    _closeButton->setOnClick([this](Node* node, KQTouchEvent* event) { onCloseBtnClicked(node, event); });
    _closeButton->setVisible(false);

    _headLayer = headLayer;
    _headLayer->setVisible(false);
    _headLayer->saveCurrentScale();

    _progressLayer = progressLayer;
    _progressLayer->saveCurrentPosition();

    // The bar takes over the fill sprite's picture, place, parent and z-order. They are read while
    // the sprite is still in the layout, before removeSubNode takes it out.
    _bar = engine::ProgressTimer::create(fill);
    _bar->setType(engine::ProgressTimer::Type::BAR);
    _bar->setBarChangeRate(Vec2(1, 0));
    _bar->setMidpoint(Vec2(0, 0));
    _bar->setPosition(fill->getPosition());
    _bar->setPercentage(0);
    fill->getParent()->addChild(_bar, fill->getLocalZOrder());
    layout->removeSubNode("frame_add", true);

    _progressLayer->setVisible(false);
    _levelLabel = label;
    _headSkeleton = head;
    for (int i = 0; i < 4; ++i) {
        _items[i] = items[i];
        _icons[i] = icons[i];
        const std::string bone = nameOf("guadian%d", i + 1);
        // Unlike a missing node, a missing bone is only logged: the dialog is still built.
        if (!head->bindNodeToBone(items[i], bone, kHolderOffset, false, 0, false, 1))
            engine::logf(engine::LogLevel::Debug, kTag, "%s: the head has no bone %s", __func__, bone.c_str());
        items[i]->setVisible(false);
        // Held at its first frame until the prize comes in.
        if (engine::skel::TrackEntry* entry = items[i]->playAnimation("aniFinish", false, 0)) {
            items[i]->seekAnimation(entry, 0);
            items[i]->pauseAnimation(entry);
        }
        icons[i]->setVisible(false);
    }
    _iconArea = iconArea;
    return true;
}

// ---- experience and level ----

float PopFinish::barShare(int experience, int need) {
    if (need <= 0) return kBarSpan;
    // A caller adds kBarEmpty to turn the share into a percentage: 50 of 200 gives 50 * 89.172 /
    // 200 = 22.293, so the bar stands at 33.121.
    const float share = static_cast<float>(experience) * kBarSpan / static_cast<float>(need);
    return std::min(std::max(share, 0.0f), kBarSpan);
}

float PopFinish::barSeconds(int experience, int need) {
    if (need <= 0) return 0;
    return std::max(0.0f, static_cast<float>(experience) * kBarRunSeconds / static_cast<float>(need));
}

// Level 5 looks up "level05". Callers rely on the 0 for a missing row: updateData then never
// levels up, and barShare shows a full bar.
int PopFinish::levelNeed(int level) {
    const std::string key = nameOf("level%02d", level);
    const LevelTemplate* row = ConfigDataTemplate<LevelTemplate>::Tem(key);
    if (!row) {
        engine::logf(engine::LogLevel::Debug, kTag, "%s: no level row %s", __func__, key.c_str());
        return 0;
    }
    return row->exp;
}

// Tries each page and item key and skips those without a row. The order matters, since levelUp
// keeps only the first two and stores the page of the first.
std::vector<PopFinish::Prize> PopFinish::prizesOfLevel(int level) {
    std::vector<Prize> prizes;
    for (int page = 1; page <= kPages; ++page) {
        for (int item = 1; item <= kItemsPerPage; ++item) {
            char key[32];
            std::snprintf(key, sizeof key, "cloth%02d:%02d", page, item);
            const ClothTemplate* row = ConfigDataTemplate<ClothTemplate>::Tem(key);
            if (row && row->unlockType == kUnlockByLevel && row->unlockLevel == level)
                prizes.push_back({page, item, row->part});
        }
    }
    return prizes;
}

void PopFinish::setLevelText(int level) {
    char text[128];
    std::snprintf(text, sizeof text, "%s%d", MessageTemplate::getText(kLevelCaption).c_str(), level);
    _levelLabel->setString(text);
}

// The arguments are ignored; everything comes from the store and the game state. Stored 80, won 50
// and a need of 100 make a total of 130: levelUp takes off 100, and 30 is stored as experience of
// the next level.
void PopFinish::updateData(eFinishType, const std::string&, const std::string&) {
    _levelUp = false;
    _topLevel = false;
    engine::UserDefault* store = engine::UserDefault::getInstance();
    _storedExp = store->getIntegerForKey(kKeyExp, 0);
    _level = store->getIntegerForKey(kKeyLevel, 1);
    // A damaged store must not look up a row "level00" or shrink the experience.
    if (_level < 1) {
        engine::logf(engine::LogLevel::Debug, kTag, "%s: stored %s %d read as 1", __func__, kKeyLevel, _level);
        _level = 1;
    }
    if (_storedExp < 0) {
        engine::logf(engine::LogLevel::Debug, kTag, "%s: stored %s %d read as 0", __func__, kKeyExp, _storedExp);
        _storedExp = 0;
    }
    if (_level >= kTopLevel) {
        // The experience won stays in the game state and nothing is stored.
        _topLevel = true;
        _newExp = _storedExp;
        setLevelText(kTopLevel);
        return;
    }
    // Shows the level before any level-up; progressRun replaces the text once the bar is full.
    setLevelText(_level);
    GameSaveData* state = GameSaveData::getInstance();
    const int won = state->getGotExp();
    state->setGotExp(0);
    _need = levelNeed(_level);
    int total = _storedExp + won;
    // The bar starts at the stored experience, not at the total, because progressRun animates the
    // gain. This must precede levelUp, which replaces _need with the new level's.
    _bar->setPercentage(barShare(_storedExp, _need) + kBarEmpty);
    // A level without a need (a missing row) never levels up.
    if (_need > 0 && total >= _need) levelUp(total);
    _newExp = total;
    store->setIntegerForKey(kKeyExp, _newExp);
}

// total comes in as stored plus won and goes back as what is left after the old need. Only one
// level is taken: a rest that also covers the next need stays stored and raises the level at the
// next finish, unless level 15 has been reached.
void PopFinish::levelUp(int& total) {
    _levelUp = true;
    total -= _need;
    ++_level;
    _need = levelNeed(_level);
    std::vector<Prize> prizes = prizesOfLevel(_level);
    // Two clothes dress the two characters; with fewer, only those found are granted.
    if (prizes.size() < 2)
        engine::logf(engine::LogLevel::Debug, kTag, "%s: level %d grants %zu clothes, not 2", __func__, _level,
                     prizes.size());
    // dressIcons has two holders for each character, so a third prize would land on the other
    // character's holder or run past the four icons.
    if (prizes.size() > 2) prizes.resize(2);
    _prizeCount = static_cast<int>(prizes.size());

    const std::string event = nameOf("level_%d", _level);
    KQUtils::umengEvent1("level", event.c_str());
    engine::UserDefault* store = engine::UserDefault::getInstance();
    if (!prizes.empty()) store->setBoolForKey(kKeyNewEquip, true);
    dressIcons(prizes, true);
    dressIcons(prizes, false);
    if (!prizes.empty()) {
        store->setIntegerForKey(kKeyBoyShowIdx, prizes[0].page);
        store->setIntegerForKey(kKeyGirlShowIdx, prizes[0].page);
    }
    // The level is stored here and the matching rest of the experience by updateData right after
    // the return; the two values belong together.
    store->setIntegerForKey(kKeyLevel, _level);
}

// Prize k goes to holder k for the girl and k + 2 for the boy, so the boy's second prize lands in
// holder 3. hasPrize relies on this numbering.
void PopFinish::dressIcons(const std::vector<Prize>& prizes, bool girl) {
    const engine::Size area = _iconArea->getContentSize();
    for (size_t k = 0; k < prizes.size(); ++k) {
        const int holder = static_cast<int>(k) + (girl ? 0 : 2);
        KQSprite* icon = _icons[holder];
        char file[128];
        std::snprintf(file, sizeof file, "game/p031_cloth/cloth/%s_%s/%02d.png", prizes[k].part.c_str(),
                      girl ? "g" : "b", prizes[k].page);
        icon->loadSpriteTexture(file, false, true);
        _items[holder]->bindNodeToBone(icon, "guadian5", Vec2::ZERO, false, 0, false, 1);
        resetIconScale(icon, area.width, area.height);
        // Page 3, item 2 gives (3 - 1) * 4 + 2 = 10; the numbers run from 1 to 36.
        GameSaveData::getInstance()->addNewCloths((prizes[k].page - 1) * kItemsPerPage + prizes[k].item, girl);
    }
}

// The side that overshoots more sets the factor for both. At scale 1, a 200 x 150 picture in a 100
// x 100 area has ratios 2 and 1.5, so it is halved to 100 x 75. A null icon or an empty area
// changes nothing.
void PopFinish::resetIconScale(KQSprite* icon, float w, float h) {
    if (!icon || !(w > 0) || !(h > 0)) return;
    const engine::Size size = icon->getContentSize();
    const float sx = size.width / w;
    const float sy = size.height / h;
    if (sx >= sy && sx > 1)
        icon->setScale(icon->getScale() / sx);
    else if (sy > sx && sy > 1)
        icon->setScale(icon->getScale() / sy);
}

// holder % 2 is the prize's index: with one prize, holders 0 and 2 are used and 1 and 3 stay
// empty.
bool PopFinish::hasPrize(int holder) const { return holder % 2 < _prizeCount; }

// ---- closing ----

void PopFinish::close(int value) {
    // The value is kept in the callback because the kit's close receives only the kind. The
    // sequence is stopped first, before the scene change is asked for.
    setOnDialogClose([this, value](RHModalDialog*) {
        stopSequence();
        if (value != -1) return;
        GameSaveData::getInstance()->setIsBackGame(true);
        Loading::gotoScene(kHomeScene, nullptr);
    });
    RHModalDialog::close(kDialogKind);
}

// Waiting delays are not cancelled here; the sequence's steps check _closing and return. Nothing
// sets it back, so a closed dialog does not resume.
void PopFinish::stopSequence() {
    // The bar's looping sound would otherwise outlive the dialog when it closes mid-run.
    _closing = true;
    if (Common::sound.isPlaying(kStarSound)) Common::sound.stop(kStarSound);
}

// ---- handlers no node is wired to ----

void PopFinish::onOkBtnClicked(Node*, KQTouchEvent*) {
    Common::sound.play("Common:button");
    close(0);
}

void PopFinish::onSureBtnClicked(Node*, KQTouchEvent*) {
    // Calling an empty std::function would throw, so an unset callback is skipped.
    if (_sureCallback) _sureCallback();
    close(0);
}

void PopFinish::onCancelBtnClicked(Node*, KQTouchEvent*) { close(0); }

bool PopFinish::onLayerTouchAble(Node*, KQTouchEvent*) { return true; }

bool PopFinish::onLayerWillMoveTo(Node*, KQTouchEvent*) { return false; }

void PopFinish::onLayerTouchEnded(Node*, KQTouchEvent*) {}
