#pragma once
// RHPlayerSurvey: asks the player's gender or age once and reports the answer to the host
// as an analytics event (host action 43). Each answer is remembered in the key-value store
// ("playerSurveyGender", "playerSurveyAge"), so every later show call runs its done
// callback at once. The survey is a layout in a modal dialog (kind 2, mask opacity 72):
// "survey/GenderSurvey.json" with "girl_button" and "boy_button", or an age layout with the
// keys "number_0" to "number_9", "delete_button", "ok_button" and the label
// "age_input_label" that shows at most two digits. A layout that lacks a named node skips
// it. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/layers/kq_layer.h"

class KQLayerJson;
class RHModalDialog;

class RHPlayerSurvey : public KQLayer {
public:
    using DoneCallback = std::function<void()>;

    enum SurveyType { kGender = 1, kAgeGirls = 2, kAgeKids = 3 };

    static constexpr const char* kGenderKey = "playerSurveyGender";
    static constexpr const char* kAgeKey = "playerSurveyAge";
    static constexpr int kHostActionEvent = 43;
    static constexpr uint8_t kMaskOpacity = 72;
    static constexpr int kMaxAgeDigits = 2;
    static constexpr float kAgeFontSize = 40;
    static constexpr const char* kAgeMessage = "Please enter your Age.";

    // The survey of that kind unless its key is stored; otherwise done runs at once (when set).
    // The survey shown, or null.
    static RHPlayerSurvey* showGenderDialog(const DoneCallback& done, engine::Node* parent, int z);
    static RHPlayerSurvey* showAgeDialogGirls(const DoneCallback& done, engine::Node* parent, int z);
    static RHPlayerSurvey* showAgeDialogKids(const DoneCallback& done, engine::Node* parent, int z);
    // Builds the survey, adds it to parent (null: the running scene) at z and shows it; null
    // (with a log line) when the set-up fails or there is nowhere to add it.
    static RHPlayerSurvey* showDialog(int type, const DoneCallback& done, engine::Node* parent, int z);

    // The dialog's show of kind 2.
    void show();
    // The "close" effect, the dialog's close, then the done callback.
    void closeMe();

    int getSurveyType() const { return _type; }
    KQLayerJson* getLayout() const { return _layout; }
    RHModalDialog* getDialog() const { return _dialog; }
    // The age typed so far: the input label's text (kept here when the layout has no label).
    std::string getAgeInput() const;

    using KQLayer::init;
    virtual bool init(int type, const DoneCallback& done);

protected:
    RHPlayerSurvey() = default;

private:
    static RHPlayerSurvey* showUnlessStored(const char* key, int type, const DoneCallback& done,
                                            engine::Node* parent, int z);
    void wire(const std::string& name, void (RHPlayerSurvey::*click)(engine::Node*));
    void onGenderClick(engine::Node* node);
    void onAgeClick(engine::Node* node);
    void setAgeInput(const std::string& text);
    void showDeleteButton(bool shown);
    // The event name by the platform's language: Chinese gives cn, any other en.
    static const char* byLanguage(const char* cn, const char* en);

    int _type = 0;
    DoneCallback _done;
    KQLayerJson* _layout = nullptr;   // held by the dialog
    RHModalDialog* _dialog = nullptr;  // a child
    std::string _ageInput;  // without an input label
};
