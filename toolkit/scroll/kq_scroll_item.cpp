/*
 * Builds strip items around nodes that already exist or around sprites made from image files.
 */
#include "toolkit/scroll/kq_scroll_item.h"

#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/touch/kq_base.h"
#include "toolkit/utils/kq_log.h"

KQScrollItem* KQScrollItem::create(KQBase* content, float width, float height) {
    engine::Node* node = content ? content->nodeInstance() : nullptr;
    if (!node) {
        KQUtils::logDebug(__func__, "item without content");
        return nullptr;
    }
    auto* item = new KQScrollItem();
    // Only the node is held by reference; the KQBase pointer beside it is a plain one.
    item->_node = node;
    item->_base = content;
    item->_width = width;
    item->_height = height;
    item->autorelease();
    return item;
}

engine::Vector<KQScrollItem> KQScrollItem::create(const std::vector<std::string>& files, float x, float y,
                                                  float scale) {
    engine::Vector<KQScrollItem> items;
    for (size_t i = 0; i < files.size(); ++i) {
        KQSprite* sprite = KQSprite::create(files[i], true);
        if (!sprite) {
            KQUtils::logDebug(__func__, files[i]);
            continue;
        }
        // The tag is the item's place in the result, not in files: with the second of three files
        // missing, the tags are 0 and 1.
        sprite->setTag(static_cast<int>(items.size()));
        sprite->setPosition(x, y);
        sprite->setScale(scale);
        const engine::Size& size = sprite->getContentSize();
        // An image 100 wide at scale 0.5 claims a slot of 50.
        items.pushBack(create(sprite, size.width * sprite->getScaleX(), size.height * sprite->getScaleY()));
    }
    return items;
}
