// The message pop-up and its colour mark-up: the mark-up read into runs (well-formed,
// broken and multi-byte texts), the letters it colours on a label drawn with a real TTF
// font, and the pop-up on the sample pack's layout: its six nodes, updateData, the buttons,
// the back key, kind 6 in and out whatever kind is asked, and showing it again.
//
// The window is the 1363 x 768 design; the layout's panel is 600 x 400, centred.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/sound_log.h"
#include "engine/event/input.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/font_freetype.h"
#include "engine/nodes/label.h"
#include "engine/nodes/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "play/dialog/pop_dialog.h"
#include "play/dialog/rh_toolbar.h"
#include "play/dialog/simple_html_parse.h"
#include "support/gestures.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"

using namespace engine;

namespace {

// White is also the colour the parser gives to text outside any tag, and black below is what
// unreadable hex turns into.
const Color3B kWhite(255, 255, 255);
const Color3B kBlack(0, 0, 0);
const Color3B kRed(255, 0, 0);
const Color3B kGreen(0, 255, 0);
const Color3B kBlue(0, 0, 255);
const char* const kIcon = "game/popup/icon_star.png";
// Half of the 1363 x 768 window, where the layout rests once it has dropped in.
const Vec2 kCentre(681.5f, 384);

// Turns runs into one line such as [ff0000 "y"], so that a mismatch prints both lists readably. An
// empty list becomes "(none)", which cannot be confused with one run of empty text.
std::string describe(const std::vector<FormatString>& runs) {
    std::string out;
    for (const FormatString& run : runs) {
        char colour[16];
        std::snprintf(colour, sizeof colour, "%02x%02x%02x", run.color.r, run.color.g, run.color.b);
        out += std::string("[") + colour + " \"" + run.text + "\"]";
    }
    return out.empty() ? "(none)" : out;
}

// A short form of a run that the tables can write in braces; runs() turns it into the parser's own
// type.
struct Piece {
    Color3B color;
    std::string text;
};

// Sets only the colour and the text, the two fields describe() reads; anything else in a run keeps
// its default.
std::vector<FormatString> runs(const std::vector<Piece>& list) {
    std::vector<FormatString> out;
    for (const Piece& r : list) {
        FormatString run;
        run.color = r.color;
        run.text = r.text;
        out.push_back(run);
    }
    return out;
}

// Frame and design size are equal, so the view scales by 1 and tap positions and node positions
// use the same numbers.
void useScreen() {
    GLView* view = GLView::create("pop-dialog-test");
    view->setFrameSize(1363, 768);
    view->setDesignResolutionSize(1363, 768, ResolutionPolicy::NO_BORDER);
    Director::getInstance()->setOpenGLView(view);
}

// The layout's nodes are placed inside the layout, and taps need window positions, so the parent
// converts. The node must have a parent.
Vec2 worldOf(Node* node) { return node->getParent()->convertToWorldSpace(node->getPosition()); }

}  // namespace

// ---- the mark-up ----

