/*
 * Records the preloader's start and complete events in the order they arrive, so a test can count
 * them or look at single entries. The constructor registers two listeners that append to one
 * shared list, and the destructor takes them off again. The count methods work from that list
 * alone.
 */
#include "support/preload_support.h"

#include "engine/event/event.h"
#include "engine/event/event_dispatcher.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "support/test_support.h"
#include "toolkit/preload/kq_layer_json_preload.h"

namespace kqtest {

void usePreloadFixtures() { engine::FileUtils::getInstance()->addSearchPath(fixture("preload") + "/", true); }

PreloadEventRecorder::PreloadEventRecorder(const int* frame) : _frame(frame) {
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    // The outer lambda is called once per listener and fixes the start flag; the inner one is the
    // callback that runs on each event.
    auto record = [this](bool start) {
        return [this, start](engine::EventCustom* event) {
            // The counter is read through the pointer when the event arrives, so it must outlive
            // the recorder. Without a counter the frame is 0.
            _entries.push_back(Entry{start, event->getUserData(), _frame ? *_frame : 0});
        };
    };
    _startListener = engine::EventListenerCustom::create(KQLayerJsonPreload::kStartNotification, record(true));
    _completeListener = engine::EventListenerCustom::create(KQLayerJsonPreload::kCompleteNotification, record(false));
    dispatcher->addEventListenerWithFixedPriority(_startListener, 1);
    dispatcher->addEventListenerWithFixedPriority(_completeListener, 1);
}

PreloadEventRecorder::~PreloadEventRecorder() {
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    // The callbacks hold this, so an event after destruction would write to a dead list if the
    // listeners stayed registered.
    dispatcher->removeEventListener(_startListener);
    dispatcher->removeEventListener(_completeListener);
}

int PreloadEventRecorder::count(bool start, void* userData) const {
    int n = 0;
    for (const Entry& e : _entries)
        if (e.start == start && e.userData == userData) ++n;
    return n;
}

int PreloadEventRecorder::startCount() const {
    int n = 0;
    for (const Entry& e : _entries) n += e.start ? 1 : 0;
    return n;
}

// An entry is either a start or a complete, so five entries with three starts leave two completes.
int PreloadEventRecorder::completeCount() const { return static_cast<int>(_entries.size()) - startCount(); }

}  // namespace kqtest
