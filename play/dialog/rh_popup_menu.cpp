// The pop-up menu: a main button whose row and column of buttons fly out towards the
// window's centre and back under it.
#include "play/dialog/rh_popup_menu.h"

#include <algorithm>

#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/scene/director.h"
#include "toolkit/button/kq_button.h"

using engine::Vec2;

// Keeps two ordered lists of button tags, a row and a column, and moves those buttons between a
// resting place at the main button and their open places. Buttons are looked up by tag each time,
// so a tag without a button is passed over. Opening places them one step apart; closing sends them
// home, or to a slot beside the main button if the tag is also in a fixed list. Both directions
// work out the steps afresh and give their moves one action tag, so a new move can stop the old
// one. Without a main button, neither happens.
RHPopupMenu::RHPopupMenu() { setInvisibleBackKey(true); }

RHPopupMenu* RHPopupMenu::create(const MenuCallback& callback) {
    return engine::createWithInit<RHPopupMenu>(callback);
}

bool RHPopupMenu::init(const MenuCallback& callback) {
    if (!RHToolbar::init(callback)) return false;
    // The layer hears every touch of the window, only to close itself; it never takes one,
    // so the touch goes on to whatever lies below.
    setClickAble(true);
    noClickMoveEffect();
    setTouchSwallowsTouches(false);
    setCustomizeTouchRect(engine::Rect(Vec2::ZERO, engine::Director::getInstance()->getWinSize()), false);
    // The flag is read at each touch, so setAutoCloseMenu takes effect at any time. With the menu
    // already closed, closeMenu returns without reporting a click.
    setOnTouchAble([this](engine::Node*, KQTouchEvent*) {
        if (_autoCloseMenu) closeMenu(true, false);
        return false;
    });
    return true;
}

// The list buttons were added at (0, 0) and get their first real places here. The layout waits for
// this point because the steps depend on the main button's world position, and so on where the
// layer sits in the scene.
void RHPopupMenu::onEnter() {
    RHToolbar::onEnter();
    closeLists(false);
}

// ---- buttons ----

KQButton* RHPopupMenu::setMainButton(const std::string& image, float x, float y, int tag, float scale,
                                     const std::string& pressedSuffix, const std::string& secondSuffix, int z,
                                     int touchPriority) {
    // The tag is recorded even if the button can't be created; opening and closing then find no
    // main button and do nothing.
    _mainButtonTag = tag;
    KQButton* button = addButton(image, x, y, tag, scale, pressedSuffix, secondSuffix, z, touchPriority);
    if (button) _mainButtonSize = button->getContentScaleSize();
    return button;
}

// The order of the add calls is the order outwards from the main button. The button is not placed
// here: the next layout, opening or closing does that.
KQButton* RHPopupMenu::addListedButton(std::vector<int>& list, const std::string& image, int tag, float scale,
                                       const std::string& pressedSuffix, const std::string& secondSuffix,
                                       int touchPriority) {
    list.push_back(tag);
    return addButton(image, 0, 0, tag, scale, pressedSuffix, secondSuffix, 0, touchPriority);
}

KQButton* RHPopupMenu::addHorizontalButton(const std::string& image, int tag, float scale,
                                           const std::string& pressedSuffix, const std::string& secondSuffix,
                                           int touchPriority) {
    return addListedButton(_horizontalTags, image, tag, scale, pressedSuffix, secondSuffix, touchPriority);
}

KQButton* RHPopupMenu::addVerticalButton(const std::string& image, int tag, float scale,
                                         const std::string& pressedSuffix, const std::string& secondSuffix,
                                         int touchPriority) {
    return addListedButton(_verticalTags, image, tag, scale, pressedSuffix, secondSuffix, touchPriority);
}

// The tag goes into two lists: the horizontal one gives its place while open, the fixed one its
// place while closed. Both need it, since closeList walks only the horizontal list.
KQButton* RHPopupMenu::addFixedHorizontalButton(const std::string& image, int tag, float scale,
                                                const std::string& pressedSuffix, const std::string& secondSuffix,
                                                int touchPriority) {
    _fixedHorizontalTags.push_back(tag);
    return addHorizontalButton(image, tag, scale, pressedSuffix, secondSuffix, touchPriority);
}

