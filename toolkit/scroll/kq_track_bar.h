#pragma once
// KQTrackBar: a row of page dots with one of them marked, which a scroll layer keeps on
// its current page. The dots are children tagged 0 to count - 1; the marked look is one
// more sprite (tag -1, drawn above) put over the selected dot, which is hidden meanwhile.
// Main thread only.
#include <string>

#include "toolkit/layers/kq_layer.h"

class KQSprite;

class KQTrackBar : public KQLayer {
public:
    // Tag and z order of the marked-dot sprite.
    static constexpr int kSelectedDotTag = -1;
    static constexpr int kSelectedDotZOrder = 1;

    static KQTrackBar* create();
    bool init() override;

    // Stores the dot images, their scale and the gap between dots, and rebuilds the dots.
    void setSpriteFile(const std::string& normalFile, const std::string& selectedFile, float scale, float spacing);
    // Nothing for n <= 0; otherwise n dots, and the second one marked.
    void setCount(int n);
    int getCount() const { return _count; }
    // Out-of-range indices are ignored.
    void setSelectIndex(int index);
    int getSelectedIndex() const { return _selectedIndex; }
    void recreateSprites();
    KQBase* clone(bool withTouch, bool withPlainNodes) override;

    const std::string& getNormalFile() const { return _normalFile; }
    const std::string& getSelectedFile() const { return _selectedFile; }
    float getDotScale() const { return _dotScale; }
    float getDotSpacing() const { return _dotSpacing; }

private:
    int _selectedIndex = -1;
    int _count = 0;
    std::string _normalFile;
    std::string _selectedFile;
    float _dotScale = 1.0f;
    float _dotSpacing = 0;
    KQSprite* _selectedDot = nullptr;  // a child while set
};
