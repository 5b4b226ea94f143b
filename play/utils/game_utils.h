#pragma once
// GameUtils: the small pieces of play logic the scenes share. Moving a node to another
// parent without a jump; hit and overlap tests on nodes, touches, skeleton boxes and
// picture pixels; world positions and distances; particle effects with their sound; the
// shuffle MakeRandomVector; integer lists kept in the key-value store and their text forms;
// a few skeleton-slot, sprite, label and sound helpers; the timed motions (hint finger,
// count-down, panel slides, board change, zoom, item push-out) and the readers of Bezier
// path files.
//
// Static functions only; no state. Main thread only. Null nodes answer false, the zero
// rectangle or -1, and change nothing.
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/action/action.h"
#include "engine/base/random.h"
#include "engine/math/color.h"
#include "engine/math/geometry.h"
#include "engine/math/vec.h"

namespace engine {
class Image;
class Label;
class LayerColor;
class CallFunc;
class Node;
class RenderTexture;
class Sprite;
class Texture2D;
class Touch;
namespace skel {
class SkeletonAnimation;
}
}  // namespace engine

class KQSkeletonAnimation;
class KQSprite;
class ParticleSystemQuadEx;

class GameUtils {
public:
    GameUtils() = delete;

    // ---- reparenting ----

    // Moves node under newParent so that its position stays where it is on screen (its
    // scale, rotation and skew are its own and stay). delay exactly 0: at once; otherwise
    // the node runs a delay of that length and then the move. The node is held while it
    // moves and the new parent until a delayed move runs. A parent inside the node's own
    // subtree is refused with a log line.
    static void layerChange(engine::Node* node, engine::Node* newParent, float delay);

    // ---- hit and overlap tests (positions are taken in the nodes' parents' spaces) ----

    // The node's world rectangle (framework sprite, layer or skeleton: its content
    // rectangle; any other node its bounding box carried to the world), its origin taken
    // into target's space when target is given, then scaled about its centre by factor.
    static engine::Rect getCollideRectInNode(engine::Node* node, engine::Node* target, const engine::Size& factor);
    static bool isNodeInsideOtherNode(engine::Node* node, engine::Node* other, const engine::Size& factor);
    static bool isNodeIntersectOtherNode(engine::Node* node, engine::Node* other, const engine::Size& factor,
                                         const engine::Size& otherFactor);
    // Squared distance of the two positions strictly below radius squared.
    static bool isNodeCloseToOtherNode(engine::Node* node, engine::Node* other, float radius);
    // That squared distance when it is below radius squared, else -1.
    static float getNodeCloseToOtherNode(engine::Node* node, engine::Node* other, float radius);
    // The node's bounding box contains point (in the node's parent space); size is not applied.
    static bool isPointInsideNode(const engine::Vec2& point, engine::Node* node, const engine::Size& size);
    static bool isTouchInsideNode(engine::Touch* touch, engine::Node* node, const engine::Size& size);
    // Also within radius of the centre of the node's content size (in the node's space).
    static bool isTouchInsideNode(engine::Touch* touch, engine::Node* node, float radius, const engine::Size& size);
    // worldPoint within radius (distance <= radius) of the node's position; false for a
    // negative radius.
    static bool isPointInsideCircle(const engine::Vec2& worldPoint, engine::Node* node, float radius);
    static bool isTouchInsideCircle(engine::Touch* touch, engine::Node* node, float radius);
    // Distance <= radius; false for a negative radius.
    static bool isPointInOtherPointCircle(const engine::Vec2& a, const engine::Vec2& b, float radius);
    // The touch lies in the node's own rectangle 0,0 .. content size.
    static bool TouchInNode(engine::Node* node, engine::Touch* touch);
    // worldPoint lies inside the bounding-box polygon the named slot shows.
    static bool isTouchInSkeletonBox(engine::skel::SkeletonAnimation* skeleton, const engine::Vec2& worldPoint,
                                     const std::string& slotName);
    // The same with point already in the skeleton node's space.
    static bool isClickInSkeleton(engine::skel::SkeletonAnimation* skeleton, const engine::Vec2& point,
                                  const std::string& slotName);
    // Always false.
    static bool isCollideForRotateRect(engine::Node* a, engine::Node* b);

