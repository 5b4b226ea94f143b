#pragma once
// Helpers for the preloader tests: the preload fixtures on the search path and a recorder of
// the preloader's two events.
#include <string>
#include <vector>

#include "engine/event/event_listener.h"

namespace kqtest {

// Puts tests/fixtures/preload first on the search path.
void usePreloadFixtures();

// Records every "AsyncPreloadStartNotification" and "AsyncPreloadCompleteNotification"
// while it lives, with the frame counter the test keeps.
class PreloadEventRecorder {
public:
    struct Entry {
        bool start = false;
        void* userData = nullptr;
        int frame = 0;
    };
    explicit PreloadEventRecorder(const int* frame = nullptr);
    ~PreloadEventRecorder();
    PreloadEventRecorder(const PreloadEventRecorder&) = delete;
    PreloadEventRecorder& operator=(const PreloadEventRecorder&) = delete;

    const std::vector<Entry>& entries() const { return _entries; }
    int starts(void* userData) const { return count(true, userData); }
    int completes(void* userData) const { return count(false, userData); }
    int startCount() const;
    int completeCount() const;

private:
    int count(bool start, void* userData) const;

    const int* _frame;
    std::vector<Entry> _entries;
    engine::EventListenerCustom* _startListener = nullptr;
    engine::EventListenerCustom* _completeListener = nullptr;
};

}  // namespace kqtest
