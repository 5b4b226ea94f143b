// The modal dialogs: every show and close kind sampled on the engine clock, the callbacks
// and their times, the back key and the outside click, hiding and removal after a close,
// the staggered pop-in, the sounds, the mask, and callbacks that take the dialog away.
//
// The screen is 2000 x 768 pixels showing the 1363 x 768 design without borders, so the
// visible rectangle runs from y 122.3 to y 645.7. The content built in code is a 200 x 100
// framework layer centred at (681.5, 384) with saved scale 0.8 (so its box is 80 high).
// Times count from the frame that starts the actions a call began (that frame consumes no
// time); frames are 0.01 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/audio/audio_engine.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/event/input.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "play/dialog/rh_modal_dialog.h"
#include "play/dialog/rh_modal_dialog_ex.h"
#include "play/dialog/rh_toolbar.h"
#include "support/gestures.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"

using namespace engine;

namespace {

constexpr float kDt = 0.01f;
constexpr float kSaved = 0.8f;
const Vec2 kCentre(681.5f, 384);
const Vec2 kOutside(100, 400);
const char* const kLayout = "dialog/kit.json";
// A value a sample does not check.
const float kNo = std::numeric_limits<float>::quiet_NaN();

KQLayer* makeContent(bool centred = true) {
    KQLayer* content = KQLayer::create();
    content->setContentSize(Size(200, 100));
    if (centred) {
        content->setIgnoreAnchorPointForPosition(false);
        content->setAnchorPoint(Vec2(0.5f, 0.5f));
        content->setPosition(kCentre);
    } else {
        content->setPosition(kCentre - Vec2(100, 50));
    }
    content->setScale(kSaved);
    return content;
}

// Engine time since start(), the frame that starts what the last call began.
class Timeline {
public:
    void start() {
        Director::getInstance()->step(0);
        _start = Clock::microsecond();
    }
    double now() const { return static_cast<double>(Clock::microsecond() - _start) / 1e6; }
    void to(double t) {
        while (now() < t - 1e-6) Director::getInstance()->step(static_cast<float>(std::min<double>(kDt, t - now())));
    }

private:
    int64_t _start = 0;
};

// Each callback's count and the engine time of its last run (seconds since the process began).
struct Calls {
    int shown = 0, close = 0, closeDone = 0;
    double shownAt = -1, closeAt = -1, closeDoneAt = -1;

    void watch(RHModalDialog* dialog) {
        dialog->setOnDialogShown([this](RHModalDialog*) { ++shown, shownAt = Clock::seconds(); });
        dialog->setOnDialogClose([this](RHModalDialog*) { ++close, closeAt = Clock::seconds(); });
        if (auto* ex = dynamic_cast<RHModalDialogEx*>(dialog))
            ex->setOnDialogCloseDone([this](RHModalDialog*) { ++closeDone, closeDoneAt = Clock::seconds(); });
    }
};

// Records every close kind the close step hands to the animation.
class RecordingDialog : public RHModalDialogEx {
public:
    static RecordingDialog* create(Node* content, bool autoRemove) {
        return engine::createWithInit<RecordingDialog>(content, autoRemove);
    }
    void doCloseAnimation(int kind) override {
        closeKinds.push_back(kind);
        RHModalDialogEx::doCloseAnimation(kind);
    }
    std::vector<int> closeKinds;
};

class ModalDialog : public ::testing::Test {
protected:
    void SetUp() override {
        GLView* view = GLView::create("modal-dialog-test");
        view->setFrameSize(2000, 768);
        view->setDesignResolutionSize(1363, 768, ResolutionPolicy::NO_BORDER);
        Director::getInstance()->setOpenGLView(view);
        FileUtils::getInstance()->setSearchPaths({std::string(KQ_ASSETS) + "/"});
        scene = kqtest::runScene();
    }
    RHModalDialog* make(bool ex, Node* content, bool autoRemove = false) {
        RHModalDialog* dialog = ex ? RHModalDialogEx::create(content, autoRemove) : RHModalDialog::create(content, autoRemove);
        if (dialog) scene->addChild(dialog, 10);
        return dialog;
    }
    // Shows with kind and lets the show animation end.
    void showAndSettle(RHModalDialog* dialog, int kind) {
        dialog->show(kind);
        clock.start();
        clock.to(0.8);
    }
    void pressBack() {
        clock.to(clock.now() + 1.0);  // clear of the back key's shared debounce
        Input::keyReleased(RHToolbar::kKeyBack);
        Director::getInstance()->step(kDt);
    }

