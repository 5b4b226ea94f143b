#pragma once
// Helpers for the app shell's tests: a record of what the shell's links and the test scenes
// saw (with the engine clock's milliseconds), stand-ins for the loading screen's links, a
// preloader stand-in that posts the preload events, and two test scenes under numbers no
// real scene uses.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/loading/p_loader.h"

class Loading;

namespace engine {
class Node;
}

namespace kqtest {

struct ShellEvent {
    std::string what;
    int64_t ms;
};

// Everything recorded, in order.
std::vector<ShellEvent>& shellEvents();
void recordShell(const std::string& what);
// The names alone, in order.
std::vector<std::string> shellWhats();
// The time of the first record of what; -1 when there is none.
int64_t shellTime(const std::string& what);
int shellCount(const std::string& what);

// The loading screen's links: layouts are nodes named after their file (the second one
// with the sub-layer "things" holding the skeleton "ani_loading"), and the task count is
// the preloader stand-in's.
void installLoadingStandIns();

// The preloader stand-in: request posts a start event and counts a task; complete takes one
// back and posts a completion event.
void preloadRequest();
void preloadComplete();
int preloadTasks();
// How many requests the busy scene's preloader makes (default 1).
void setBusySceneRequests(int n);
// What the busy scene's preloader adds to its record ("preload busy" + probe()); none when empty.
void setBusyPreloadProbe(const std::function<std::string()>& probe);

// Test scenes: the quiet one queues nothing, the busy one queues its requests. Each build
// records "built <name>" and gives a node named so, whose user data is the data handed on.
constexpr GameNumber kQuietScene = 90;
constexpr GameNumber kBusyScene = 91;

// Steps frames of dt until pred holds (checked after each step); false when it never did.
bool stepUntil(const std::function<bool()>& pred, int maxFrames, float dt);
// Steps until the loading screen starts fading onto the next scene; the engine clock's ms
// then, or -1 when it did not within maxFrames.
int64_t stepUntilShown(int maxFrames, float dt);
// The loading layer of the running scene, or of the scene a running transition leaves; null.
Loading* runningLoading();
// The running scene's child of that name, or null.
engine::Node* runningChild(const std::string& name);

}  // namespace kqtest
