// The engine's frame and a scene change: stepping a headless scene of nodes that run
// actions (one frame per iteration), the bare visit of the same nodes, the first frames of
// a fresh process, and the teardown of a scene when the director replaces it.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/render/renderer.h"

// Instruction counts under callgrind (--count=): without valgrind's header the marks are
// empty and callgrind counts the whole process.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

extern char** environ;

using namespace engine;

namespace {

constexpr int kPerGroup = 49;  // groups of 1 + 49 nodes: 2,000 nodes are 40 groups

// Groups of 50 nodes with mixed local z. With actions: a rotate-forever on each group, and a
// move there-and-back and a fade there-and-back, both repeated forever, on every other node.
Scene* buildScene(int nodes, bool actions) {
    Scene* scene = Scene::create();
    const int groups = nodes / (1 + kPerGroup);
    for (int g = 0; g < groups; ++g) {
        Node* group = Node::create();
        group->setPosition(static_cast<float>(g % 40 * 30), static_cast<float>(100 + g / 40));
        if (actions) group->runAction(RepeatForever::create(RotateBy::create(2.0f, 360)));
        scene->addChild(group, g % 3);
        for (int i = 0; i < kPerGroup; ++i) {
            Node* n = Node::create();
            n->setContentSize(Size(20, 20));
            n->setAnchorPoint(Vec2(0.5f, 0.5f));
            n->setPosition(static_cast<float>(i * 3), static_cast<float>(i * 5));
            if (actions) {
                auto* move = MoveBy::create(0.5f + static_cast<float>(i % 5) * 0.1f, Vec2(20, 10));
                n->runAction(RepeatForever::create(Sequence::create(move, move->reverse(), nullptr)));
                n->runAction(RepeatForever::create(
                    Sequence::create(FadeTo::create(0.3f, 100), FadeTo::create(0.3f, 255), nullptr)));
            }
            group->addChild(n, i % 4 - 2);
        }
    }
    return scene;
}

// Puts a fresh scene on the stage and steps once, so that the timed frames run it.
void startScene(int nodes, bool actions, bool visit) {
    Director* d = Director::getInstance();
    d->replaceScene(buildScene(nodes, actions));
    d->step(1.0f / 60);
    d->getRenderer()->setRecording(visit);
}

void stepOnce() {
    Director* d = Director::getInstance();
    d->step(1.0f / 60);
    d->getRenderer()->clearRecorded();
}

// Takes the scene off the stage (an empty one in its place), so that the next build starts
// from nothing.
void leaveScene() {
    Director* d = Director::getInstance();
    d->getRenderer()->setRecording(false);
    d->replaceScene(Scene::create());
    d->step(1.0f / 60);
}

void runFrames(benchmark::State& state, bool actions, bool visit) {
    const int nodes = static_cast<int>(state.range(0));
    startScene(nodes, actions, visit);
    for (auto _ : state) stepOnce();
    state.counters["nodes"] = nodes;
    state.counters["actions"] =
        static_cast<double>(Director::getInstance()->getActionManager()->getNumberOfRunningActions());
    leaveScene();
}

// Scheduler, actions and the frame's bookkeeping (no drawing: no context).
void BM_EngineStep(benchmark::State& state) { runFrames(state, true, false); }
// The same plus the visit of the whole tree (recording renderer).
void BM_EngineStepWithVisit(benchmark::State& state) { runFrames(state, true, true); }
// The visit of the same tree with no actions: the floor of the frame.
void BM_BareVisit(benchmark::State& state) { runFrames(state, false, true); }

// The child's side of the fresh-process row: builds the scene first thing in the process,
// steps the frames with visit and prints the mean frame in seconds.
constexpr const char* kFreshFlag = "--fresh-process-frames=";
constexpr int kFreshFrames = 300;

// The thread's CPU time: on a shared machine it does not count the time others hold the core.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int runFreshChild(int nodes) {
    startScene(nodes, true, true);
    const double start = cpuSeconds();
    for (int i = 0; i < kFreshFrames; ++i) stepOnce();
    std::printf("%.9g\n", (cpuSeconds() - start) / kFreshFrames);
    return 0;
}

// The count mode, for `valgrind --tool=callgrind --instr-atstart=no`: repeats times, one
// frame with visit (frame, or bare: no actions) or one teardown (teardown, or teardown-bare)
// of a fresh scene of nodes, counting only that. Instructions do not depend on what else the
// machine runs, so their ratios show how the work grows where times show the caches too.
constexpr const char* kCountFlag = "--count=";

int runCount(const char* spec) {
    char kind[32] = {};
    int nodes = 0, repeats = 0;
    if (std::sscanf(spec, "%31[a-z-],%d,%d", kind, &nodes, &repeats) != 3 || nodes <= 0 || repeats <= 0) {
        std::fprintf(stderr, "usage: --count=frame|bare|teardown|teardown-bare,NODES,REPEATS\n");
        return 2;
    }
    const std::string k = kind;
    const bool frame = k == "frame" || k == "bare";
    if (!frame && k != "teardown" && k != "teardown-bare") {
        std::fprintf(stderr, "--count: unknown kind %s\n", kind);
        return 2;
    }
    const bool actions = k == "frame" || k == "teardown";
    Director* d = Director::getInstance();
    for (int r = 0; r < repeats; ++r) {
        startScene(nodes, actions, frame);
        if (frame) {
            stepOnce();
            CALLGRIND_START_INSTRUMENTATION;
            d->step(1.0f / 60);
            CALLGRIND_STOP_INSTRUMENTATION;
            d->getRenderer()->clearRecorded();
            leaveScene();
        } else {
            Scene* next = Scene::create();  // autoreleased: made after the last step
            CALLGRIND_START_INSTRUMENTATION;
            d->replaceScene(next);
            d->step(1.0f / 60);
            CALLGRIND_STOP_INSTRUMENTATION;
        }
    }
    return 0;
}