    Scene* scene = nullptr;
    Timeline clock;
};

// The content's look at a time: scale x and y, position y, opacity, visibility (kNo: not checked).
struct Look {
    double t;
    float sx, sy, y, opacity, visible;
};

void expectLook(Node* content, const Look& look) {
    SCOPED_TRACE(testing::Message() << "at " << look.t << " s");
    if (!std::isnan(look.sx)) {
        EXPECT_NEAR(content->getScaleX(), look.sx, 0.012f);
    }
    if (!std::isnan(look.sy)) {
        EXPECT_NEAR(content->getScaleY(), look.sy, 0.012f);
    }
    if (!std::isnan(look.y)) {
        EXPECT_NEAR(content->getPositionY(), look.y, 1.5f);
    }
    if (!std::isnan(look.opacity)) {
        EXPECT_NEAR(content->getOpacity(), look.opacity, 4);
    }
    if (!std::isnan(look.visible)) {
        EXPECT_EQ(content->isVisible(), look.visible != 0);
    }
}

// A callback ran once, in the first frame at or after its time (-1: never ran).
::testing::AssertionResult ranOnceAt(int count, double at, double start, double expected) {
    if (expected < 0) {
        if (count == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "ran " << count << " times, expected never";
    }
    if (count != 1) return ::testing::AssertionFailure() << "ran " << count << " times";
    const double late = at - start - expected;
    if (late > -1e-3 && late < 0.015) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "ran at " << at - start << " s, expected " << expected << " s";
}

}  // namespace

// ---- set-up ----

TEST_F(ModalDialog, CreateRefusesContentsItCannotHoldWithALogLine) {
    struct Row {
        const char* name;
        std::function<Node*()> content;
        const char* log;
    };
    Node* parent = Node::create();
    scene->addChild(parent);
    const std::vector<Row> rows = {
        {"null", [] { return nullptr; }, "no content"},
        {"plain node", [] { return Node::create(); }, "no touch mix-in"},
        {"parented", [&] { KQLayer* c = makeContent(); parent->addChild(c); return c; }, "already has a parent"},
    };
    for (const Row& row : rows) {
        for (bool ex : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.name << (ex ? ", extended" : ", base"));
            kqtest::LogCapture log;
            Node* content = row.content();
            EXPECT_EQ(ex ? static_cast<RHModalDialog*>(RHModalDialogEx::create(content, true))
                         : RHModalDialog::create(content, true),
                      nullptr);
            EXPECT_TRUE(log.contains(row.log, "KQUtils"));
        }
    }
}

TEST_F(ModalDialog, StartsHiddenWithItsContentDisabledAndTheMaskCoveringTheWindow) {
    KQLayer* content = makeContent();
    KQLayer* inner = KQLayer::create();
    content->addChild(inner);
    RHModalDialog* dialog = make(false, content);
    ASSERT_NE(dialog, nullptr);
    dialog->setPosition(100, 50);

    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->isShowing());
    EXPECT_FALSE(content->isEnabled());
    EXPECT_FALSE(inner->isEnabled());
    EXPECT_EQ(content->getParent(), dialog);
    EXPECT_EQ(content->getLocalZOrder(), RHModalDialog::kContentZOrder);
    EXPECT_EQ(dialog->getMaskLayer()->getLocalZOrder(), RHModalDialog::kMaskZOrder);
    EXPECT_EQ(dialog->getMaskLayer()->getOpacity(), 0);
    EXPECT_TRUE(dialog->isKeyEscapeClose());
    // Close before any show: the content is disabled, so nothing happens.
    Calls calls;
    calls.watch(dialog);
    dialog->close(1);
    EXPECT_EQ(calls.close, 0);

    dialog->show(1);
    EXPECT_TRUE(content->isEnabled());
    EXPECT_TRUE(inner->isEnabled());
    // The mask spans the window, whatever the dialog's own position.
    EXPECT_EQ(dialog->getMaskLayer()->getPosition(), Vec2(-100, -50));
    EXPECT_EQ(dialog->getMaskLayer()->getContentSize(), Size(1363, 768));
}

// ---- the kinds ----

