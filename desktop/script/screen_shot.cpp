/*
 * Checks the file name, takes the screen from the director as an image and saves it, with a reason
 * for each way this can fail.
 */
#include "desktop/script/screen_shot.h"

#include <algorithm>
#include <cctype>

#include "engine/image/image.h"
#include "engine/scene/director.h"

namespace kqdesktop {

bool writeScreenShot(const std::string& file, std::string& why) {
    std::string lower = file;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The length is tested first, since size() - 4 would wrap around for a shorter name. Only the
    // copy is lower case; the file keeps the spelling given.
    if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".png") != 0) {
        why = "the file name must end in .png";
        return false;
    }
    engine::Image* image = engine::Director::getInstance()->newScreenImage();
    if (!image) {
        why = "no GL context: the screen was not drawn";
        return false;
    }
    // The screen is opaque; its alpha is written as it is.
    bool ok = image->saveToFile(file, true);
    // The image is released whether or not the save worked.
    image->release();
    if (!ok) why = "the file could not be written";
    return ok;
}

}  // namespace kqdesktop
