// KQUtils: the numbered host actions for links, mail, messages, sharing, photos, video,
// more games, rating, analytics, recording and notifications.
#include <string>
#include <vector>

#include "app/host/kq_host_answer.h"
#include "app/host/kq_host_text.h"
#include "app/host/kq_utils_host.h"

namespace {

const char* const kHomePage = "https://www.kqplay.com/";

using T = KQHostText;

// "title|message", or the message alone when there is no title.
std::string titledMessage(const char* title, const char* message) {
    // Only a null title drops the separator: "Error" with "No space" gives "Error|No space", while
    // an empty title gives "|No space".
    return title ? T::join({title, message}, '|') : T::orEmpty(message);
}

// A rectangle in screen pixels, kept from the left and bottom edges.
std::string screenRect(const engine::Rect& r) {
    // Positions go through the aligned conversion and sizes through the plain one. Each result is
    // truncated to a whole number, so 10.9 is sent as 10.
    return T::format("%d,%d,%d,%d", T::pixel(KQUtils::design2RuntimeX(r.origin.x, KQAlignmentLeftBottom)),
                     T::pixel(KQUtils::design2RuntimeY(r.origin.y, KQAlignmentLeftBottom)),
                     T::pixel(KQUtils::design2RuntimeW(r.size.width)), T::pixel(KQUtils::design2RuntimeH(r.size.height)));
}

}  // namespace

void KQUtils::openURL(const char* url) { callaction_void(KQHostActionOpenURL, url); }

// The home page replaces a null link only; an empty string is sent as it is.
void KQUtils::openURLOrHomePage(const char* url) { callaction_void(KQHostActionOpenURL, url ? url : kHomePage); }

void KQUtils::sendEMail(const char* address, const char* subject, const char* body, const char* attachment) {
    // The four fields keep their places even when some are null: without an attachment the text
    // ends with a separator. The joined string is a temporary that lasts until this statement
    // ends, so the pointer is good for the call alone.
    callaction_void(KQHostActionSendEMail, T::join({address, subject, body, attachment}, '|').c_str());
}

// The text goes out unchanged, so a caller may pass a ready-made "title|message" here; the
// overload below builds that form from two strings.
void KQUtils::showMessageYesNo(const char* text, int value, const ActionCallback& callback) {
    callaction_void_callback(KQHostActionMessageYesNo, value, text, callback);
}

void KQUtils::showMessageYesNo(const char* title, const char* message, int value, const ActionCallback& callback) {
    callaction_void_callback(KQHostActionMessageYesNo, value, titledMessage(title, message).c_str(), callback);
}

// Uses the callback channel with a null callback and the value -1, so the caller gets no answer
// back.
void KQUtils::showMessage(const char* text) { callaction_void_callback(KQHostActionMessage, -1, text, nullptr); }

void KQUtils::showMessage(const char* title, const char* message) {
    callaction_void_callback(KQHostActionMessage, -1, titledMessage(title, message).c_str(), nullptr);
}

void KQUtils::showMessage3Button(const char* text, int value, const ActionCallback& callback) {
    callaction_void_callback(KQHostActionMessage3Button, value, text, callback);
}

void KQUtils::showMessage3Button(const char* title, const char* message, const char* button1, const char* button2,
                                 const char* button3, int value, const ActionCallback& callback) {
    // The first three fields are always written, null ones as empty text, so the message stays
    // second and the first button third.
    std::string text = T::orEmpty(title) + "|" + T::orEmpty(message) + "|" + T::orEmpty(button1);
    // Unlike join, a null button adds neither text nor separator. With "Save", "Keep it?", "Yes"
    // and two null buttons the text is "Save|Keep it?|Yes", with no empty fields at the end.
    if (button2) text += std::string("|") + button2;
    if (button3) text += std::string("|") + button3;
    callaction_void_callback(KQHostActionMessage3Button, value, text.c_str(), callback);
}

// The last argument travels first: the arguments "x", "y", "z" are sent as "z|x|y". sharePhoto
// relies on this reordering and passes its own arguments straight through.
void KQUtils::facebookUploadPhoto(const char* a, const char* b, const char* c) {
    callaction_void(KQHostActionUploadPhoto, T::join({c, a, b}, '|').c_str());
}

