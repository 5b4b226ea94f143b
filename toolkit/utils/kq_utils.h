#pragma once
// KQUtils: the plain helpers every subsystem shares (time and random numbers, files and
// folders, strings and small text formats, angles and boxes, node look-ups and
// transforms, the click debounce by key).
//
// KQUtils is a namespace that other subsystems extend from headers of their own (host
// wrappers, sound playback, screen capture, the particle effect), so this header depends on
// the engine only.
// Everything runs on the main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/geometry.h"
#include "engine/math/vec.h"

namespace engine {
class Node;
class Scene;
class TransitionScene;
}  // namespace engine

namespace KQUtils {

using engine::Color3B;
using engine::Rect;
using engine::Vec2;

// A point list: separately allocated points, owned by the list.
using CcpArray = std::vector<Vec2*>;

// Names made by createFileList fit in buffers of this many bytes (with the zero byte).
constexpr int kFileListNameSize = 100;

// ---- time and random numbers ----

// Milliseconds of the engine's one clock.
int64_t millisecond();
// Seeds the 48-bit generator (drand48 family) with the current calendar time in seconds.
void randomize();
// 0 when n is 0, else the 48-bit generator's next value modulo n (0 to abs(n) - 1).
int randomInt(int n);

// ---- files and folders ----

bool fileExists(const std::string& path);
// The writable path followed by sub with a "/" at its end; missing folders are created.
std::string getWritableFolderPath(const std::string& sub = std::string());
std::string getCachesFolderPath(const std::string& sub = std::string());
// The result of the remove call: 0 on success.
int deleteFile(const std::string& path);
// Copies from into to byte for byte. An unreadable source leaves to untouched and
// answers false.
bool copyFile(const std::string& from, const std::string& to);
// Up to and including the last "/"; "" without one.
std::string getFilePath(const std::string& path);
// After the last "/"; the whole path without one.
std::string getFileName(const std::string& path);
// The leading integer of the file name without its extension; -1 without "/" or ".".
int getFileNameNo(const std::string& path);
std::string removeFileSuffix(const std::string& path, const std::string& suffix);
std::string addFileSuffix(const std::string& path, const std::string& suffix, const std::string& extra);
std::string addFileSuffix(const std::string& path, const std::string& suffix, int n);
// count names prefix + (first + i) zero-padded to digits + ".png", each in a buffer of
// kFileListNameSize bytes (longer names are cut). Free with deleteFileList.
char** createFileList(const std::string& prefix, int count, int first, int digits);
void deleteFileList(char** list, int count);
// prefix + number zero-padded to digits + extension (".png" when extension is null).
std::string createFileName(const std::string& prefix, int number, int digits, const char* extension = nullptr);
// prefix + a + "-" + b + ".png", both zero-padded to digits.
std::string createFileNameSuffix(const std::string& prefix, int a, int b, int digits);
// Local time "%Y%m%d%H%M%S" and date "%Y%m%d" of the engine's date source.
std::string getSystemYMDHMS();
std::string getSystemYMD();

// ---- strings ----

bool equals(const std::string& a, const std::string& b);
bool equals(const char* a, const char* b);
bool startWith(const std::string& text, const std::string& prefix);
bool endWith(const std::string& text, const std::string& suffix);
// Replaces the first occurrence; true when one was replaced. An empty from replaces nothing.
bool replace(std::string& text, const std::string& from, const std::string& to);
std::string replace(const char* text, const char* from, const char* to);
// Replaces until no occurrence is left; when to contains from, every occurrence of the
// original text is replaced once instead (repeating would never end). True when any
// replacement happened.
bool replaceAll(std::string& text, const std::string& from, const std::string& to);
std::string replaceAll(const char* text, const char* from, const char* to);
// Appends value in decimal, zero-padded to width digits.
void stringAddInt(std::string& text, int value, int width);
std::string stringAddInt(const char* text, int value, int width);
// Splits at any of the delimiter characters; a run of them separates like one, a leading
// one gives an empty first piece, no empty last piece.
void split(const std::string& text, const std::string& delimiters, std::vector<std::string>& out);
// Appends every piece between occurrences of the separator and the rest after the last
// one, empty pieces included: an empty text gives one empty piece, an empty separator the
// whole text.
void splitBySeparator(const std::string& text, const std::string& separator, std::vector<std::string>& out);

// ---- small text formats ----

// "{x,y}": x and y read with strtod; without a comma both are left unchanged.
void parsePositionCString(const char* text, float& x, float& y);
void parsePositionString(const std::string& text, float& x, float& y);
// "r|g|b" in decimal, each modulo 256; black with fewer than two "|".
Color3B parseColorString(const std::string& text);
// Comma-separated integers appended to out.
void parseIntString(const std::string& text, std::vector<int>& out);

// ---- angles and geometry (degrees unless named radian; y grows upwards) ----

float radianToDegree(float r);
float degreeToRadian(float d);
float twoPointRadian(const Vec2& a, const Vec2& b);
// Direction of a - b in [0, 2 pi), anticlockwise from the positive x axis.
float twoPointRadianNormal(const Vec2& a, const Vec2& b);
float twoPointDegreeNormal(const Vec2& a, const Vec2& b);
// Angular distance in [0, 180] for differences within one turn.
float subDegree(float a, float b);
// Scales the rect about its centre.
void zoomRect(Rect& rect, float f);
Rect calculateAABBInWorld(engine::Node* node);
Rect combineAABBInWorld(const Rect& rect, engine::Node* node);
// The world box around every node of a null-terminated list.
Rect combineAABBInWorld(engine::Node* node, ...);
// Points about spacing apart on the cubic Bezier p0..p3 (curve length measured in samples steps).
void getPointVector(std::vector<Vec2>& out, const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3,
                    int spacing, int samples);
CcpArray* cloneCcpArray(const CcpArray* list);
void clearCcpArray(CcpArray* list);
// Clears and frees the list (null allowed).
void releaseCcpArray(CcpArray* list);

// ---- nodes ----

bool isVisibleInParent(engine::Node* node);
engine::Node* findChildByTag(engine::Node* node, int tag);
engine::Node* findChildByNameStartWith(engine::Node* node, const std::string& prefix);
Vec2 getNodeToWorldScale(engine::Node* node);
float getNodeToWorldRotation(engine::Node* node);
Vec2 getNodeToWorldRotationXY(engine::Node* node);
// Changes the anchor and keeps the node in place (rotation ignored).
void setNodeAnchorPoint(engine::Node* node, const Vec2& anchor);
// Changes the anchor and keeps the node in place, rotated too.
void setNodeAnchorPoint2(engine::Node* node, const Vec2& anchor);

// ---- scenes ----

void showScene(engine::Scene* scene, float duration);
void showScene(engine::TransitionScene* transition);

// ---- click debounce ----

// True when more than intervalMs ms passed since the last true answer for key (or for the
// first call under key); a refused call leaves the reference time unchanged.
bool canClick(const std::string& key, int64_t intervalMs);

}  // namespace KQUtils