KQButton* RHPopupMenu::addFixedVerticalButton(const std::string& image, int tag, float scale,
                                              const std::string& pressedSuffix, const std::string& secondSuffix,
                                              int touchPriority) {
    _fixedVerticalTags.push_back(tag);
    return addVerticalButton(image, tag, scale, pressedSuffix, secondSuffix, touchPriority);
}

KQButton* RHPopupMenu::setVerticalMoreGameButton(const std::string& image, int tag, float scale,
                                                 const std::string& pressedSuffix, const std::string& secondSuffix,
                                                 int, int touchPriority) {
    return addFixedVerticalButton(image, tag, scale, pressedSuffix, secondSuffix, touchPriority);
}

// The fixed list is left alone, so a fixed tag keeps its closed slot whatever its place in the new
// order. Without a main button only the list is stored, to be laid out later.
void RHPopupMenu::setHorizontalButtonTags(const std::vector<int>& tags) {
    _horizontalTags = tags;
    if (KQButton* main = getButtonByTag(_mainButtonTag))
        closeList(main, _horizontalTags, _fixedHorizontalTags, rowStep(main), false);
}

void RHPopupMenu::setVerticalButtonTags(const std::vector<int>& tags) {
    _verticalTags = tags;
    if (KQButton* main = getButtonByTag(_mainButtonTag))
        closeList(main, _verticalTags, _fixedVerticalTags, columnStep(main), false);
}

void RHPopupMenu::setMainButtonTag(int tag) {
    _mainButtonTag = tag;
    // The steps follow the size of the button that is main now.
    if (KQButton* main = getButtonByTag(tag)) _mainButtonSize = main->getContentScaleSize();
    closeLists(false);
}

// Closing comes before the tags are erased, so the button is still listed and flies back with the
// others. The removal delay of 0.5 s outlasts the 0.2 s move. An unknown tag leaves the lists
// untouched.
void RHPopupMenu::removeItem(int tag) {
    KQButton* button = getButtonByTag(tag);
    if (!button) return;
    if (_opened) {
        closeMenu(true, false);
        // It stays for the closing move.
        button->runActionDelayRemoveSelf(kRemoveDelay);
    } else {
        button->removeFromParentAndCleanup(true);
    }
    for (std::vector<int>* list : {&_horizontalTags, &_verticalTags, &_fixedHorizontalTags, &_fixedVerticalTags})
        list->erase(std::remove(list->begin(), list->end(), tag), list->end());
}

