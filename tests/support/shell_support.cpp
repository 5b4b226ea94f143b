/*
 * Runs the loading screen on placeholder layouts and a simulated preloader, and keeps one timed
 * list of what happened. Building a scene, preloading the busy one or creating a layout adds to
 * that list, and the query functions search it by exact text. The task count is shared state:
 * requests raise it, completions lower it, and the installed link reports it. Install the links
 * before a loading screen needs them, then step the director and check the list.
 */
#include "support/shell_support.h"

#include "app/loading/loading.h"
#include "app/loading/loading_links.h"
#include "engine/base/clock.h"
#include "engine/event/event_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "engine/scene/transition.h"
#include "support/test_support.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"

namespace kqtest {
namespace {

int s_tasks = 0;
int s_busyRequests = 1;
std::function<std::string()> s_busyProbe;

engine::Node* buildScene(const std::string& name, void* data) {
    recordShell("built " + name);
    engine::Node* node = engine::Node::create();
    node->setName(name);
    node->setUserData(data);
    return node;
}

engine::Node* createQuiet(void* data) { return buildScene("quiet", data); }
engine::Node* createBusy(void* data) { return buildScene("busy", data); }
void preloadBusy() {
    // The probe runs before the requests are made, so it reports the state at the start of the
    // preload.
    recordShell(s_busyProbe ? "preload busy" + s_busyProbe() : std::string("preload busy"));
    for (int i = 0; i < s_busyRequests; ++i) preloadRequest();
}

PLoader s_quietRecord(kQuietScene, createQuiet, nullptr);
PLoader s_busyRecord(kBusyScene, createBusy, preloadBusy);

engine::Node* createLayout(const std::string& file) {
    recordShell("layout " + file);
    engine::Node* layout = engine::Layer::create();
    layout->setName(file);
    if (file == "game/json/loading2.json") {
        engine::Node* things = engine::Layer::create();
        things->setName("things");
        layout->addChild(things);
        if (KQSkeletonAnimation* skeleton = KQSkeletonAnimation::createWithFile(fixture("toolkit_skeleton/kid"), 1)) {
            skeleton->setName("ani_loading");
            things->addChild(skeleton);
        }
    }
    return layout;
}

}  // namespace

std::vector<ShellEvent>& shellEvents() {
    // A local static is built on first use, so recording works even during static initialisation.
    static std::vector<ShellEvent> events;
    return events;
}

void recordShell(const std::string& what) { shellEvents().push_back({what, engine::Clock::millisecond()}); }

std::vector<std::string> shellWhats() {
    std::vector<std::string> out;
    for (const ShellEvent& e : shellEvents()) out.push_back(e.what);
    return out;
}

int64_t shellTime(const std::string& what) {
    for (const ShellEvent& e : shellEvents())
        if (e.what == what) return e.ms;
    return -1;
}

int shellCount(const std::string& what) {
    int n = 0;
    for (const ShellEvent& e : shellEvents()) n += e.what == what;
    return n;
}

void installLoadingStandIns() {
    LoadingLinks& links = LoadingLinks::get();
    links.createLayout = createLayout;
    // Reads the count at each call, so the link follows later requests and completions.
    links.preloadTaskCount = [] { return s_tasks; };
}


void preloadRequest() {
    // Counted before the event goes out, so a listener that asks for the task count already sees
    // this request.
    ++s_tasks;
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(Loading::kStartNotification);
}

void preloadComplete() {
    // Lowered before the event too: after a single request, the listener to its completion reads
    // 0.
    --s_tasks;
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(Loading::kCompleteNotification);
}

int preloadTasks() { return s_tasks; }

void setBusySceneRequests(int n) { s_busyRequests = n; }

void setBusyPreloadProbe(const std::function<std::string()>& probe) { s_busyProbe = probe; }

bool stepUntil(const std::function<bool()>& pred, int maxFrames, float dt) {
    // A frame runs before each check, so a condition that already holds still costs one step, and
    // maxFrames 0 gives false without asking.
    for (int i = 0; i < maxFrames; ++i) {
        engine::Director::getInstance()->step(dt);
        if (pred()) return true;
    }
    return false;
}

int64_t stepUntilShown(int maxFrames, float dt) {
    // When nothing is loading at the call, this gives the time after a single frame.
    bool shown = stepUntil([] { return !Loading::s_isLoading; }, maxFrames, dt);
    return shown ? engine::Clock::millisecond() : -1;
}

Loading* runningLoading() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    // While the loading layer fades out, it is in the transition's outgoing scene.
    if (auto* transition = dynamic_cast<engine::TransitionScene*>(scene)) scene = transition->getOutScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* loading = dynamic_cast<Loading*>(child)) return loading;
    return nullptr;
}

engine::Node* runningChild(const std::string& name) {
    // Unlike runningLoading this does not look inside a transition, so while one runs the search
    // covers the transition scene's own children.
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    return scene ? scene->getChildByName(name) : nullptr;
}

}  // namespace kqtest