TEST(SimpleHtmlParse, TextBecomesRunsOfColouredText) {
    struct Row {
        const char* name;
        std::string text;
        std::vector<Piece> expected;
    };
    // Neighbouring white runs are not joined: in "a<b>c" the < ends the run "a", and since b is no
    // known tag the rest becomes a second run, "b>c". An empty coloured run is kept, but no empty
    // white run is made before a tag that opens the text. Of the long hex only the last six digits
    // count, ef0123, while 12xy stops at 12 and so sets only blue.
    const std::vector<Row> rows = {
        {"plain text", "hello world", {{kWhite, "hello world"}}},
        {"x, red y, z", "x<color=ff0000>y</color>z", {{kWhite, "x"}, {kRed, "y"}, {kWhite, "z"}}},
        {"two runs, one space", "<color=ff0000>a</color> <color=0000ff>b</color>",
         {{kRed, "a"}, {kWhite, " "}, {kBlue, "b"}}},
        {"unknown tag loses its <", "a<b>c", {{kWhite, "a"}, {kWhite, "b>c"}}},
        {"unknown closing tag loses </", "a</b>c", {{kWhite, "a"}, {kWhite, "b>c"}}},
        {"upper-case tag name is another name", "<COLOR=ff0000>a", {{kWhite, "COLOR=ff0000>a"}}},
        {"stray closing tag is dropped", "a</color>b", {{kWhite, "a"}, {kWhite, "b"}}},
        {"unclosed run reaches the end", "a<color=00ff00>go on", {{kWhite, "a"}, {kGreen, "go on"}}},
        {"tag without > is text", "a<color=ff0000 b", {{kWhite, "a"}, {kWhite, "color=ff0000 b"}}},
        {"tag without = is text", "<color>x</color>", {{kWhite, "color>x"}}},
        {"= only after the >", "<color>x=1>y", {{kWhite, "color>x=1>y"}}},
        {"< as the last character", "ab<", {{kWhite, "ab"}}},
        {"< among the last characters", "ab<col", {{kWhite, "ab"}, {kWhite, "col"}}},
        {"</ at the end", "ab</", {{kWhite, "ab"}}},
        {"upper-case hex", "<color=FF8000>k</color>", {{Color3B(255, 128, 0), "k"}}},
        {"bad hex is black", "<color=zz0000>k</color>", {{kBlack, "k"}}},
        {"hex read up to its first non-digit", "<color=12xy>k</color>", {{Color3B(0, 0, 0x12), "k"}}},
        {"long hex keeps its low 24 bits", "<color=123456789abcdef0123>k</color>", {{Color3B(0xef, 0x01, 0x23), "k"}}},
        {"space before the =", "<color =0000ff>k</color>", {{kBlue, "k"}}},
        {"tag inside a run is its text", "<color=ff0000>a<b>c</color>", {{kRed, "a<b>c"}}},
        {"runs do not nest", "<color=ff0000>a<color=00ff00>b</color>c</color>",
         {{kRed, "a<color=00ff00>b"}, {kWhite, "c"}}},
        {"empty run", "<color=ff0000></color>x", {{kRed, ""}, {kWhite, "x"}}},
        {"empty text", "", {}},
        {"CJK", "\xe4\xbd\xa0\xe5\xa5\xbd<color=ff0000>\xe4\xb8\x96\xe7\x95\x8c</color>",
         {{kWhite, "\xe4\xbd\xa0\xe5\xa5\xbd"}, {kRed, "\xe4\xb8\x96\xe7\x95\x8c"}}},
        {"Korean", "<color=0000ff>\xec\x95\x88\xeb\x85\x95</color>!", {{kBlue, "\xec\x95\x88\xeb\x85\x95"}, {kWhite, "!"}}},
        {"accented letters", "caf\xc3\xa9 <color=00ff00>\xc3\xa9t\xc3\xa9</color>",
         {{kWhite, "caf\xc3\xa9 "}, {kGreen, "\xc3\xa9t\xc3\xa9"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both sides go through describe(), so the comparison covers the number of runs, their
        // order, colours and texts at once.
        EXPECT_EQ(describe(SimpleHtmlParse::parseString(row.text)), describe(runs(row.expected)));
    }
}

TEST(SimpleHtmlParse, IntegersSplitIntoRedGreenAndBlue) {
    struct Row {
        int value;
        Color3B expected;
    };
    // Red is bits 16 to 23, green 8 to 15 and blue 0 to 7, so 0x123456 splits into 12, 34 and 56.
    // All bits of -1 are set, which gives white.
    const std::vector<Row> rows = {
        {0x123456, Color3B(0x12, 0x34, 0x56)},
        {0, kBlack},
        {-1, kWhite},
        {0x7f00ff00, kGreen},  // bits above 23 do not count
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const Color3B c = SimpleHtmlParse::int2ccc3(row.value);
        // Each colour is wrapped in a run without text so that describe() can print it as hex.
        EXPECT_EQ(describe(runs({{c, ""}})), describe(runs({{row.expected, ""}})));
    }
}

// ---- coloured letters ----

class ColouredLabel : public ::testing::Test {
protected:
    // Each letter's colour, "-" for a letter without a sprite (a space).
    static std::vector<std::string> letterColours(Label* label) {
        // One entry per character of the plain string, not per byte. A space keeps its place in
        // the list, so the indexes of the letters after it still match the text.
        std::vector<std::string> out;
        for (int i = 0; i < label->getStringLength(); ++i) {
            Sprite* letter = label->getLetter(i);
            if (!letter) {
                out.push_back("-");
                continue;
            }
            char colour[16];
            const Color3B c = letter->getColor();
            std::snprintf(colour, sizeof colour, "%02x%02x%02x", c.r, c.g, c.b);
            out.push_back(colour);
        }
        return out;
    }
};

TEST_F(ColouredLabel, LettersTakeTheirRunsColourAndSpacesNone) {
    struct Row {
        const char* name;
        std::string text;
        std::string plain;
        std::vector<std::string> colours;
    };
    // In the second row the runs are "a b", " " and "c". They cover the indexes 0 to 2, 3 and 4,
    // so c is blue only if the spaces are counted although they have no sprite.
    const std::vector<Row> rows = {
        {"x, red y, z", "x<color=ff0000>y</color>z", "xyz", {"ffffff", "ff0000", "ffffff"}},
        {"spaces have no letter", "<color=00ff00>a b</color> <color=0000ff>c</color>", "a b c",
         {"00ff00", "-", "00ff00", "-", "0000ff"}},
        // Two-byte letters count once: a byte count would colour the wrong letters.
        {"accented letters", "\xc3\xa9\xc3\xa0<color=ff0000>\xc3\xa7</color>x", "\xc3\xa9\xc3\xa0\xc3\xa7x",
         {"ffffff", "ffffff", "ff0000", "ffffff"}},
        {"bad colour is black", "<color=nothex>k</color>", "k", {"000000"}},
        {"unclosed run", "a<color=0000ff>bc", "abc", {"ffffff", "0000ff", "0000ff"}},
        // Chinese and Korean letters come from the default font's CJK fallback.
        {"CJK letters", "\xe4\xbd\xa0<color=ff0000>\xe5\xa5\xbd \xec\x95\x88</color>\xe7\x95\x8c",
         "\xe4\xbd\xa0\xe5\xa5\xbd \xec\x95\x88\xe7\x95\x8c", {"ffffff", "ff0000", "-", "ff0000", "ffffff"}},
    };
    // Without a fallback font the CJK row could not find its letters, so the test stops here with
    // the reason instead of failing on colours.
    ASSERT_FALSE(FontFreeType::fallbackFontPath().empty()) << "no CJK font installed (tools/install-deps)";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // No parent: the runs are counted without parking labels anywhere.
        Label* label = Label::createWithTTF("", FontFreeType::defaultFontPath(), 24);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(label->getFont(), nullptr);
        // One call both sets the plain text and colours the letters; the two checks that follow
        // look at each result.
        SimpleHtmlParse::formatLabelWithColor(label, row.text);
        EXPECT_EQ(label->getString(), row.plain);
        EXPECT_EQ(letterColours(label), row.colours);
    }
}

TEST_F(ColouredLabel, FormattingAgainRemovesTheChildrenAndRecoloursEveryLetter) {
    Label* label = Label::createWithTTF("", FontFreeType::defaultFontPath(), 24);
    ASSERT_NE(label, nullptr);
    Node* extra = Node::create();
    // A child that is not a letter, to show that formatting clears every child of the label and
    // not only its own letters.
    label->addChild(extra);
    SimpleHtmlParse::formatLabelWithColor(label, "<color=ff0000>ab</color>c");
    EXPECT_EQ(extra->getParent(), nullptr);
    EXPECT_EQ(letterColours(label), (std::vector<std::string>{"ff0000", "ff0000", "ffffff"}));

    // The letters of the first text were children too; the new ones must be drawn.
    SimpleHtmlParse::formatLabelWithColor(label, "a<color=0000ff>bcd</color>");
    EXPECT_EQ(letterColours(label), (std::vector<std::string>{"ffffff", "0000ff", "0000ff", "0000ff"}));
    // The text grows from three letters to four. A letter sprite reused from the first text would
    // have lost its parent when the children were cleared; it could have the right colour and
    // still not be drawn.
    for (int i = 0; i < label->getStringLength(); ++i) EXPECT_EQ(label->getLetter(i)->getParent(), label) << i;

    // Empty text must also clear the letters of the text before it, so no child is left.
    SimpleHtmlParse::formatLabelWithColor(label, "");
    EXPECT_EQ(label->getString(), "");
    EXPECT_EQ(label->getChildrenCount(), 0u);
    SimpleHtmlParse::formatLabelWithColor(nullptr, "x<color=ff0000>y");  // nothing to colour
}

// ---- the pop-up ----

class PopDialogTest : public ::testing::Test {
protected:
    // The window comes first because kCentre and the checks against 768 count on its size. The
    // search path is set anew for each test, since one of them points it at other folders.
    void SetUp() override {
        useScreen();
        FileUtils::getInstance()->setSearchPaths({std::string(KQ_ASSETS) + "/"});
        scene = kqtest::runScene();
    }
    // Gives a filled but still hidden pop-up, or null when the layout is refused, so callers
    // assert on the result. The scene owns it, at order 10, above the layer that one test puts at
    // order 1.
    PopDialog* make(PopDialog::eButtonNum buttons = PopDialog::BUTTON_CLOSE) {
        PopDialog* dialog = PopDialog::create(buttons, "");
        if (!dialog) return nullptr;
        scene->addChild(dialog, 10);
        dialog->updateData(buttons, "x<color=ff0000>y</color>z", "");
        return dialog;
    }
    static Node* node(PopDialog* dialog, const char* name) { return dialog->getLayout()->getSubNode(name); }
    static Label* text(PopDialog* dialog) { return dialog->getLayout()->getSubLabel("text"); }
    // Shows and lets the drop-in end.
    static void showAndSettle(PopDialog* dialog) {
        // Sixty steps are one second, longer than the drop-in, so the buttons are at rest when a
        // test taps them.
        dialog->show();
        kqtest::step(60);
    }
    // The position is worked out at the moment of the tap and does not depend on the node being
    // visible, so the pop-up must have settled first.
    void tapNode(PopDialog* dialog, const char* name) { kqtest::tap(worldOf(node(dialog, name))); }

    Scene* scene = nullptr;
};

TEST_F(PopDialogTest, CreateCentresTheHiddenLayoutAndLeavesItsDataToUpdateData) {
    // The text given to create must not appear: the label stays empty, as checked below, until
    // updateData is called.
    PopDialog* dialog = PopDialog::create(PopDialog::BUTTON_YES_NO, "not shown");
    ASSERT_NE(dialog, nullptr);
    scene->addChild(dialog);
    EXPECT_FALSE(dialog->isVisible());
    // Without auto-remove a closed pop-up stays in its parent, hidden, and can be shown again.
    EXPECT_FALSE(dialog->isAutoRemove());
    KQLayerJson* layout = dialog->getLayout();
    EXPECT_EQ(dialog->getContentNode(), layout);
    EXPECT_EQ(worldOf(layout), kCentre);
    EXPECT_EQ(layout->getSavedPosition(), kCentre);
    EXPECT_EQ(text(dialog)->getString(), "");
    // The text's place in the layout is remembered here; updateData measures its drop from it.
    EXPECT_EQ(dialog->getTextPosition(), text(dialog)->getPosition());
}

TEST_F(PopDialogTest, WhileShownNoTouchReachesWhatLiesBelow) {
    KQLayer* below = KQLayer::create();
    // The layer fills the whole window, so a tap that gets past the pop-up anywhere is counted.
    below->setContentSize(Director::getInstance()->getWinSize());
    below->setClickAble(true);
    int belowClicks = 0;
    below->setOnClick([&](Node*, KQTouchEvent*) { ++belowClicks; });
    scene->addChild(below, 1);
    PopDialog* dialog = make();
    ASSERT_NE(dialog, nullptr);
    kqtest::tap(Vec2(50, 50));
    EXPECT_EQ(belowClicks, 1);  // a hidden pop-up takes nothing

    showAndSettle(dialog);
    // The 600 x 400 panel covers x from 381.5 to 981.5 and y from 184 to 584. The first two points
    // lie beside it on opposite corners, the third in its middle.
    for (const Vec2& at : {Vec2(50, 50), Vec2(1300, 700), kCentre}) {
        SCOPED_TRACE(testing::Message() << at.x << ", " << at.y);
        kqtest::tap(at);
        // Still the one click made while the pop-up was hidden.
        EXPECT_EQ(belowClicks, 1);
        EXPECT_TRUE(dialog->isShown());  // and a tap beside the panel does not close it
    }
    // Once the close has ended the layer below must get its touches back, which brings the count
    // to 2.
    dialog->close(0);
    kqtest::step(60);
    kqtest::tap(Vec2(50, 50));
    EXPECT_EQ(belowClicks, 2);
}

TEST_F(PopDialogTest, ALayoutWithoutOneOfItsSixNodesGivesNullWithALogLine) {
    // Read straight from the sample pack, since the search path is changed in each pass of the
    // loop below.
    const std::string original = kqtest::readFile(std::string(KQ_ASSETS) + "/" + PopDialog::kLayoutFile);
    for (const char* name : {"yes", "no", "ok", "close", "text", "icon"}) {
        SCOPED_TRACE(name);
        cJSON* tree = cJSON_Parse(original.c_str());
        ASSERT_NE(tree, nullptr);
        // The layout's top nodes hang under Content, Content, ObjectData, Children. The array is
        // part of the tree, so it is edited in place and freed with it.
        cJSON* children = cJSON_GetObjectItem(
            cJSON_GetObjectItem(cJSON_GetObjectItem(cJSON_GetObjectItem(tree, "Content"), "Content"), "ObjectData"),
            "Children");
        ASSERT_NE(children, nullptr);
        // Runs backwards because a deletion moves the later entries down by one; going forwards
        // would skip the entry after each deleted one. An entry without a name gives null and is
        // left alone.
        for (int i = cJSON_GetArraySize(children) - 1; i >= 0; --i) {
            const char* entry = cJSON_GetStringValue(cJSON_GetObjectItem(cJSON_GetArrayItem(children, i), "Name"));
            if (entry && std::string(entry) == name) cJSON_DeleteItemFromArray(children, i);
        }
        // The printed text is a separate allocation: it goes back through cJSON_free, and the tree
        // through cJSON_Delete.
        char* printed = cJSON_PrintUnformatted(tree);
        kqtest::TempDir dir;
        // Copies the pack's folder structure, so that the trimmed layout is found under the same
        // relative name as the real one.
        std::filesystem::create_directories(dir.file("game/json"));
        kqtest::writeFile(dir.file(PopDialog::kLayoutFile), printed);
        cJSON_free(printed);
        cJSON_Delete(tree);
        // The temporary folder comes first so that the trimmed layout wins; the pack stays behind
        // it for the other files the layout uses.
        FileUtils::getInstance()->setSearchPaths({dir.path() + "/", std::string(KQ_ASSETS) + "/"});

        kqtest::LogCapture log;
        EXPECT_EQ(PopDialog::create(PopDialog::BUTTON_CLOSE, ""), nullptr);
        // The log has to name the very node that was taken out, in quotes, so a refusal for
        // another reason does not pass.
        EXPECT_TRUE(log.contains(std::string("\"") + name + "\"", "KQUtils"));
    }
    // Here the layout file itself cannot be found. That gives null as well, but with a different
    // log line.
    FileUtils::getInstance()->setSearchPaths({"/nowhere/"});
    kqtest::LogCapture log;
    EXPECT_EQ(PopDialog::create(PopDialog::BUTTON_CLOSE, ""), nullptr);
    EXPECT_TRUE(log.contains("cannot be loaded", "KQUtils"));
}

TEST_F(PopDialogTest, UpdateDataPlacesTheTextByTheIconAndShowsTheChosenButtons) {
    struct Row {
        PopDialog::eButtonNum buttons;
        const char* icon;
        float textDrop;
        bool yesNo;
    };
    // All rows run on one pop-up, in this order. Two icon rows follow each other, so a drop
    // measured from the current place would reach 100 in the second; measured from the saved place
    // it stays 50, and 0 again in the last row.
    const std::vector<Row> rows = {
        {PopDialog::BUTTON_CLOSE, "", 0, false},
        {PopDialog::BUTTON_YES_NO, "", 0, true},
        {PopDialog::BUTTON_CLOSE, kIcon, 50, false},
        {static_cast<PopDialog::eButtonNum>(7), kIcon, 50, true},  // any nonzero value asks yes or no
        {PopDialog::BUTTON_YES_NO, "", 0, true},                   // the text goes back up without the icon
    };
    PopDialog* dialog = make();
    ASSERT_NE(dialog, nullptr);
    // The saved place of the text, against which each row's drop is measured.
    const Vec2 home = dialog->getTextPosition();
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "buttons " << row.buttons << ", icon \"" << row.icon << "\"");
        dialog->updateData(row.buttons, "a<color=00ff00>b</color>", row.icon);
        EXPECT_EQ(text(dialog)->getPosition(), Vec2(home.x, home.y - row.textDrop));
        EXPECT_EQ(text(dialog)->getHorizontalAlignment(), TextHAlignment::CENTER);
        EXPECT_EQ(text(dialog)->getString(), "ab");
        // The cast relies on the layout building its icon node as a KQSprite.
        auto* icon = static_cast<KQSprite*>(node(dialog, "icon"));
        EXPECT_EQ(icon->isVisible(), row.icon[0] != '\0');
        if (row.icon[0]) {
            EXPECT_EQ(icon->getTexture(), kqtest::cachedTexture(kIcon));
        }
        EXPECT_EQ(node(dialog, "yes")->isVisible(), row.yesNo);
        EXPECT_EQ(node(dialog, "no")->isVisible(), row.yesNo);
        EXPECT_EQ(node(dialog, "close")->isVisible(), !row.yesNo);
        // The ok button must exist for the layout to be accepted, yet none of the button choices
        // shows it.
        EXPECT_FALSE(node(dialog, "ok")->isVisible());
    }
}

