/*
 * Lays out a row of evenly spaced dot sprites and covers one of them with a marked sprite. New
 * images or a new count throw the children away and rebuild them in recreateSprites, which then
 * puts the selection back. A dot's tag is its index, which is how selection finds it. Count and
 * images may be set in either order, as nothing is built until both are there.
 */
#include "toolkit/scroll/kq_track_bar.h"

#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_log.h"

using engine::Node;
using engine::Vec2;

KQTrackBar* KQTrackBar::create() { return engine::createWithInit<KQTrackBar>(); }

bool KQTrackBar::init() {
    if (!KQLayer::init()) return false;
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

void KQTrackBar::setSpriteFile(const std::string& normalFile, const std::string& selectedFile, float scale,
                               float spacing) {
    _normalFile = normalFile;
    _selectedFile = selectedFile;
    _dotScale = scale;
    _dotSpacing = spacing;
    recreateSprites();
}

void KQTrackBar::setCount(int n) {
    if (n <= 0) return;
    _count = n;
    recreateSprites();
    setSelectIndex(1);
}

void KQTrackBar::recreateSprites() {
    removeAllChildrenWithCleanup(true);
    // The removal above drops the parent's hold on the marked sprite, so the pointer is cleared
    // before the early return below could leave it stale.
    _selectedDot = nullptr;
    if (_count <= 0 || _normalFile.empty()) return;

    KQSprite* selected = KQSprite::create(_selectedFile, true);
    engine::Size dot;
    if (selected) {
        selected->setScale(_dotScale);
        selected->setAnchorPoint(Vec2::ZERO);
        selected->setVisible(false);
        addChild(selected, kSelectedDotZOrder, kSelectedDotTag);
        _selectedDot = selected;
        dot = selected->getBoundingBox().size;
    } else {
        KQUtils::logDebug(__func__, _selectedFile);
    }

    float x = 0;
    for (int i = 0; i < _count; ++i) {
        KQSprite* normal = KQSprite::create(_normalFile, true);
        if (!normal) {
            KQUtils::logDebug(__func__, _normalFile);
            return;
        }
        normal->setScale(_dotScale);
        normal->setAnchorPoint(Vec2::ZERO);
        // Without a marked dot the normal dot gives the size.
        if (!selected && i == 0) dot = normal->getBoundingBox().size;
        normal->setPosition(x, 0);
        addChild(normal, 0, i);
        x += dot.width + _dotSpacing;
    }
    // The last dot has no gap after it: 3 dots 10 wide with spacing 4 sit at x 0, 14 and 28 and
    // give a width of 3 * 10 + 2 * 4 = 38.
    setContentSize(engine::Size(dot.width * _count + (_count - 1) * _dotSpacing, dot.height));

    // The marked dot keeps its index across a rebuild, so what shows matches the index.
    const int keep = _selectedIndex;
    // An index beyond a smaller new count is refused by setSelectIndex, and this -1 then stands,
    // with no dot marked.
    _selectedIndex = -1;
    setSelectIndex(keep);
}

void KQTrackBar::setSelectIndex(int index) {
    if (index < 0 || index >= _count) return;
    // Showing the old dot comes before hiding the new one, so selecting the same index again still
    // ends with that dot hidden under the mark.
    if (Node* old = _selectedIndex >= 0 ? getChildByTag(_selectedIndex) : nullptr) old->setVisible(true);
    Node* dot = getChildByTag(index);
    if (_selectedDot && dot) {
        _selectedDot->setPosition(dot->getPosition());
        _selectedDot->setVisible(true);
        dot->setVisible(false);
    }
    _selectedIndex = index;
}

KQBase* KQTrackBar::clone(bool withTouch, bool) {
    KQTrackBar* copy = KQTrackBar::create();
    if (!copy) return nullptr;
    copyProperties(this, copy, withTouch);
    copy->_normalFile = _normalFile;
    copy->_selectedFile = _selectedFile;
    copy->_dotScale = _dotScale;
    copy->_dotSpacing = _dotSpacing;
    copy->_count = _count;
    copy->recreateSprites();
    // The copy starts with index -1, so its rebuild marks nothing and the selection has to be set
    // afterwards.
    copy->setSelectIndex(_selectedIndex);
    return copy;
}