    // A point of the node's world box: 1 left middle, 2 top middle, 3 right middle,
    // 4 bottom middle, 5 top left, 6 top right, 7 bottom right, 8 bottom left, else the centre.
    static engine::Vec2 getPositionWorld(engine::Node* node, int kind);
    // The node's position in world space: its own position without a parent, (0, 0) for null.
    static engine::Vec2 worldPositionOf(engine::Node* node);
    // A world point in the node's parent space: the point itself without a node or parent.
    static engine::Vec2 parentSpaceOf(engine::Node* node, const engine::Vec2& world);
    // Distance between the centres of the two world boxes; -1 with a null node.
    static float GetDistance(engine::Node* a, engine::Node* b);
    static bool isOneCollideWithAnotherOne(engine::Node* a, engine::Node* b, float radius);
    // point rotated counter-clockwise about centre by degrees, into out.
    static void GetRotatePos(const engine::Vec2& point, const engine::Vec2& centre, float degrees, engine::Vec2& out);
    // Appends every polygon of every fixture of every body of a physics body file (bodies by
    // name) as its points, in pixels as stored; parts of the wrong type add nothing.
    static void getPhysicalVec2WithFile(const std::string& file, std::vector<std::vector<engine::Vec2>>& out);

    // World boxes; "within" is distance <= radius.
    static bool isOneCollideWithOne(const engine::Vec2& a, const engine::Vec2& b, float radius);
    // centre off: the boxes intersect; on: the centres, moved by their offsets, are within 20.
    static bool isOneCollideWithOne(engine::Node* a, engine::Node* b, bool centre, const engine::Vec2& offsetA,
                                    const engine::Vec2& offsetB);
    // rect off: the box contains point; on: it meets the rectangle of the half sizes about point.
    static bool isOneCollideWithOne(const engine::Vec2& point, engine::Node* node, bool rect, float halfWidth,
                                    float halfHeight);
    // b's box moved by dx, dy and grown by dw, dh meets a's box.
    static bool isOneCollideWithOne(engine::Node* a, engine::Node* b, float dx, float dy, float dw, float dh);
    static bool isOneCollideWithOne(const engine::Vec2& point, engine::Node* node, float dx, float dy, float dw,
                                    float dh, bool rect, float halfWidth, float halfHeight);

    // ---- picture tests (image pixels: y grows upwards, 0 is the last stored row) ----

    // A new image (the caller releases it) of the node alone drawn at scale, the size of its
    // bounding box; the node's scales, position and anchor are restored. Null without a
    // node, for a side below one pixel or above 8192, or without a GL context.
    static engine::Image* createImageFromNode(engine::Node* node, const engine::Vec2& scale);
    // -1 outside the image (or no usable image), 1 when the pixel's alpha <= threshold, else 0.
    static int isTransparentPoint(engine::Image* image, const engine::Vec2& point, int threshold);
    static bool isOpacityPoint(engine::Node* node, const engine::Vec2& point, const engine::Vec2& scale,
                               bool visibleAfter);
    // Share of every 4th pixel of every 4th row whose alpha is 30 or less; 1 for a null or
    // empty image.
    static float getImgBlankspace(engine::Image* image);
    // One entry per cell of a columns x rows grid over the node: -1 where its centre is
    // clear (alpha <= 50), else 0.
    static void initBubble(engine::Node* node, int columns, int rows, std::vector<int>& out, bool visibleAfter);
    // The opaque run along the middle row of the render texture inside the sprite's world
    // rectangle; offset gets where it starts (see the .cpp for the three cases).
    static int getCollideWidth(engine::RenderTexture* render, KQSprite* sprite, float& offset);

    // ---- particles (every new system is a ParticleSystemQuadEx) ----