TEST_F(PopDialogTest, ShowDropsInFromAboveWithTheMaskFadingAtOnce) {
    PopDialog* dialog = make();
    ASSERT_NE(dialog, nullptr);
    // Clears earlier sounds, so that the first entry read at the end belongs to this show.
    clearSoundLog();
    dialog->show();
    kqtest::step(1);
    Node* layout = dialog->getLayout();
    EXPECT_GT(layout->getBoundingBox().getMinY(), 768);  // still above the window
    EXPECT_TRUE(layout->isVisible());
    kqtest::step(30);  // 0.5 s: the plain mask fade is done, the extended one would not have begun
    EXPECT_NEAR(dialog->getMaskLayer()->getOpacity(), dialog->getMaskOpacity(), 4);
    // Sixty-one steps in all, just over a second: the drop has ended and the layout rests at the
    // centre.
    kqtest::step(30);
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(layout->getPosition(), kCentre);
    const std::vector<SoundLogEntry> sounds = soundLog();
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.front().key, RHModalDialogEx::kSoundPopup);
}

TEST_F(PopDialogTest, YesRunsTheCallbackThenClosesAndTheOthersOnlyClose) {
    struct Row {
        PopDialog::eButtonNum buttons;
        const char* button;
        int calls;
    };
    const std::vector<Row> rows = {
        {PopDialog::BUTTON_YES_NO, "yes", 1},
        {PopDialog::BUTTON_YES_NO, "no", 0},
        {PopDialog::BUTTON_CLOSE, "close", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        PopDialog* dialog = make(row.buttons);
        ASSERT_NE(dialog, nullptr);
        int calls = 0;
        // Starts as true, so the later check passes only if the callback ran and found the content
        // still enabled.
        bool closingWhenCalled = true;
        dialog->setSureBtnCallback([&] {
            ++calls;
            // Closing disables the content, so content that is still enabled means the close has
            // not begun.
            closingWhenCalled = !dialog->getContent()->isEnabled();
        });
        int closes = 0;
        dialog->setOnDialogClose([&](RHModalDialog*) { ++closes; });
        showAndSettle(dialog);
        tapNode(dialog, row.button);
        EXPECT_EQ(calls, row.calls);
        if (row.calls) {
            EXPECT_FALSE(closingWhenCalled);  // the callback runs before the close
        }
        // Counted right after the tap with no step in between: the close is reported when it
        // starts, not when its animation ends.
        EXPECT_EQ(closes, 1);
        tapNode(dialog, row.button);  // the closing pop-up takes no second click
        EXPECT_EQ(calls, row.calls);
        EXPECT_EQ(closes, 1);
        // The callbacks refer to variables of this pass, so the pop-up has to go before they do.
        dialog->removeFromParent();
    }
}

TEST_F(PopDialogTest, EveryCloseLeavesThroughTheTopAndHidesWhileStayingInItsParent) {
    // Whichever kind is asked for, even a negative one, the same dip and exit through the top must
    // follow.
    for (int kind : {0, 3, 1, 7, -1}) {
        SCOPED_TRACE(kind);
        PopDialog* dialog = make();
        ASSERT_NE(dialog, nullptr);
        int done = 0;
        dialog->setOnDialogCloseDone([&](RHModalDialog*) { ++done; });
        showAndSettle(dialog);
        clearSoundLog();
        // Six steps are 0.1 s, when the layout is still in the dip and so below the centre. After
        // 36 steps it is above the window and the end has been reported, but the pop-up is still
        // visible; the hiding follows within the next eight.
        dialog->close(kind);
        kqtest::step(6);  // the dip of kind 6 first: 50 down in 0.2 s
        EXPECT_LT(dialog->getLayout()->getPositionY(), kCentre.y);
        kqtest::step(30);
        EXPECT_GT(dialog->getLayout()->getBoundingBox().getMinY(), 768);
        EXPECT_EQ(done, 1);
        // at() throws on an empty log, so a missing sound fails the test instead of reading past
        // the end.
        EXPECT_EQ(soundLog().at(0).key, RHModalDialogEx::kSoundClose);
        EXPECT_TRUE(dialog->isVisible());
        kqtest::step(8);  // 0.6 s after the close began
        EXPECT_FALSE(dialog->isVisible());
        // Hidden but not removed: the pop-up is still a child of the scene and can be shown again.
        EXPECT_EQ(dialog->getParent(), scene);
        dialog->removeFromParent();
    }
}

TEST_F(PopDialogTest, AHiddenPopUpShowsAgainWithNewData) {
    PopDialog* dialog = make();
    ASSERT_NE(dialog, nullptr);
    showAndSettle(dialog);
    dialog->show();  // shown already: nothing moves
    kqtest::step(1);
    // A drop-in started anew would have put the layout above the window after that one step.
    EXPECT_EQ(dialog->getLayout()->getPosition(), kCentre);
    dialog->close(0);
    kqtest::step(60);
    ASSERT_FALSE(dialog->isVisible());

    // Everything is replaced while the pop-up is hidden: other buttons, text, icon and callback.
    // The next show must use these and come to rest at the same place.
    dialog->updateData(PopDialog::BUTTON_YES_NO, "<color=0000ff>again</color>", kIcon);
    int calls = 0;
    dialog->setSureBtnCallback([&] { ++calls; });
    showAndSettle(dialog);
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(dialog->getLayout()->getPosition(), kCentre);
    EXPECT_EQ(text(dialog)->getString(), "again");
    tapNode(dialog, "yes");
    EXPECT_EQ(calls, 1);
}

TEST_F(PopDialogTest, TheBackKeyPressesTheCloseButtonWhenItShows) {
    struct Row {
        PopDialog::eButtonNum buttons;
        bool closes;  // yes and no wait for an answer: the close button is hidden
    };
    // With yes and no the key must neither close the pop-up nor count as an answer, so it stays
    // visible and the callback is not run.
    for (const Row& row : {Row{PopDialog::BUTTON_CLOSE, true}, Row{PopDialog::BUTTON_YES_NO, false}}) {
        SCOPED_TRACE(row.buttons);
        PopDialog* dialog = make(row.buttons);
        ASSERT_NE(dialog, nullptr);
        int calls = 0;
        dialog->setSureBtnCallback([&] { ++calls; });
        showAndSettle(dialog);
        kqtest::step(60);  // clear of the back key's shared debounce
        kqtest::keyPress(RHToolbar::kKeyBack);
        kqtest::step(60);
        EXPECT_EQ(dialog->isVisible(), !row.closes);
        // In the first row the key closes through the close button, which does not run the yes
        // callback either.
        EXPECT_EQ(calls, 0);
        if (row.closes) {
            EXPECT_GT(dialog->getLayout()->getBoundingBox().getMinY(), 768);
        }
        // Removed so that the next row's key press meets only its own pop-up.
        dialog->removeFromParent();
    }
}

TEST_F(PopDialogTest, AYesCallbackThatRemovesThePopUpLeavesNothingBehind) {
    PopDialog* dialog = make(PopDialog::BUTTON_YES_NO);
    ASSERT_NE(dialog, nullptr);
    int calls = 0;
    // The second call drops the function while it runs, and the third still reads dialog through
    // its captures. The pop-up therefore has to hold on to the function for the length of the
    // call, and to itself until the click has been dealt with.
    dialog->setSureBtnCallback([&] {
        ++calls;
        dialog->setSureBtnCallback(nullptr);  // drops the function that is running
        dialog->removeFromParent();           // the scene held the last reference
    });
    showAndSettle(dialog);
    tapNode(dialog, "yes");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    // Lets a second pass without the pop-up, so that anything still scheduled for it would run
    // here.
    kqtest::step(60);

    // A callback that closes the pop-up itself closes it once.
    PopDialog* second = make(PopDialog::BUTTON_YES_NO);
    ASSERT_NE(second, nullptr);
    int closes = 0;
    second->setOnDialogClose([&](RHModalDialog*) { ++closes; });
    // A tap on yes closes the pop-up after the callback by itself, so this makes two close
    // requests; only the first may be reported, which keeps closes at 1.
    second->setSureBtnCallback([&] { second->close(0); });
    showAndSettle(second);
    tapNode(second, "yes");
    kqtest::step(60);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(second->isVisible());
}
