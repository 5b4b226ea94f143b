#pragma once
// RHSnapshotLayer: the older snapshot screen, built from images instead of a layout file.
// A window-wide layer that swallows every touch, holding the background "snapshotBg.png"
// stretched to the proportions of a screenshot, the screenshot on it, a close button (tag
// 3104) and a row of other buttons, and a camera flash ("snapshotEffect.png"). Every
// button click reaches one callback; the close button and the back key also hide it.
//
// Life: create (hidden, disabled) -> addButton ... -> snapShow / show: visible, then the
// flash and, 0.55 s later, the controls; or the controls at once -> hide (a button, the
// back key) -> show again. Main thread only.
#include <string>
#include <vector>

#include "engine/math/geometry.h"
#include "toolkit/layers/kq_layer.h"

namespace engine {
class Sprite;
class Texture2D;
}  // namespace engine

class KQButton;

class RHSnapshotLayer : public KQLayer {
public:
    using ButtonCallback = KQBase::TouchCallback;

    static constexpr const char* kBackgroundFile = "snapshotBg.png";
    static constexpr const char* kFlashFile = "snapshotEffect.png";
    static constexpr int kTagClose = 3104;
    static constexpr int kButtonZOrder = 2;
    static constexpr int kPictureZOrder = 1;
    static constexpr int kFlashZOrder = 10010;
    static constexpr float kFlashScale = 1000;
    static constexpr float kFlashFade = 0.25f;
    static constexpr float kFlashWait = 0.3f;

    // Hidden and disabled; null when the layer cannot be made. A background that does not
    // load is logged, and show then does nothing.
    static RHSnapshotLayer* create(const ButtonCallback& callback);

    // A disabled image button at z 2: tag 3104 becomes the close button, any other joins
    // the row. Null (nothing added, a log line) when the image does not load.
    KQButton* addButton(const std::string& image, int tag, float scale, float x, float y,
                        const std::string& pressedSuffix, const std::string& secondSuffix, int touchPriority);

    // Captures the rectangle of the node (empty: the visible area) and shows it.
    void snapShow(engine::Node* node, const engine::Rect& rect, bool flash, bool frameSize);
    void snapShow(engine::Node* node, bool flash, bool frameSize);
    // Shows a picture file.
    void snapShow(const std::string& file, bool flash);
    // Lays the screen out around the texture and shows it, with the flash or the controls
    // at once. Nothing (a log line) for a null or empty texture or without a background.
    void show(engine::Texture2D* texture, bool flash);
    // Hides the layer and the controls; with report, the callback gets the close button
    // and no event (when both exist).
    void hide(bool report);
    void setControlVisibleEnabled(bool on);
    // The flash over the window, then the controls after kFlashFade + kFlashWait seconds.
    // Without the flash image the controls come on at once.
    void playCameraEffect();

    void setOnButtonClick(const ButtonCallback& callback) { _callback = callback; }
    void setScaleToWidth(float scale) { _scaleToWidth = scale; }
    void setScaleToHeight(float scale) { _scaleToHeight = scale; }
    float getScaleToWidth() const { return _scaleToWidth; }
    float getScaleToHeight() const { return _scaleToHeight; }
    // The screenshot, or null before the first show.
    engine::Sprite* getSnapshotSprite() const { return _picture; }
    engine::Sprite* getBackground() const { return _background; }
    engine::Sprite* getFlash() const { return _flash; }
    KQButton* getCloseButton() const { return _closeButton; }
    const std::vector<KQButton*>& getButtons() const { return _buttons; }

    // The first entry saves every listed button's visibility.
    void onEnter() override;

protected:
    RHSnapshotLayer() = default;
    bool initWithCallback(const ButtonCallback& callback);

private:
    void onButtonClick(engine::Node* node, KQTouchEvent* event);
    void onCameraEffectEnded();
    void placeButtonRow(const engine::Rect& background, float pictureBottom);

    bool _firstEntry = true;
    ButtonCallback _callback;
    engine::Sprite* _background = nullptr;  // children of the layer
    engine::Sprite* _flash = nullptr;
    engine::Sprite* _picture = nullptr;
    KQButton* _closeButton = nullptr;
    std::vector<KQButton*> _buttons;
    float _scaleToWidth = 1;
    float _scaleToHeight = 1;
};
