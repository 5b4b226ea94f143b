/*
 * Posts the foreground event synchronously through the director's dispatcher, so listeners it
 * reaches run before postComeToForeground returns.
 */
#include "engine/event/app_events.h"

#include "engine/event/event_dispatcher.h"
#include "engine/scene/director.h"

namespace engine {

const char* const EVENT_COME_TO_FOREGROUND = "event_come_to_foreground";

void postComeToForeground() {
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(EVENT_COME_TO_FOREGROUND);
}

}  // namespace engine