TEST_F(ModalDialog, ShowAndCloseKindsOnTheEngineClock) {
    struct Row {
        bool ex;
        int show;
        int close;
        std::vector<Look> showing;
        double shownAt;  // -1: never shown
        std::vector<Look> closing;
        double closeDoneAt;  // -1: no close-done step
    };
    const float o = 255, h = 127.5f;  // full and half opacity
    const std::vector<Row> rows = {
        // Pop: 0.5 s -> 1.2 s -> 0.8 s -> s; out: 1.3 s, 0.1 s while fading after 0.2 s.
        {false, 1, 1,
         {{0, 0.4f, 0.4f, kNo, 0, 1}, {0.1, 0.68f, 0.68f, kNo, kNo, kNo}, {0.15, kNo, kNo, kNo, h, kNo},
          {0.35, 0.72f, 0.72f, kNo, kNo, kNo}, {0.5, kSaved, kSaved, 384, o, 1}},
         0.4,
         {{0.1, 0.92f, 0.92f, kNo, o, 1}, {0.3, 0.56f, 0.56f, kNo, h, 1}, {0.45, 0.08f, 0.08f, kNo, 0, 0}},
         -1},
        {true, 1, 1, {{0.1, 0.68f, 0.68f, kNo, kNo, 1}, {0.5, kSaved, kSaved, kNo, o, 1}}, 0.4,
         {{0.3, 0.56f, 0.56f, kNo, h, 1}, {0.45, 0.08f, 0.08f, kNo, 0, 0}}, 0.4},
        // Scale: back-out overshoot past s; out: fade with a back-in scale to 0.5 (not 0.5 s).
        {false, 2, 2, {{0, 0.4f, 0.4f, kNo, 0, 1}, {0.25, 0.835f, 0.835f, kNo, kNo, 1}, {0.6, kSaved, kSaved, kNo, o, 1}},
         0.5, {{0.25, 0.826f, 0.826f, kNo, h, 1}, {0.55, 0.5f, 0.5f, kNo, 0, 0}}, -1},
        {true, 2, 2, {{0.6, kSaved, kSaved, kNo, o, 1}}, 0.5, {{0.55, 0.5f, 0.5f, kNo, 0, 0}}, 0.5},
        // The base knows no kind 3: the content stays hidden at half its scale, and stays so.
        {false, 3, 3, {{0.1, 0.4f, 0.4f, kNo, kNo, 0}, {0.6, 0.4f, 0.4f, kNo, kNo, 0}}, -1,
         {{0.3, 0.4f, 0.4f, kNo, kNo, 0}}, -1},
        // 3: 1.1 s and back with a fade; out the same, fading.
        {true, 3, 3, {{0, kSaved, kSaved, kNo, 0, 1}, {0.15, 0.88f, 0.88f, kNo, h, 1}, {0.35, kSaved, kSaved, kNo, o, 1}},
         0.3, {{0.15, 0.88f, 0.88f, kNo, h, 1}, {0.35, kSaved, kSaved, kNo, 0, 0}}, 0.3},
        // 4: from 0 without a fade; out to 0 in 0.3 s under a 0.5 s fade.
        {true, 4, 4, {{0, 0, 0, kNo, o, 1}, {0.125f, 0.44f, 0.44f, kNo, o, 1}, {0.55, kSaved, kSaved, kNo, o, 1}}, 0.5,
         {{0.15, 0.88f, 0.88f, kNo, 178.5f, 1}, {0.35, 0, 0, kNo, kNo, 0}}, 0.3},
        // 5: from 1.5 s; out to 1.5 s.
        {true, 5, 5, {{0, 1.2f, 1.2f, kNo, 0, 1}, {0.1, 1.0f, 1.0f, kNo, h, 1}, {0.25, kSaved, kSaved, kNo, o, 1}}, 0.2,
         {{0.1, 1.0f, 1.0f, kNo, h, 1}, {0.25, 1.2f, 1.2f, kNo, 0, 0}}, 0.2},
        // 6: from 10 above the window (778 + 40), down to 50 below the place, back up; out the other way.
        {true, 6, 6, {{0, kSaved, kSaved, 818, o, 1}, {0.3, kNo, kNo, 334, kNo, 1}, {0.55, kNo, kNo, 384, kNo, 1}}, 0.5,
         {{0.2, kNo, kNo, 334, kNo, 1}, {0.55, kNo, kNo, 818, kNo, 1}}, 0.5},
        {true, 7, 7, {{0, kSaved, kSaved, -50, o, 1}, {0.3, kNo, kNo, 434, kNo, 1}, {0.55, kNo, kNo, 384, kNo, 1}}, 0.5,
         {{0.2, kNo, kNo, 434, kNo, 1}, {0.55, kNo, kNo, -50, kNo, 1}}, 0.5},
        // 8: unfolds from a flat strip; folds back into it, fading but not hidden.
        {true, 8, 8,
         {{0, 0.24f, 0.04f, kNo, 0, 1}, {0.23, 0.72f, 0.16f, kNo, kNo, 1}, {0.45, kSaved, kSaved, kNo, o, 1}}, 0.4,
         {{0.17, 0.72f, 0.16f, kNo, kNo, 1}, {0.45, 0.24f, 0.04f, kNo, 0, 1}}, 0.4},
        // 9: a fade in, then a wait; out a fade, then hidden.
        {true, 9, 9, {{0, kSaved, kSaved, kNo, 0, 1}, {0.25, kNo, kNo, kNo, h, 1}, {0.55, kNo, kNo, kNo, o, 1}}, 0.5,
         {{0.25, kSaved, kSaved, kNo, h, 1}, {0.55, kNo, kNo, kNo, 0, 0}}, 0.5},
        // 10: at once both ways.
        {true, 10, 10, {{0, kSaved, kSaved, 384, o, 1}}, 0, {{0, kNo, kNo, kNo, kNo, 0}}, 0},
        // An unknown kind: hidden, never shown, and its close has no end step.
        {true, 11, 11, {{0.1, kNo, kNo, kNo, kNo, 0}}, -1, {{0.3, kNo, kNo, kNo, kNo, 0}}, -1},
        // -1 closes with the kind of the show.
        {true, 6, -1, {}, 0.5, {{0.2, kNo, kNo, 334, kNo, 1}, {0.55, kNo, kNo, 818, kNo, 1}}, 0.5},
        {false, 2, -1, {}, 0.5, {{0.55, 0.5f, 0.5f, kNo, 0, 0}}, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.ex ? "extended" : "base") << ", show " << row.show << ", close "
                                        << row.close);
        KQLayer* content = makeContent();
        RHModalDialog* dialog = make(row.ex, content);
        ASSERT_NE(dialog, nullptr);
        Calls calls;
        calls.watch(dialog);

        dialog->show(row.show);
        EXPECT_TRUE(dialog->isShowing());
        clock.start();
        const double showStart = Clock::seconds();
        for (const Look& look : row.showing) {
            clock.to(look.t);
            expectLook(content, look);
        }
        clock.to(0.8);
        EXPECT_TRUE(ranOnceAt(calls.shown, calls.shownAt, showStart, row.shownAt));
        EXPECT_EQ(dialog->isShown(), row.shownAt >= 0);

        dialog->close(row.close);
        clock.start();
        const double closeStart = Clock::seconds();
        EXPECT_TRUE(ranOnceAt(calls.close, calls.closeAt, closeStart, 0));
        EXPECT_FALSE(content->isEnabled());
        for (const Look& look : row.closing) {
            clock.to(look.t);
            expectLook(content, look);
        }
        clock.to(0.75);
        EXPECT_TRUE(ranOnceAt(calls.closeDone, calls.closeDoneAt, closeStart, row.closeDoneAt));
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(dialog->isShown());
        EXPECT_EQ(dialog->getMaskLayer()->getOpacity(), 0);
        EXPECT_EQ(calls.shown, row.shownAt >= 0 ? 1 : 0);
        EXPECT_EQ(calls.close, 1);
        dialog->removeFromParent();
    }
}