void KQUtils::sharePhoto(const char* a, const char* b, const char* c) { facebookUploadPhoto(a, b, c); }

void KQUtils::showAwardDialog(const char* a, const char* b) {
    callaction_void(KQHostActionAwardDialog, T::join({a, b}, '|').c_str());
}

void KQUtils::showForParentDialog(const char* a, const char* b) {
    callaction_void(KQHostActionForParentDialog, T::join({a, b}, '|').c_str());
}

void KQUtils::showVerificationDialog(int n) {
    callaction_void(KQHostActionVerificationDialog, std::to_string(n).c_str());
}

void KQUtils::showARCamera(int value, const char* name, bool f1, bool f2, bool f3, bool f4,
                           const ActionCallback& callback, bool f5, const char* extra) {
    // f5 comes after the callback in the parameter list but travels right behind f4; extra is
    // last, so its own commas do not disturb the pipe-separated fields.
    std::string text = T::join({name, T::flag(f1), T::flag(f2), T::flag(f3), T::flag(f4), T::flag(f5), extra}, '|');
    callaction_void_callback(KQHostActionARCamera, value, text.c_str(), callback);
}

// Reuses the camera action with an empty name and all five flags off; the request itself sits in
// extra. With flag true the text is "|0|0|0|0|0|OPEN_ALBUM,1".
void KQUtils::selectPhotoFromDeviceAlbum(int value, const ActionCallback& callback, bool flag) {
    std::string extra = std::string("OPEN_ALBUM,") + T::flag(flag);
    showARCamera(value, "", false, false, false, false, callback, false, extra.c_str());
}

// Differs from the album request only in the word put into extra, so both depend on the field
// order in showARCamera.
void KQUtils::selectPhotoFromDeviceCamera(int value, const ActionCallback& callback, bool flag) {
    std::string extra = std::string("OPEN_CAMERA,") + T::flag(flag);
    showARCamera(value, "", false, false, false, false, callback, false, extra.c_str());
}

// Callers cannot choose the value that goes with the callback; it is 0 for every video. A null
// extra leaves an empty second field, so the rectangles stay third and fourth. Their numbers are
// joined by commas, which keeps each rectangle a single field between the pipes.
void KQUtils::playVideo(const char* file, const ActionCallback& callback, const char* extra, const engine::Rect& rect1,
                        const engine::Rect& rect2) {
    std::string r1 = screenRect(rect1);
    std::string r2 = screenRect(rect2);
    callaction_void_callback(KQHostActionPlayVideo, 0, T::join({file, extra, r1.c_str(), r2.c_str()}, '|').c_str(),
                             callback);
}

std::string KQUtils::getTemporaryFolderPath() { return callaction_retstr(KQHostActionTemporaryFolderPath, ""); }

// An empty answer counts as not handled.
bool KQUtils::backPressed() { return KQHostAnswer::beginsWithOne(callaction_retstr(KQHostActionBackPressed, "")); }

void KQUtils::showMoreGameButton(float x, float y, float w, float h, const char* folder, const char* name,
                                 int alignment, char ch) {
    // Negative coordinates skip the conversion and reach the host as given, so -1 is sent as -1.
    // Each axis is tested by itself, while width and height are converted in every case.
    if (x >= 0) x = design2RuntimeX(x, alignment);
    if (y >= 0) y = design2RuntimeY(y, alignment);
    w = design2RuntimeW(w);
    h = design2RuntimeH(h);
    std::string text = T::format("%d,%d,%d,%d,%c", T::pixel(x), T::pixel(y), T::pixel(w), T::pixel(h), ch);
    // Folder and name are appended outside the format call, which lets null become an empty field.
    // A button at pixels 10,20 of size 64 by 32 with 'a', "games" and "Play" gives
    // "10,20,64,32,a,games,Play".
    text += "," + T::orEmpty(folder) + "," + T::orEmpty(name);
    callaction_void(KQHostActionShowMoreGameButton, text.c_str());
}

void KQUtils::hideMoreGameButton() { callaction_void(KQHostActionHideMoreGameButton, ""); }

