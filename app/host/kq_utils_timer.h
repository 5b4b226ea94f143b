#pragma once
// The host bridge's timer object: carries the one-shot timers of the bridge (the pending
// answer's delivery and delayExecute) on the main thread's scheduler.
#include <functional>

#include "engine/base/ref.h"

class KQUtilsTimer : public engine::Ref {
public:
    // The timer object, made on first need. It lives for the whole process: schedules on it
    // must never outlive it.
    static KQUtilsTimer* getInstance();
    static bool hasInstance();

    // Schedules onTimer once, on the next scheduler tick; again before it ran: the same
    // schedule; from inside onTimer: a new one.
    void start();
    // Delivers the pending host answer.
    void onTimer(float dt);
    // Runs fn once, delay seconds later, under a key of its own ("_utilsTimer" and a counter).
    void execute(float delay, const std::function<void(float)>& fn);
    // Makes the timer object when there is none, then execute.
    static void delayExecute(float delay, const std::function<void(float)>& fn);
    // The number in the key of the last execute (0 before the first).
    static int getTimerKeyCounter();
};