TEST_F(ModalDialog, KindsSixAndSevenEnterAndLeaveWhollyOutsideTheVisibleWindow) {
    const Rect visible = Director::getInstance()->getVisibleRect();
    ASSERT_GT(visible.getMinY(), 100);
    struct Row {
        int kind;
        bool centred;  // otherwise a layer placed by its lower left corner
    };
    for (const Row& row : std::vector<Row>{{6, true}, {7, true}, {6, false}, {7, false}}) {
        SCOPED_TRACE(testing::Message() << "kind " << row.kind << (row.centred ? ", centred" : ", corner-placed"));
        KQLayer* content = makeContent(row.centred);
        const Rect rest = content->getBoundingBox();
        RHModalDialog* dialog = make(true, content);
        auto outside = [&] {
            const Rect box = content->getBoundingBox();
            return row.kind == 6 ? box.getMinY() > std::max(visible.getMaxY(), 768.0f)
                                 : box.getMaxY() < std::min(visible.getMinY(), 0.0f);
        };
        dialog->show(row.kind);
        clock.start();
        EXPECT_TRUE(outside());
        clock.to(0.8);
        EXPECT_EQ(content->getBoundingBox().origin, rest.origin);
        dialog->close(-1);
        clock.start();
        clock.to(0.55);
        EXPECT_TRUE(outside());
        dialog->removeFromParent();
    }
}