void KQUtils::updateMoreGameData(const char* folder, bool flag, const char* appId) {
    std::string id = T::orEmpty(appId);
    // The message is only a notice: the action below is still sent, with the id as the caller gave
    // it.
    if (id.empty() || id == "debug_appid") showMessage("ERROR", "please set APPID");
    callaction_void(KQHostActionUpdateMoreGameData, T::join({folder, T::flag(flag), appId}, ',').c_str());
}

void KQUtils::setMoreGameFolder(const char* folder) { callaction_void(KQHostActionSetMoreGameFolder, folder); }

void KQUtils::showMoreGameDialog(const char* a, const char* b) {
    callaction_void(KQHostActionShowMoreGameDialog, T::join({a, b}, ',').c_str());
}

// Enabled is the default: an empty answer or any text other than "0" gives true, the opposite of
// how backPressed treats an empty answer.
bool KQUtils::isMoreGameEnabled() {
    return KQHostAnswer::isNotZero(callaction_retstr(KQHostActionIsMoreGameEnabled, ""));
}

void KQUtils::setMoreGameDialogClickCallbackEnabled(bool enabled) {
    callaction_void(KQHostActionMoreGameDialogClickCallback, T::flag(enabled));
}

void KQUtils::setMoreGameEventCallbackEnabled() { callaction_void(KQHostActionMoreGameEventCallback, ""); }

// The fields are joined by commas without escaping, so a comma inside one of them, the link
// included, would look like another separator. The same holds for promptForRating.
void KQUtils::checkRatingOnStartup(const char* a, const char* b, const char* url, bool flag) {
    callaction_void(KQHostActionCheckRatingOnStartup, T::join({a, b, url, T::flag(flag)}, ',').c_str());
}

void KQUtils::promptForRating(const char* a, const char* b, const char* url, bool flag) {
    callaction_void(KQHostActionPromptForRating, T::join({a, b, url, T::flag(flag)}, ',').c_str());
}

void KQUtils::setRateClickCallbackEnabled(bool enabled) {
    callaction_void(KQHostActionRateClickCallback, T::flag(enabled));
}

void KQUtils::umengEvent0(const char* name) { umengEventList(name, {}); }

// A null argument still counts as one empty argument, so the text ends with a comma, whereas
// umengEvent0 sends the bare name.
void KQUtils::umengEvent1(const char* name, const char* arg) { umengEventList(name, {T::orEmpty(arg)}); }

void KQUtils::umengEventList(const char* name, const std::vector<std::string>& args) {
    std::string text = T::orEmpty(name);
    // Every argument brings its own leading comma: "level" with "3" and "win" gives "level,3,win".
    // Nothing is escaped, so arguments should hold no commas.
    for (const std::string& arg : args) text += "," + arg;
    callaction_void(KQHostActionAnalyticsEvent, text.c_str());
}

void KQUtils::talkingStartRecord(float a, float b, float c, bool flag, float d, int value,
                                 const ActionCallback& callback) {
    // %f writes six decimals, and the flag is a single character in fourth place: 1, 0.5, 2, true,
    // 0 gives "1.000000,0.500000,2.000000,1,0.000000".
    std::string text = T::format("%f,%f,%f,%c,%f", a, b, c, flag ? '1' : '0', d);
    callaction_void_callback(KQHostActionTalkingStartRecord, value, text.c_str(), callback);
}

void KQUtils::talkingStopRecord() { callaction_void(KQHostActionTalkingStopRecord, ""); }

void KQUtils::talkingStartPlayLast(float x, int value, const ActionCallback& callback) {
    callaction_void_callback(KQHostActionTalkingStartPlayLast, value, T::format("%f", x).c_str(), callback);
}

void KQUtils::talkingStopPlaying(bool flag) { callaction_void(KQHostActionTalkingStopPlaying, T::flag(flag)); }

void KQUtils::clearAllLocalNotifications() { callaction_void(KQHostActionClearLocalNotifications, ""); }

// Pipes separate the fields here, so the message may contain commas. "Hi, come back" after 60
// seconds with the flag set and a null extra gives "Hi, come back|60.000000|1|".
void KQUtils::addLocalNotification(const char* message, float seconds, bool flag, const char* extra) {
    std::string secs = T::format("%f", seconds);
    callaction_void(KQHostActionAddLocalNotification,
                    T::join({message, secs.c_str(), T::flag(flag), extra}, '|').c_str());
}