// For a tag listed twice, the first place counts. closeList relies on -1 for a missing tag: adding
// 1 turns it into rank 0.
int RHPopupMenu::getTagIndex(const std::vector<int>& list, int tag) {
    auto it = std::find(list.begin(), list.end(), tag);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// ---- opening and closing ----

Vec2 RHPopupMenu::rowStep(KQButton* main) const {
    // The side is judged in window coordinates, since the layer itself may be moved. In a window
    // 1000 wide, a main button 80 wide at x 900 with a space of 10 gives -90, so the row runs
    // left; at x 500 or less it gives +90.
    const Vec2 world = convertToWorldSpace(main->getPosition());
    const float step = _mainButtonSize.width + static_cast<float>(_buttonSpace);
    const bool rightHalf = world.x > engine::Director::getInstance()->getWinSize().width / 2;
    return Vec2(rightHalf ? -step : step, 0);
}

Vec2 RHPopupMenu::columnStep(KQButton* main) const {
    // The same rule for the height: above the middle the column runs down, otherwise up.
    const Vec2 world = convertToWorldSpace(main->getPosition());
    const float step = _mainButtonSize.height + static_cast<float>(_buttonSpace);
    const bool upperHalf = world.y > engine::Director::getInstance()->getWinSize().height / 2;
    return Vec2(0, upperHalf ? -step : step);
}

void RHPopupMenu::openMenu(bool report) {
    if (_opened) return;
    KQButton* main = getButtonByTag(_mainButtonTag);
    if (!main) return;
    // Set before refreshMainButton, which picks the image from this flag.
    _opened = true;
    openList(main, _horizontalTags, rowStep(main));
    openList(main, _verticalTags, columnStep(main));
    refreshMainButton();
    // The tool bar's, so the menu is not toggled again.
    if (report) RHToolbar::onMenuButtonClick(main, nullptr);
}

// With force, a closed menu runs its closing moves again, which brings stray buttons home. If the
// main button is missing, the open state stays as it was.
void RHPopupMenu::closeMenu(bool report, bool force) {
    if (!_opened && !force) return;
    KQButton* main = getButtonByTag(_mainButtonTag);
    if (!main) return;
    closeLists(true);
    _opened = false;
    refreshMainButton();
    if (report) RHToolbar::onMenuButtonClick(main, nullptr);
}

// The inner calls don't report, so the callback hears at most one click for each toggle.
void RHPopupMenu::toggleMenu(bool report) {
    if (_opened)
        closeMenu(false, false);
    else
        openMenu(false);
    if (report)
        if (KQButton* main = getButtonByTag(_mainButtonTag)) RHToolbar::onMenuButtonClick(main, nullptr);
}

void RHPopupMenu::onMenuButtonClick(engine::Node* node, KQTouchEvent* event) {
    // Toggled before the click is passed on, so a callback that asks isOpened gets the new state.
    if (node && node == getButtonByTag(_mainButtonTag)) toggleMenu(false);
    RHToolbar::onMenuButtonClick(node, event);
}

// With the main button at x 100 and a step of 90, the buttons land at 190, 280 and 370. Only the
// end points are fixed: each move starts wherever its button is, even halfway through closing.
void RHPopupMenu::openList(KQButton* main, const std::vector<int>& tags, const Vec2& step) {
    Vec2 position = main->getPosition();
    for (int tag : tags) {
        KQButton* button = getButtonByTag(tag);
        if (!button) continue;  // a missing tag takes no step
        position += step;
        button->stopActionByTag(kActionTag);
        // Show comes first because a closed list has hidden its buttons. The tag is set on the
        // whole sequence, so stopping it also stops the move inside.
        engine::Action* move = engine::Sequence::create(
            engine::Show::create(), engine::EaseBackOut::create(engine::MoveTo::create(kMoveDuration, position)),
            nullptr);
        move->setTag(kActionTag);
        button->runAction(move);
    }
}

// The slot beside the main button follows the order of the fixed list, not of the full one. With
// tags 5, 6, 7 and fixed tags 7, 5, button 7 rests one step out, 5 two steps out, and 6 goes home
// and is hidden.
void RHPopupMenu::closeList(KQButton* main, const std::vector<int>& tags, const std::vector<int>& fixedTags,
                            const Vec2& step, bool animated) {
    const Vec2 home = main->getPosition();
    const int mainZ = main->getLocalZOrder();
    for (size_t i = 0; i < tags.size(); ++i) {
        KQButton* button = getButtonByTag(tags[i]);
        if (!button) continue;
        // A move of the other direction still running would fight this one.
        button->stopActionByTag(kActionTag);
        const int fixedRank = getTagIndex(fixedTags, tags[i]) + 1;  // 0: not fixed
        const Vec2 target = home + step * static_cast<float>(fixedRank);
        if (animated) {
            engine::Action* move = nullptr;
            // Hiding waits until the move has ended, so the button is seen sliding under the main
            // one. A fixed button gets no Hide.
            if (fixedRank == 0)
                move = engine::Sequence::create(engine::MoveTo::create(kMoveDuration, target), engine::Hide::create(),
                                                nullptr);
            else
                move = engine::MoveTo::create(kMoveDuration, target);
            move->setTag(kActionTag);
            button->runAction(move);
        } else {
            // Only ever hides: a fixed button keeps the visibility it had.
            if (fixedRank == 0) button->setVisible(false);
            button->setPosition(target);
            // Under the main button, in list order.
            button->setLocalZOrder(mainZ - 1 - static_cast<int>(i));
        }
    }
}

// The steps are computed on each call, so a main button that has moved to the other half of the
// window turns its lists round.
void RHPopupMenu::closeLists(bool animated) {
    KQButton* main = getButtonByTag(_mainButtonTag);
    if (!main) return;
    closeList(main, _horizontalTags, _fixedHorizontalTags, rowStep(main), animated);
    closeList(main, _verticalTags, _fixedVerticalTags, columnStep(main), animated);
}

// Reads _opened, so call it after the flag has changed.
void RHPopupMenu::refreshMainButton() {
    KQButton* main = getButtonByTag(_mainButtonTag);
    if (!main) return;
    if (_opened)
        main->loadSpriteTextureAddSuffix("_", "opened", false);
    else
        main->loadSpriteTextureRemoveSuffix("_", false);
}