TEST_F(ModalDialog, ARepeatedShowOrCloseDoesNothing) {
    RecordingDialog* dialog = RecordingDialog::create(makeContent(), false);
    scene->addChild(dialog);
    Calls calls;
    calls.watch(dialog);

    dialog->show(1);
    clock.start();
    clock.to(0.1);
    dialog->show(3);
    EXPECT_EQ(dialog->getShowKind(), 1);
    // The mask restart of the first show alone: 0.5 s wait and 1 s fade.
    clock.to(1.52);
    EXPECT_EQ(dialog->getMaskLayer()->getOpacity(), RHModalDialog::kDefaultMaskOpacity);
    EXPECT_EQ(calls.shown, 1);

    dialog->close(1);
    dialog->close(3);
    dialog->close(-1);
    clock.start();
    clock.to(0.75);
    EXPECT_EQ(calls.close, 1);
    EXPECT_EQ(calls.closeDone, 1);
    EXPECT_EQ(dialog->closeKinds, std::vector<int>{1});
}

// ---- hiding, removal and showing again ----

TEST_F(ModalDialog, HiddenAt06AndRemovedAt07WithAutoRemoveElseShownAgain) {
    for (bool autoRemove : {true, false}) {
        SCOPED_TRACE(autoRemove ? "auto-remove" : "kept");
        KQLayer* content = makeContent();
        RefPtr<RHModalDialog> dialog(make(false, content, autoRemove));
        Calls calls;
        calls.watch(dialog.get());
        showAndSettle(dialog.get(), 1);

        dialog->close(1);
        clock.start();
        clock.to(0.58);
        EXPECT_TRUE(dialog->isVisible());
        clock.to(0.62);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->getParent(), scene);
        clock.to(0.68);
        EXPECT_EQ(dialog->getParent(), scene);
        clock.to(0.72);
        EXPECT_EQ(dialog->getParent() == nullptr, autoRemove);
        if (autoRemove) continue;

        dialog->show(2);
        clock.start();
        EXPECT_TRUE(content->isVisible());
        EXPECT_TRUE(content->isEnabled());
        clock.to(0.8);
        EXPECT_EQ(calls.shown, 2);
        EXPECT_NEAR(content->getScale(), kSaved, 1e-3f);
        EXPECT_EQ(content->getOpacity(), 255);
        dialog->close(-1);
        EXPECT_EQ(calls.close, 2);
        dialog->removeFromParent();
    }
}

// ---- the back key and outside clicks ----

