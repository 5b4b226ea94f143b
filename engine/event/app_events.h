#pragma once
// The custom events the engine posts around the application's life cycle.
// Application::enterForeground posts EVENT_COME_TO_FOREGROUND after the application's own
// foreground step, so nodes that keep GL objects (lost with the context on a device) can
// build them again.
namespace engine {

extern const char* const EVENT_COME_TO_FOREGROUND;  // "event_come_to_foreground"

// Dispatches EVENT_COME_TO_FOREGROUND on the director's event dispatcher, at once.
// Main thread only.
void postComeToForeground();

}  // namespace engine