// Frames with visit in a process of their own whose heap no earlier build has warmed: one
// child process per iteration, timed by the child (its CPU time).
void BM_EngineStepWithVisitFreshProcess(benchmark::State& state) {
    const std::string flag = kFreshFlag + std::to_string(state.range(0));
    for (auto _ : state) {
        int out[2];
        if (pipe(out) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char exe[] = "/proc/self/exe";
        char* argv[] = {exe, const_cast<char*>(flag.c_str()), nullptr};
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, exe, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        char text[64] = {};
        ssize_t got = rc == 0 ? read(out[0], text, sizeof text - 1) : -1;
        close(out[0]);
        int status = 0;
        if (rc == 0) waitpid(pid, &status, 0);
        const double seconds = got > 0 ? std::atof(text) : 0;
        if (seconds <= 0) {
            state.SkipWithError("the child process gave no figure");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["nodes"] = static_cast<double>(state.range(0));
}

// Replacing a running scene of N nodes by an empty one: exit, cleanup and the destruction
// of the old tree, with or without running actions.
void teardown(benchmark::State& state, bool actions) {
    const int nodes = static_cast<int>(state.range(0));
    Director* d = Director::getInstance();
    for (auto _ : state) {
        state.PauseTiming();
        startScene(nodes, actions, false);
        Scene* next = Scene::create();
        state.ResumeTiming();
        d->replaceScene(next);
        d->step(1.0f / 60);
    }
    state.counters["nodes"] = nodes;
}

void BM_TeardownWithActions(benchmark::State& state) { teardown(state, true); }
void BM_TeardownWithoutActions(benchmark::State& state) { teardown(state, false); }

// ---- ratios in alternating rounds of one run, so that the load of a shared machine falls on
// both sides alike. Times are the thread's CPU time.

// The mean frame of a fresh scene of nodes over frames frames (one untimed frame first).
double timedFrames(int nodes, bool actions, int frames) {
    startScene(nodes, actions, true);
    const double start = cpuSeconds();
    for (int i = 0; i < frames; ++i) stepOnce();
    const double took = (cpuSeconds() - start) / frames;
    leaveScene();
    return took;
}

// One teardown of a fresh scene of nodes (the build is not timed).
double timedTeardown(int nodes, bool actions) {
    Director* d = Director::getInstance();
    startScene(nodes, actions, false);
    Scene* next = Scene::create();
    const double start = cpuSeconds();
    d->replaceScene(next);
    d->step(1.0f / 60);
    return cpuSeconds() - start;
}

void reportRatio(benchmark::State& state, const char* over, double overSum, int overRuns, const char* under,
                 double underSum, int underRuns) {
    const double rounds = static_cast<double>(state.iterations());
    const double a = overSum / (rounds * overRuns), b = underSum / (rounds * underRuns);
    state.counters[std::string(over) + "_us"] = a * 1e6;
    state.counters[std::string(under) + "_us"] = b * 1e6;
    state.counters["ratio"] = a / b;
}

// Rounds of frames of one workload and then of the other: the mean frame of over over that
// of under.
struct FrameRound {
    const char* name;
    int nodes;
    bool actions;
    int frames;
};

void alternateFrames(benchmark::State& state, const FrameRound& over, const FrameRound& under) {
    double overSum = 0, underSum = 0;
    for (auto _ : state) {
        underSum += timedFrames(under.nodes, under.actions, under.frames);
        overSum += timedFrames(over.nodes, over.actions, over.frames);
    }
    reportRatio(state, over.name, overSum, 1, under.name, underSum, 1);
}

// The frame with visit of 32,000 nodes over that of 2,000 nodes.
void BM_FrameLargeOverSmall(benchmark::State& state) {
    alternateFrames(state, {"large", 32000, true, 25}, {"small", 2000, true, 400});
}

// The frame with visit of 2,000 nodes over the bare visit of the same nodes.
void BM_FrameOverBareVisit(benchmark::State& state) {
    alternateFrames(state, {"frame", 2000, true, 400}, {"bare", 2000, false, 2000});
}

// The teardown of 32,000 nodes over that of 2,000 nodes (16 small teardowns a round), with
// actions (argument 1) or without.
void BM_TeardownLargeOverSmall(benchmark::State& state) {
    const bool actions = state.range(0) != 0;
    constexpr int kSmall = 16;
    double small = 0, large = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSmall; ++i) small += timedTeardown(2000, actions);
        large += timedTeardown(32000, actions);
    }
    reportRatio(state, "large", large, 1, "small", small, kSmall);
}

}  // namespace

BENCHMARK(BM_EngineStep)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineStepWithVisit)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareVisit)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineStepWithVisitFreshProcess)->Arg(2000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TeardownWithActions)->Arg(2000)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeardownWithoutActions)->Arg(2000)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameLargeOverSmall)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameOverBareVisit)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeardownLargeOverSmall)->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], kFreshFlag, std::strlen(kFreshFlag)) == 0)
        return runFreshChild(std::atoi(argv[1] + std::strlen(kFreshFlag)));
    if (argc == 2 && std::strncmp(argv[1], kCountFlag, std::strlen(kCountFlag)) == 0)
        return runCount(argv[1] + std::strlen(kCountFlag));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