TEST_F(ModalDialog, TheBackKeyPressesTheContentsCloseButtonOrCloses) {
    struct Row {
        const char* name;
        bool layout;  // the sample layout (3103 two levels down), else a layer built here
        std::function<void(Node* content, std::vector<int>& clicks)> prepare;  // before the dialog is made
        std::function<void(Node* content, RHModalDialog*)> afterShow;
        std::vector<int> clicks;
        std::vector<int> closeKinds;
    };
    auto clickOn = [](Node* node, std::vector<int>& clicks) {
        KQBase::convertToKQBase(node)->setOnClick([&clicks](Node* n, KQTouchEvent* e) {
            clicks.push_back(e ? -1 : n->getTag());  // the back key's click has no event
        });
    };
    auto close3103 = [](Node* content) { return static_cast<KQLayerJson*>(content)->getSubNode("close"); };
    auto addButton = [](Node* content, int tag) {
        KQLayer* button = KQLayer::create();
        button->setContentSize(Size(20, 20));
        button->setTag(tag);
        KQLayer* holder = KQLayer::create();
        holder->addChild(button);
        content->addChild(holder);
        return button;
    };
    auto none = [](Node*, RHModalDialog*) {};
    const std::vector<Row> rows = {
        {"3103 enabled", true, [&](Node* c, std::vector<int>& k) { clickOn(close3103(c), k); }, none, {3103}, {}},
        {"3103 disabled", true, [&](Node* c, std::vector<int>& k) { clickOn(close3103(c), k); },
         [&](Node* c, RHModalDialog*) { KQBase::convertToKQBase(close3103(c))->setEnabled(false, false); }, {}, {}},
        {"3103 under a hidden parent", true, [&](Node* c, std::vector<int>& k) { clickOn(close3103(c), k); },
         [](Node* c, RHModalDialog*) { static_cast<KQLayerJson*>(c)->getSubNode("top_bar")->setVisible(false); },
         {}, {}},
        {"3103 without a click callback", true, [](Node*, std::vector<int>&) {}, none, {}, {3}},
        {"3104 only", false, [&](Node* c, std::vector<int>& k) { clickOn(addButton(c, 3104), k); }, none, {3104}, {}},
        {"3103 without a callback beside 3104 with one", false,
         [&](Node* c, std::vector<int>& k) {
             addButton(c, 3103);
             clickOn(addButton(c, 3104), k);
         },
         none, {}, {3}},
        {"no button", false, [](Node*, std::vector<int>&) {}, none, {}, {3}},
        {"escape closing off", false, [](Node*, std::vector<int>&) {},
         [](Node*, RHModalDialog* d) {
             d->setKeyEscapeClose(false);
             EXPECT_FALSE(d->isKeyEscapeClose());
         },
         {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<int> clicks;
        Node* content = row.layout ? static_cast<Node*>(KQLayerJson::create(kLayout)) : makeContent();
        ASSERT_NE(content, nullptr);
        row.prepare(content, clicks);
        RecordingDialog* dialog = RecordingDialog::create(content, false);
        scene->addChild(dialog);
        showAndSettle(dialog, 3);
        row.afterShow(content, dialog);
        pressBack();
        EXPECT_EQ(clicks, row.clicks);
        EXPECT_EQ(dialog->closeKinds, row.closeKinds);
        dialog->removeFromParent();
    }
}

TEST_F(ModalDialog, TouchesOutsideTheContentAreSwallowedAndCloseOnlyWhenAsked) {
    struct Row {
        const char* name;
        int show;         // the show kind; 0: not shown
        int outsideMode;  // 0 nothing set, 1 click-outside close on, 2 on then off, 3 own callback
        Vec2 tap;
        int belowHits, contentHits, outsideCalls;
        std::vector<int> closeKinds;
    };
    const std::vector<Row> rows = {
        {"outside, switch off", 2, 0, kOutside, 0, 0, 0, {}},
        {"outside, switch on", 2, 1, kOutside, 0, 0, 0, {2}},
        {"outside, switched on and off again", 2, 2, kOutside, 0, 0, 0, {}},
        {"outside, own callback", 2, 3, kOutside, 0, 0, 1, {}},
        {"inside, switch on", 2, 1, kCentre, 0, 1, 0, {}},
        {"inside, switch off", 2, 0, kCentre, 0, 1, 0, {}},
        // A kind that leaves the content hidden: its place is no hole in the dialog.
        {"on the hidden content's place", 11, 0, kCentre, 0, 0, 0, {}},
        {"outside, dialog not shown", 0, 1, kOutside, 1, 0, 0, {}},
    };
    KQLayer* below = KQLayer::create();
    int belowHits = 0;
    below->setOnClick([&](Node*, KQTouchEvent*) { ++belowHits; });
    below->setCustomizeTouchRect(Rect(0, 0, 1363, 768), false);
    scene->addChild(below, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        belowHits = 0;
        int contentHits = 0, outsideCalls = 0;
        KQLayer* content = makeContent();
        content->setOnClick([&](Node*, KQTouchEvent*) { ++contentHits; });
        RecordingDialog* dialog = RecordingDialog::create(content, false);
        scene->addChild(dialog, 10);
        if (row.outsideMode == 1 || row.outsideMode == 2) dialog->setClickOutsideClose(true);
        if (row.outsideMode == 2) dialog->setClickOutsideClose(false);
        if (row.outsideMode == 3) dialog->setOnClickOutside([&](Node*, KQTouchEvent*) { ++outsideCalls; });
        if (row.show) showAndSettle(dialog, row.show);
        kqtest::tap(row.tap);
        EXPECT_EQ(belowHits, row.belowHits);
        EXPECT_EQ(contentHits, row.contentHits);
        EXPECT_EQ(outsideCalls, row.outsideCalls);
        EXPECT_EQ(dialog->closeKinds, row.closeKinds);
        dialog->removeFromParent();
    }
}

// ---- the pop-in ----

TEST_F(ModalDialog, RegisteredSpritesPopInOneAfterAnother) {
    struct Row {
        float interval;  // 0: the default
        std::vector<std::string> names;
        std::vector<double> starts;  // per name; -1 for a name the layout lacks
    };
    const std::vector<Row> rows = {
        {0, {"btn_a", "btn_b", "btn_c"}, {0.2, 0.4, 0.6}},
        {0.5f, {"btn_a", "btn_b", "btn_c"}, {0.2, 0.7, 1.2}},
        // A missing name keeps its place in the count.
        {0, {"btn_a", "missing", "btn_c"}, {0.2, -1, 0.6}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "interval " << row.interval << ", " << row.names[1]);
        KQLayerJson* layout = KQLayerJson::create(kLayout);
        ASSERT_NE(layout, nullptr);
        auto* dialog = static_cast<RHModalDialogEx*>(make(true, layout));
        EXPECT_FLOAT_EQ(dialog->getAddButtonInterval(), RHModalDialogEx::kDefaultButtonInterval);
        if (row.interval > 0) dialog->setAddButtonInterval(row.interval);
        for (const std::string& name : row.names) dialog->addAniButton(name);

        kqtest::LogCapture log;
        dialog->show(1);
        clock.start();
        EXPECT_EQ(log.contains("missing"), row.starts[1] < 0);
        std::vector<double> started(row.names.size(), -1);
        while (clock.now() < 1.8) {
            for (size_t i = 0; i < row.names.size(); ++i) {
                KQSprite* sprite = layout->getSubSprite(row.names[i]);
                if (sprite && started[i] < 0 && sprite->getScale() > 0) started[i] = clock.now();
            }
            clock.to(clock.now() + kDt);
        }
        for (size_t i = 0; i < row.names.size(); ++i) {
            SCOPED_TRACE(row.names[i]);
            // It first grows in the frame that reaches its start, or the next one.
            if (row.starts[i] < 0) {
                EXPECT_EQ(started[i], -1);
            } else {
                EXPECT_NEAR(started[i], row.starts[i] + kDt / 2, kDt / 2 + 1e-3);
            }
            if (KQSprite* sprite = layout->getSubSprite(row.names[i])) {
                EXPECT_NEAR(sprite->getScale(), sprite->getSavedScale(), 1e-4f);
            }
        }
        dialog->removeFromParent();
    }
    // The last sample sprite keeps its own scale, 0.8, after the pop-in.
    EXPECT_FLOAT_EQ(KQLayerJson::create(kLayout)->getSubSprite("btn_c")->getSavedScale(), 0.8f);
}

TEST_F(ModalDialog, ContentsThatAreNoLayoutPopInNothingWithALogLine) {
    KQLayer* content = makeContent();
    auto* dialog = static_cast<RHModalDialogEx*>(make(true, content));
    dialog->addAniButton("btn_a");
    kqtest::LogCapture log;
    dialog->show(1);
    EXPECT_TRUE(log.contains("no layout layer", "KQUtils"));
    clock.start();
    clock.to(0.8);
    EXPECT_TRUE(dialog->isShown());
}

// ---- sounds ----

TEST_F(ModalDialog, ShowAndCloseSoundsAndTheSilentKindTen) {
    struct Row {
        int show;
        int close;
        bool soundOn;
        bool stillPlaying;  // kind 10 stops the sound it has just started
    };
    const std::vector<Row> rows = {
        {1, 3, true, true},
        {10, 10, true, false},
        {1, 3, false, false},
    };
    // Each call should start its one sound (or none), which then plays on or not.
    auto expectSound = [](const char* key, bool soundOn, bool playing) {
        const std::vector<SoundLogEntry> log = soundLog();
        ASSERT_EQ(log.size(), soundOn ? 1u : 0u);
        if (!soundOn) return;
        EXPECT_EQ(log[0].key, key);
        EXPECT_EQ(AudioEngine::getState(log[0].id) == AudioEngine::AudioState::PLAYING, playing);
        EXPECT_EQ(AudioEngine::getPlayingAudioCount(), playing ? 1 : 0);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "show " << row.show << ", close " << row.close << ", sound " << row.soundOn);
        auto* dialog = static_cast<RHModalDialogEx*>(make(true, makeContent()));
        EXPECT_TRUE(dialog->isSoundEnabled());
        dialog->setSoundEnabled(row.soundOn);
        clearSoundLog();
        dialog->show(row.show);
        clock.start();
        expectSound(RHModalDialogEx::kSoundPopup, row.soundOn, row.stillPlaying);
        clock.to(0.8);
        clearSoundLog();
        dialog->close(row.close);
        clock.start();
        expectSound(RHModalDialogEx::kSoundClose, row.soundOn, row.stillPlaying);
        clock.to(0.8);
        dialog->removeFromParent();
    }
}

// ---- the mask ----

TEST_F(ModalDialog, TheMaskFadesInOverItsDurationAndTheExtendedOnesAgainASecondLater) {
    struct Row {
        bool ex;
        int kind;
        uint8_t opacity;
        double waits;    // the extended mask stays clear this long (the mask duration)
        double reached;  // when it reaches its opacity
    };
    const std::vector<Row> rows = {
        {false, 1, 150, 0, 0.5},
        {true, 1, 150, 0.5, 1.5},
        {true, 3, 80, 0.3, 1.3},  // kind 3 shortens the mask duration to 0.3 s
        {true, 9, 200, 0.5, 1.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.ex ? "extended" : "base") << ", kind " << row.kind);
        RHModalDialog* dialog = make(row.ex, makeContent());
        dialog->setMaskOpacity(row.opacity);
        LayerColor* mask = dialog->getMaskLayer();
        dialog->show(row.kind);
        clock.start();
        if (row.waits > 0) {
            clock.to(row.waits - 0.05);
            EXPECT_EQ(mask->getOpacity(), 0);
        }
        clock.to(row.reached - 0.1);
        EXPECT_GT(mask->getOpacity(), 0);
        EXPECT_LT(mask->getOpacity(), row.opacity);
        clock.to(row.reached + 0.02);
        EXPECT_EQ(mask->getOpacity(), row.opacity);

        // The close fades it out over the (possibly changed) mask duration.
        dialog->close(-1);
        clock.start();
        clock.to(dialog->getMaskDuration() + 0.02);
        EXPECT_EQ(mask->getOpacity(), 0);
        dialog->removeFromParent();
    }
}