    // At the node's position plus offset in the node's parent, removed when finished,
    // scaled by 1 / the parent's x scale (1 when that scale is 0).
    static ParticleSystemQuadEx* playParticle(engine::Node* node, const std::string& file, const engine::Vec2& offset,
                                              int z, bool withSound);
    // In node at worldPoint, removed when finished.
    static ParticleSystemQuadEx* playParticleToNode(engine::Node* node, const std::string& file,
                                                    const engine::Vec2& worldPoint, bool withSound, int z);
    // "particles/<effect>.plist" as the node's child named childName: restarted (when not
    // active) and moved when it exists, else made with sound; it stays when finished.
    static void onPlayParticle(engine::Node* node, const std::string& effect, const engine::Vec2& position,
                               const std::string& childName, int z);
    // As onPlayParticle, but an existing child is only moved and a new one removes itself
    // when finished and turns against the parent's rotation.
    static void onPlayParticle2(engine::Node* node, const std::string& effect, const engine::Vec2& position,
                                const std::string& childName, int z);
    static void pauseParticle(engine::Node* node, const std::string& childName);
    static void updateParticlePostion(engine::Node* node, const engine::Vec2& position, const std::string& childName);
    static void removeParticle(engine::Node* node, const std::string& childName);

    // ---- randomness ----

    // Shuffles in place (two or more elements): a 32-bit Mersenne Twister seeded with one
    // value of the platform's random device (engine::RandomDevice, fixed by seedRandom),
    // then for i = 1 .. n - 1 element i swaps with an unbiased draw from 0 .. i.
    template <class T>
    static void MakeRandomVector(std::vector<T>& list);
    static bool randomBool();
    // A value in (-n, n).
    static int randomInt(int n);
    // x and y each min + randomInt(max - min), then negated at random.
    static engine::Vec2 randomPostion(int min, int max);

    // ---- stored integer lists ("1,2,3" under a key of the key-value store) ----

    static std::vector<int> getListByKey(const std::string& key);
    static void saveListByKey(const std::string& key, const std::vector<int>& list);
    // Inserted before index when 0 <= index < length, else appended.
    static void addDataToListByKey(const std::string& key, int value, int index);
    // Empty list: nothing; index < 0 removes the first, index >= length the last.
    static void removeDataFromListByKey(const std::string& key, int index);
    // Adds to (add) or replaces the element at index; nothing when index is outside the
    // list. Sums saturate at the int range.
    static void updateListByKey(const std::string& key, int index, int value, bool add);
    // The comma form parsed; with shuffle, element i (1 .. n - 1) swaps with element
    // lrand48() % (i + 1).
    static std::vector<int> getListByString(const std::string& text, bool shuffle);
    // The bar list: each integer followed by "|" ("1|2|3|").
    static std::string getStringFromVector(const std::vector<int>& list);
    // Split at "|", each piece read from its leading sign and digits (0 without; saturated
    // at the int range); the empty piece after a trailing bar adds nothing.
    static std::vector<int> getVectorFromString(const std::string& text);

    // ---- skeleton, sprite, label and sound ----

    // The named animation's length in seconds; 0 for a null skeleton or an unknown name.
    static float getAnimationDuration(const KQSkeletonAnimation* skeleton, const std::string& name);

    // Replaces the slot's picture with imageFile when the slot and its setup attachment
    // exist; otherwise tells the host to show a message and changes nothing.
    static void setSlotTexture(KQSkeletonAnimation* skeleton, const std::string& slotName,
                               const std::string& imageFile);
    static void setSlotTexture(KQSkeletonAnimation* skeleton, const std::string& slotName,
                               engine::Texture2D* texture);
    // Sets the opacity and draws the sprite with the program kept under "shader/black.fsh"
    // (built on first use from that file); a missing or failing file keeps the sprite's
    // program. Returns the sprite.
    static engine::Sprite* changeSpriteToBlack(engine::Sprite* sprite, uint8_t opacity);
    // A new TTF label like label, showing its text or (fromTable) the text "common:" + word
    // with a white outline of a width chosen by word. colour and number are not used.
    static engine::Label* cloneTTFLabel(engine::Label* label, const std::string& word, bool fromTable,
                                        const engine::Color3B& colour, int number);
    // The text-table entry of key; a key without an entry leaves the text.
    static void setLableString(engine::Label* label, const std::string& key);
    // Plays the key through the keyed sound controller unless it is playing; the sound id or -1.
    static int playSound(const std::string& key);
    // A debug overlay of a random colour over the node's collide rectangle, added to parent
    // (the node's parent when null) at z 99999. Every call adds a new overlay.
    static engine::LayerColor* createLayerColor(engine::Node* node, engine::Node* parent, const engine::Size& factor);

    // ---- timed motions (game_utils_motion.cpp): each builds engine actions, runs them on
    // the node and returns at once. Null end actions are calls that do nothing. ----

