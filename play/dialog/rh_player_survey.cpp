// The player survey: set-up by type, the gender and age clicks, and the stored answers.
#include "play/dialog/rh_player_survey.h"

#include <cstdlib>

#include "app/config/config_language_setting.h"
#include "app/host/kq_utils_host.h"
#include "app/sound/kq_audio.h"
#include "engine/io/user_default.h"
#include "engine/nodes/label.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "play/dialog/rh_modal_dialog.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/utils/kq_log.h"

using engine::Node;

namespace {

// Asks one survey question at a time and hands the answer to the host. A show call first looks up
// the stored flag; without one it builds a survey, adds it to a scene node and opens its dialog.
// Set-up ties the layout's buttons to one of two click handlers, picked by survey type. An
// accepted answer takes a fixed path: event to the host, flag flushed to the store, dialog closed,
// done callback run. The typed age is kept in the input label, with a member as a second copy.
constexpr int kChinese = 1;

// Null for a type outside the enum; init then gives up before it loads anything. The type arrives
// as a plain int through the public showDialog, so 4, for instance, can reach this switch.
const char* layoutFile(int type) {
    switch (type) {
    case RHPlayerSurvey::kGender: return "survey/GenderSurvey.json";
    case RHPlayerSurvey::kAgeGirls: return "survey/AgeSurveyGirls.json";
    case RHPlayerSurvey::kAgeKids: return "survey/AgeSurveyKids.json";
    default: return nullptr;
    }
}

// The flush writes the flag out at once, before the done callback gets a chance to run other code.
void storeAnswered(const char* key) {
    engine::UserDefault* store = engine::UserDefault::getInstance();
    store->setBoolForKey(key, true);
    store->flush();
}

}  // namespace

RHPlayerSurvey* RHPlayerSurvey::showGenderDialog(const DoneCallback& done, Node* parent, int z) {
    return showUnlessStored(kGenderKey, kGender, done, parent, z);
}

// Shares its key with the kids' variant, so an age given in either one suppresses both.
RHPlayerSurvey* RHPlayerSurvey::showAgeDialogGirls(const DoneCallback& done, Node* parent, int z) {
    return showUnlessStored(kAgeKey, kAgeGirls, done, parent, z);
}

RHPlayerSurvey* RHPlayerSurvey::showAgeDialogKids(const DoneCallback& done, Node* parent, int z) {
    return showUnlessStored(kAgeKey, kAgeKids, done, parent, z);
}

// A null result has two meanings: the answer was stored and done has already run, or the set-up
// failed and done was not run.
RHPlayerSurvey* RHPlayerSurvey::showUnlessStored(const char* key, int type, const DoneCallback& done, Node* parent,
                                                 int z) {
    if (!engine::UserDefault::getInstance()->getBoolForKey(key, false)) return showDialog(type, done, parent, z);
    if (done) done();
    return nullptr;
}

RHPlayerSurvey* RHPlayerSurvey::showDialog(int type, const DoneCallback& done, Node* parent, int z) {
    if (!parent) parent = engine::Director::getInstance()->getRunningScene();
    if (!parent) {
        KQUtils::logWarning(__func__, "no scene to show the survey in");
        return nullptr;
    }
    // A failed init yields null here, so a half-built survey is not added to the parent.
    RHPlayerSurvey* survey =
        engine::autoreleasedIfInit(new RHPlayerSurvey(), [&](RHPlayerSurvey* s) { return s->init(type, done); });
    if (!survey) return nullptr;
    parent->addChild(survey, z);
    survey->show();
    return survey;
}

bool RHPlayerSurvey::init(int type, const DoneCallback& done) {
    _type = type;
    _done = done;
    if (!KQLayer::init()) return false;
    const char* file = layoutFile(type);
    if (!file) {
        KQUtils::logWarning(__func__, "no survey of type " + std::to_string(type));
        return false;
    }
    KQLayerJson* layout = KQLayerJson::create(file);
    if (!layout) {
        KQUtils::logWarning(__func__, std::string(file) + " cannot be loaded");
        return false;
    }
    // Must be set before the wiring below, because wire, showDeleteButton and setAgeInput all read
    // _layout.
    _layout = layout;
    if (type == kGender) {
        wire("girl_button", &RHPlayerSurvey::onGenderClick);
        wire("boy_button", &RHPlayerSurvey::onGenderClick);
    } else {
        showDeleteButton(false);
        wire("delete_button", &RHPlayerSurvey::onAgeClick);
        wire("ok_button", &RHPlayerSurvey::onAgeClick);
        for (int digit = 0; digit <= 9; ++digit) wire("number_" + std::to_string(digit), &RHPlayerSurvey::onAgeClick);
        if (engine::Label* label = layout->getSubLabel("age_input_label"))
            label->setSystemFontSize(kAgeFontSize);
        else
            KQUtils::logWarning(__func__, std::string(file) + " has no label age_input_label");
        // Clears whatever text the layout gives the label, so typing starts from an empty input.
        setAgeInput("");
    }

    const engine::Size window = engine::Director::getInstance()->getWinSize();
    layout->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    // With the anchor in the middle and not ignored, the position set next is that of the layout's
    // centre, not of its lower left corner.
    layout->setIgnoreAnchorPointForPosition(false);
    layout->setPosition(window.width / 2, window.height / 2);

    _dialog = RHModalDialog::create(layout, true);
    if (!_dialog) {
        // The dialog is what holds the layout, so without one the pointer must not stay behind for
        // getLayout.
        _layout = nullptr;
        return false;
    }
    _dialog->setMaskOpacity(kMaskOpacity);
    addChild(_dialog);
    return true;
}

