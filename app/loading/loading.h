#pragma once
// Loading: the loading screen every scene change after start-up passes through. gotoScene
// silences all sound, fades through black onto a loading layer chosen by the target, frees
// what the old scene left, runs the target's resource preloader and waits for its requests,
// then builds the target through the scene registry and fades through black onto it, no
// earlier than 500 ms after the work began. Main thread only.
#include <cstdint>
#include <string>

#include "app/loading/p_loader.h"
#include "engine/base/ref.h"
#include "toolkit/layers/kq_layer.h"

namespace engine {
class EventListenerCustom;
class LayerColor;
class Node;
class Scene;
}  // namespace engine

// The loading layout of a scene change.
enum LOADING_TYPE {
    LOADING_TYPE_NONE = -1,  // no layout (or, going home, the first one)
    LOADING_TYPE_1 = 0,      // "game/json/loading1.json"
    LOADING_TYPE_2 = 1,      // "game/json/loading2.json" with the skeleton "ani_loading"
    LOADING_TYPE_3 = 2,      // "game/json/loading3.json", its sound and a 2.5 s wait
    LOADING_TYPE_BLACK = 3,  // an opaque black layer
};

class Loading : public KQLayer {
public:
    enum Phase {
        PHASE_0 = 0,
        PHASE_1 = 1,  // the one phase of a scene change
    };

    static constexpr float kFadeSeconds = 0.8f;
    static constexpr float kWorkDelaySeconds = 0.1f;
    static constexpr float kLoading3WaitSeconds = 2.5f;
    static constexpr int64_t kMinimumLoadingMs = 500;
    static constexpr float kWatchdogSeconds = 1.0f;
    // The tick that gives up waiting: the tenth without a completion event.
    static constexpr int kWatchdogGiveUpTicks = 10;
    static constexpr int kWatchdogActionTag = 1287;
    static constexpr GameNumber kHomeGameNumber = 20;
    // The game count at which the way home asks for an interstitial.
    static constexpr int kInterstitialGameCount = 3;

    static const char* const kStartNotification;     // "AsyncPreloadStartNotification"
    static const char* const kCompleteNotification;  // "AsyncPreloadCompleteNotification"

    // ---- the scene switch ----
    // Stops every sound and switches to the scene. Refused, with a log line, while another
    // change is under way or when the number has no registered scene.
    static void gotoScene(GameNumber number, void* data);
    // Flags the change as under way, turns the back key off and fades onto a new loading
    // layer. Phase 0 is ignored while a change is under way.
    static void gotoPhase(GameNumber number, void* data, Phase phase);
    // The registry's factory with data; null (with a log line) without a record.
    static engine::Node* createNextSceneNode(GameNumber number, void* data);
    // That node in a new engine scene.
    static engine::Scene* createNextScene(GameNumber number, void* data);
    // True from a gotoPhase until the next scene starts fading in, and while any other scene
    // transition runs or waits to run. The fade onto the scene of a change that is over does
    // not count: a change asked for then goes ahead, and that fade simply ends.
    static bool isSceneChangeUnderWay();

    // ---- layout types ----
    // 0 for 1, 2, 3 and 16; 1 for 5, 7, 8 and 9; 2 for 10 and 11; 3 for 4 and 6; else -1.
    static int getLoadingType(GameNumber number);
    // 0 for 1 to 4; 1 for 5 to 9; 2 for 10 and 11; else -1.
    static int getMiniGameLoadingType(GameNumber number);
    // 1 to 11: the play scenes.
    static bool isGameOut(GameNumber number);
    // The layout file of a type; "" for the black layer and for no layout.
    static std::string getLoadingLayoutFile(int type);

    // The switch mode; go-to-scene sets it to 2, the only mode there is.
    static int s_loadingType;
    // True from the moment a loading layer is made until the next scene starts fading in.
    static bool s_isLoading;

    static Loading* create(GameNumber number, void* data, Phase phase);
    Loading() = default;
    ~Loading() override;
    using KQLayer::init;
    bool init(GameNumber number, void* data, Phase phase);
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // ---- inspection ----
    GameNumber getGameNumber() const { return _gameNumber; }
    void* getData() const { return _data; }
    int getLoadingLayoutType() const { return _loadingLayoutType; }
    engine::Node* getLayout() const { return _layout; }
    engine::LayerColor* getColorLayer() const { return _colorLayer; }
    int64_t getStartTime() const { return _startTime; }
    int getPendingCount() const { return _pending; }
    int getWatchdogTicks() const { return _watchdogTicks; }
    bool isNextSceneBuilt() const { return _nextSceneBuilt; }

private:
    void buildLayout();
    void startWork();
    void doWork();
    void freeResources();
    void loadNextSceneResource();
    void onWatchdogTick();
    void buildAndShowNextScene();
    void showNextScene();
    void removeListeners();

    GameNumber _gameNumber = 0;
    void* _data = nullptr;
    Phase _phase = PHASE_1;
    int64_t _startTime = 0;
    int _pending = 0;
    int _watchdogTicks = 0;
    engine::EventListenerCustom* _startListener = nullptr;     // retained while installed
    engine::EventListenerCustom* _completeListener = nullptr;  // retained while installed
    engine::Node* _layout = nullptr;                           // a child of this layer
    int _loadingLayoutType = LOADING_TYPE_NONE;
    engine::LayerColor* _colorLayer = nullptr;  // a child of this layer, type 3 only
    // Set when the next scene is built: later completions and ticks build nothing.
    bool _nextSceneBuilt = false;
    engine::RefPtr<engine::Node> _nextSceneNode;
};