    static constexpr int kTagFingerSlide = 20160601;
    static constexpr int kTagFingerDelay = 20160602;
    static constexpr int kTagZoomOut = 16324;

    // The hint finger: stopped, shown transparent, then count cycles (3 for count < 1) of
    // place at from, fade in 0.1 s, an eased move to to at speed units a second, fade out
    // 0.1 s; with forever the cycles repeat for ever with interval seconds between them.
    // delay > 0 holds the slide back that long (the delayed start owns it). A speed that
    // is not positive starts nothing.
    static void playFingerTip(engine::Node* finger, const engine::Vec2& from, const engine::Vec2& to, float delay,
                              float interval, bool forever, int count, float speed);
    // The same, each cycle moving back to from before it fades out.
    static void playFingerTipRound(engine::Node* finger, const engine::Vec2& from, const engine::Vec2& to, float delay,
                                   float interval, bool forever, int count, float speed);
    // Drops a waiting slide; a running one stops and the finger turns transparent.
    static void stopFingerTip(engine::Node* finger);

    // 3, 2, 1, go at the centre of the visible rectangle in node, one a second from 1 s;
    // end runs at 5 s, then the picture goes.
    static void playBeginNum(engine::Node* node, engine::CallFunc* end);

    // After delay: the sound key, a back-out move to target over duration, end.
    static void moveInSlaverLayer(engine::Node* node, const engine::Vec2& target, float delay, float duration,
                                  engine::CallFunc* end, const std::string& soundKey);
    // After delay: a back-in move to target over duration, end.
    static void moveOutSlaverLayer(engine::Node* node, const engine::Vec2& target, float delay, float duration,
                                   engine::CallFunc* end);
    // Out to pointOut, middle, 0.5 s, back to pointIn, end; "Common:itemIn" with each move.
    static void changeBoardKind(engine::Node* node, const engine::Vec2& pointIn, const engine::Vec2& pointOut,
                                engine::CallFunc* middle, engine::CallFunc* end);
    // Scales a framework node (saving its properties) by factor over 0.5 s about the focus:
    // its anchor moves under the focus and is kept in the node's user object until
    // nodeZoomOut puts it back. A side of zero content size keeps its anchor and position.
    static void nodeZoomIn(engine::Node* node, engine::Node* focus, engine::CallFunc* end, const engine::Vec2& factor,
                           bool ease);
    // Back to the saved scale over 0.5 s, then the saved anchor ((0.5, 0.5) when none was
    // kept) and position at once, then end. Nothing while a zoom-out runs.
    static void nodeZoomOut(engine::Node* node, engine::CallFunc* end, bool ease);
    // Every item back to its saved position over 0.3 s; the one at index (when the list
    // has it) on to 50 units right of it.
    static void moveOutSelectItem(int index, const std::vector<KQSprite*>& items);

    // ---- Bezier path files ("points": "{x,y}|{x,y}|{x,y}" as anchor, incoming and outgoing
    // handle; "curves": comma lists of indices into "points") ----

    // The segment from entry 0 to entry 1: end anchor(1), controls out(0) and in(1). Zero
    // with fewer than two entries or an unreadable file.
    static engine::ccBezierConfig GetOneBezierConfig(const std::string& file);
    // One action list per curve: a place at its first entry, then a Bezier move of duration
    // to each further entry (through out() of the entry stored before it, the last one
    // for entry 0, and its own in()); with close the last index instead moves back to
    // entry 0. Points are moved so that the first anchor lands at the node's position plus
    // its parent's anchor point. Indices outside "points" are skipped; nothing is run.
    static std::vector<engine::Vector<engine::FiniteTimeAction>> readBezierAction(engine::Node* node,
                                                                                 const std::string& file,
                                                                                 float duration, bool close);
};

template <class T>
void GameUtils::MakeRandomVector(std::vector<T>& list) {
    const size_t n = list.size();
    if (n < 2) return;
    std::mt19937 generator(engine::RandomDevice{}());
    for (size_t i = 1; i < n; ++i) {
        const uint64_t range = static_cast<uint64_t>(i) + 1;
        const uint64_t step = 0xFFFFFFFFull / range;
        uint64_t r;
        do {
            r = generator();
        } while (r >= range * step);
        using std::swap;
        swap(list[i], list[static_cast<size_t>(r / step)]);
    }
}