// A missing button is logged and left out; the rest of the survey still works. One handler serves
// several buttons and tells them apart by looking up the clicked node's key.
void RHPlayerSurvey::wire(const std::string& name, void (RHPlayerSurvey::*click)(Node*)) {
    KQBase* button = _layout->getSubBase(name);
    if (!button) {
        KQUtils::logWarning("RHPlayerSurvey::init", _layout->getJsonFileName() + " has no button " + name);
        return;
    }
    // Captures the bare this pointer: the button sits in the dialog, which is a child of this
    // survey.
    button->setOnClick([this, click](Node* node, KQTouchEvent*) { (this->*click)(node); });
}

void RHPlayerSurvey::show() {
    if (_dialog) _dialog->show(RHModalDialogAnimationType::Scale);
}

void RHPlayerSurvey::closeMe() {
    // The done callback may take the survey away.
    retain();
    autorelease();
    KQUtils::playEffect("close");
    if (_dialog) _dialog->close(-1);
    // Runs a copy, so the callable stays whole even if _done changes during the call.
    if (DoneCallback done = _done) done();
}

const char* RHPlayerSurvey::byLanguage(const char* cn, const char* en) {
    return ConfigLanguageSetting::platformLanguageType() == kChinese ? cn : en;
}

// The flag is stored before closeMe, so a done callback that asks for this survey again finds it
// answered.
void RHPlayerSurvey::onGenderClick(Node* node) {
    const char* name = _layout->getSubKeyByNode(node);
    if (!name) return;
    std::string event = byLanguage("genderCN", "genderEN");
    // Crossed on purpose: the events collected so far read the answers this way round.
    if (KQUtils::equals(name, "boy_button"))
        event += ",girl";
    else if (KQUtils::equals(name, "girl_button"))
        event += ",boy";
    KQUtils::callaction_void(kHostActionEvent, event.c_str());
    storeAnswered(kGenderKey);
    closeMe();
}

void RHPlayerSurvey::onAgeClick(Node* node) {
    const char* found = _layout->getSubKeyByNode(node);
    if (!found) return;
    // Copied so that the comparisons below don't depend on how long the layout keeps its key text.
    const std::string name = found;
    if (name == "ok_button") {
        const std::string input = getAgeInput();
        // Accepted ages run from 1 to 99. The number test also turns away label text that doesn't
        // start with a positive number; the survey stays open for another try.
        if (input.empty() || std::atoi(input.c_str()) <= 0) {
            KQUtils::showMessage(kAgeMessage);
            return;
        }
        const std::string event = std::string(byLanguage("ageCN", "ageEN")) + "," + input;
        KQUtils::callaction_void(kHostActionEvent, event.c_str());
        storeAnswered(kAgeKey);
        closeMe();
    } else if (name == "delete_button") {
        // Clears the whole input, not just the last digit, and so hides the button again.
        setAgeInput("");
        // Eight characters are the seven of "number_" and one digit. Typing 4, 2, 7 gives "4",
        // then "42"; the 7 is dropped because two digits are already there.
        showDeleteButton(false);
    } else if (KQUtils::startWith(name, "number_") && name.size() == 8) {
        const char digit = name.back();
        if (digit < '0' || digit > '9') return;
        const std::string input = getAgeInput();
        if (static_cast<int>(input.size()) >= kMaxAgeDigits) return;
        // A leading zero is dropped, so 0 then 5 gives "5", while 5 then 0 gives "50".
        if (input.empty() && digit == '0') return;
        showDeleteButton(true);
        setAgeInput(input + digit);
    }
}

// The label is read first, so what the player sees is what gets sent. The member serves when there
// is no label or no layout yet.
std::string RHPlayerSurvey::getAgeInput() const {
    if (engine::Label* label = _layout ? _layout->getSubLabel("age_input_label") : nullptr) return label->getString();
    return _ageInput;
}

// Writes both copies, so getAgeInput gives the same text with or without a label. Needs _layout to
// be set.
void RHPlayerSurvey::setAgeInput(const std::string& text) {
    _ageInput = text;
    if (engine::Label* label = _layout->getSubLabel("age_input_label")) label->setString(text);
}

void RHPlayerSurvey::showDeleteButton(bool shown) {
    if (Node* button = _layout->getSubNode("delete_button")) button->setVisible(shown);
}