// ---- callbacks that take the dialog away ----

TEST_F(ModalDialog, ACallbackThatRemovesTheDialogLeavesNothingBehind) {
    enum Trigger { kOnClose, kOnCloseDone, kOnShown, kOnOutsideClick };
    struct Row {
        const char* name;
        bool ex;
        Trigger trigger;
    };
    const std::vector<Row> rows = {
        {"close, base", false, kOnClose},
        {"close, extended", true, kOnClose},
        {"close done", true, kOnCloseDone},
        {"shown", true, kOnShown},
        {"outside click", false, kOnOutsideClick},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int alive = Node::aliveCount();
        {
            KQLayer* content = makeContent();
            RHModalDialog* dialog = make(row.ex, content, true);
            int calls = 0;
            auto remove = [&calls](RHModalDialog* d) {
                ++calls;
                d->removeFromParent();
            };
            switch (row.trigger) {
                case kOnClose: dialog->setOnDialogClose(remove); break;
                case kOnCloseDone: static_cast<RHModalDialogEx*>(dialog)->setOnDialogCloseDone(remove); break;
                case kOnShown: dialog->setOnDialogShown(remove); break;
                case kOnOutsideClick:
                    dialog->setOnClickOutside([&calls, dialog](Node*, KQTouchEvent*) {
                        ++calls;
                        dialog->removeFromParent();
                    });
                    break;
            }
            dialog->show(1);
            clock.start();
            clock.to(0.8);
            if (row.trigger == kOnOutsideClick) kqtest::tap(kOutside);
            if (row.trigger == kOnClose || row.trigger == kOnCloseDone) dialog->close(1);
            clock.start();
            clock.to(1.0);
            EXPECT_EQ(calls, 1);
            EXPECT_TRUE(scene->getChildren().empty());
        }
        // The dialog, its content, mask and key catcher are all gone: nothing pinned them.
        EXPECT_EQ(Node::aliveCount(), alive);
    }
}
