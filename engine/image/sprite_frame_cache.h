#pragma once
// Sprite frames by name, read from sprite-sheet property lists (the packer formats 0 to 3:
// "frames" with frame/offset/rotated/sourceSize or textureRect/spriteOffset/textureRotated/
// spriteSourceSize and aliases; "metadata" naming the texture). A list that cannot be read
// adds nothing and logs a line.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/image/sprite_frame.h"
#include "engine/io/value.h"

namespace engine {

class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    // The texture is the one the list names (beside the list), or a .png of the list's name.
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    void addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);

    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromTexture(Texture2D* texture);
    void removeUnusedSpriteFrames();
    void removeSpriteFrames();
    size_t getSpriteFrameCount() const { return _frames.size(); }

    // "{x,y}", "{w,h}" and "{{x,y},{w,h}}" as the sheets write them; zero when malformed.
    static Vec2 pointFromString(const std::string& s);
    static Size sizeFromString(const std::string& s);
    static Rect rectFromString(const std::string& s);

    ~SpriteFrameCache();

private:
    SpriteFrameCache() = default;
    bool addFrames(const ValueMap& dict, Texture2D* texture, const std::string& plist);

    std::unordered_map<std::string, SpriteFrame*> _frames;
    std::unordered_map<std::string, std::string> _aliases;
    std::unordered_map<std::string, std::unordered_set<std::string>> _framesOfFile;
};

}  // namespace engine
