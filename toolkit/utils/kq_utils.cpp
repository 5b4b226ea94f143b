// KQUtils: time, random numbers, strings, small text formats, angles, curves, debounce.
#include "toolkit/utils/kq_utils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "engine/base/clock.h"

namespace KQUtils {
namespace {

constexpr double kPi = 3.14159265358979323846;

// atoi's reading (spaces, sign, digits) without its undefined overflow: saturates instead.
int toInt(const char* text) {
    // strtoll stops at the limits of long long, and the tests below narrow that to int. Text
    // without leading digits gives 0.
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Pads with zeros up to width, and the sign counts: -5 at width 4 gives "-005". A longer number is
// not cut.
std::string formatInt(int value, int width) {
    if (width < 0) width = 0;  // a negative printf width would pad with spaces on the right
    char small[32];
    // snprintf returns the length the full text needs even when it did not fit, so a large width
    // is caught here and printed again into a buffer of the right size.
    int n = std::snprintf(small, sizeof(small), "%0*d", width, value);
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < sizeof(small)) return std::string(small, static_cast<size_t>(n));
    // One byte more for the terminating zero, which the resize below takes off again.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(&big[0], big.size(), "%0*d", width, value);
    big.resize(static_cast<size_t>(n));
    return big;
}

// Created on first use and kept until the program ends, so canClick remembers its keys between
// calls.
std::map<std::string, int64_t>& lastClickTimes() {
    static std::map<std::string, int64_t> s_canClickLastTimeMap;
    return s_canClickLastTimeMap;
}

// The four weights add up to 1. At t = 0 the result is p0, at t = 1 it is p3, and at 0.5 the
// weights are 1/8, 3/8, 3/8 and 1/8.
Vec2 bezierAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float t) {
    float u = 1 - t;
    float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return Vec2(a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y);
}

}  // namespace

// ---- time and random numbers ----

int64_t millisecond() { return engine::Clock::millisecond(); }

// Seeds the generator that randomInt draws from; the same seed gives the same numbers.
void randomize() { srand48(static_cast<long>(engine::DateSource::nowEpoch())); }

int randomInt(int n) {
    // A modulo by zero is undefined, so 0 is answered directly. For a positive n the result lies
    // between 0 and n - 1.
    if (n == 0) return 0;
    return static_cast<int>(lrand48() % static_cast<long>(n));
}

// ---- strings ----

bool equals(const std::string& a, const std::string& b) { return a == b; }

bool equals(const char* a, const char* b) {
    // Null equals only null, not an empty string.
    if (!a || !b) return a == b;
    return std::string(a) == std::string(b);
}

bool startWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

bool endWith(const std::string& text, const std::string& suffix) {
    // The size test must come first: with a suffix longer than the text the unsigned subtraction
    // would wrap.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Changes the first occurrence only. An empty from would match at position 0, so it is refused.
bool replace(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return false;
    size_t pos = text.find(from);
    if (pos == std::string::npos) return false;
    text.replace(pos, from.size(), to);
    return true;
}

std::string replace(const char* text, const char* from, const char* to) {
    std::string s = text ? text : "";
    replace(s, from ? from : "", to ? to : "");
    return s;
}

bool replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return false;
    // Searching from the start each time also catches matches that form when the text closes up:
    // removing "ab" from "aabb" leaves "ab", which is removed in turn.
    if (to.find(from) == std::string::npos) {
        bool any = false;
        while (replace(text, from, to)) any = true;
        return any;
    }
    // One pass over the original text: every replacement would create a new occurrence.
    std::string result;
    size_t pos = 0;
    bool any = false;
    // pos stays just behind the last match in the original text, so inserted text is not searched:
    // "a" to "aa" turns "aba" into "aabaa".
    for (size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, pos)) {
        result.append(text, pos, hit - pos).append(to);
        pos = hit + from.size();
        any = true;
    }
    result.append(text, pos, std::string::npos);
    text.swap(result);
    return any;
}

std::string replaceAll(const char* text, const char* from, const char* to) {
    std::string s = text ? text : "";
    replaceAll(s, from ? from : "", to ? to : "");
    return s;
}

void stringAddInt(std::string& text, int value, int width) { text += formatInt(value, width); }

std::string stringAddInt(const char* text, int value, int width) {
    std::string s = text ? text : "";
    stringAddInt(s, value, width);
    return s;
}

// Each character of delimiters separates, and a run of them counts as one. A leading delimiter
// gives an empty first piece, a trailing one gives nothing: ",a,,b," yields "", "a" and "b".
// Pieces are appended to out.
void split(const std::string& text, const std::string& delimiters, std::vector<std::string>& out) {
    size_t pos = 0;
    for (;;) {
        size_t hit = text.find_first_of(delimiters, pos);
        if (hit == std::string::npos) {
            out.push_back(text.substr(pos));
            return;
        }
        out.push_back(text.substr(pos, hit - pos));
        pos = text.find_first_not_of(delimiters, hit);
        if (pos == std::string::npos) return;
    }
}

// The separator is matched as a whole and empty pieces are kept, unlike in split: "a,,b," with ","
// yields "a", "", "b" and "".
void splitBySeparator(const std::string& text, const std::string& separator, std::vector<std::string>& out) {
    // An empty separator would match everywhere and never advance.
    if (separator.empty()) {
        out.push_back(text);
        return;
    }
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
        out.push_back(text.substr(start, at - start));
    out.push_back(text.substr(start));
}

// ---- small text formats ----

void parsePositionCString(const char* text, float& x, float& y) {
    if (!text) return;
    parsePositionString(text, x, y);
}

// "{12,34}" gives 12 and 34. The first and last characters are dropped without being looked at,
// and text without a comma leaves x and y as they were.
void parsePositionString(const std::string& text, float& x, float& y) {
    size_t comma = text.find(',');
    if (comma == std::string::npos) return;
    // x lies between the opening brace and the comma, y between the comma and the last character.
    std::string xs = comma > 0 ? text.substr(1, comma - 1) : std::string();
    // The test keeps the unsigned length from wrapping when nothing follows the comma; y then
    // becomes 0.
    std::string ys = comma + 2 <= text.size() ? text.substr(comma + 1, text.size() - comma - 2) : std::string();
    x = static_cast<float>(std::strtod(xs.c_str(), nullptr));
    y = static_cast<float>(std::strtod(ys.c_str(), nullptr));
}

// Expects three numbers with bars between, as in "255|128|0"; with fewer than two bars the answer
// is black. A value of 300 becomes 44.
Color3B parseColorString(const std::string& text) {
    size_t first = text.find('|');
    if (first == std::string::npos) return Color3B::BLACK;
    size_t second = text.find('|', first + 1);
    if (second == std::string::npos) return Color3B::BLACK;
    // The conversion to a byte is the value modulo 256.
    auto byte = [](const std::string& piece) { return static_cast<uint8_t>(static_cast<unsigned>(toInt(piece.c_str()))); };
    return Color3B(byte(text.substr(0, first)), byte(text.substr(first + 1, second - first - 1)),
                   byte(text.substr(second + 1)));
}

// Numbers are appended to out. A piece that is no number counts as 0, so "7,x,9" gives 7, 0 and 9.
void parseIntString(const std::string& text, std::vector<int>& out) {
    if (text.empty()) return;
    size_t start = 0;
    size_t comma = text.find(',', 1);
    for (;;) {
        if (comma == std::string::npos) {
            out.push_back(toInt(text.c_str() + start));
            return;
        }
        out.push_back(toInt(text.substr(start, comma - start).c_str()));
        start = comma + 1;
        if (start >= text.size()) return;  // nothing after the last comma
        comma = text.find(',', comma + 2);
    }
}

// ---- angles and geometry ----

float radianToDegree(float r) { return r * 57.29578f; }

float degreeToRadian(float d) { return d * 0.017453292f; }

// The angle of the line through both points, not a direction: swapping a and b gives the same
// result. Level or equal points give 0, and a vertical line is answered before the division by dx.
float twoPointRadian(const Vec2& a, const Vec2& b) {
    float dx = a.x - b.x, dy = a.y - b.y;
    if (dy == 0) return 0;
    if (dx == 0) return static_cast<float>(kPi / 2);
    return std::atan(dy / dx);
}

// Turns the line's angle into the direction from b to a by adding a half or full turn, depending
// on where a lies. For a = (0, 0) and b = (1, 1) the line has 45 degrees and the result is 225, in
// radians.
float twoPointRadianNormal(const Vec2& a, const Vec2& b) {
    float r = twoPointRadian(a, b);
    if (a.x > b.x) return (a.y > b.y || r >= 0) ? r : r + static_cast<float>(2 * kPi);
    return (a.y > b.y && r >= 0) ? r : r + static_cast<float>(kPi);
}

float twoPointDegreeNormal(const Vec2& a, const Vec2& b) { return twoPointRadianNormal(a, b) * 57.29578f; }

// The smaller angle between two directions, without sign, for inputs less than a full turn apart:
// 350 and 10 give 20 in either order.
float subDegree(float a, float b) {
    float c = a - b;
    if (c < -180) return c + 360;
    if (c < 0) return -c;
    if (c > 180) return 360 - c;
    return c;
}

// Grows the rectangle around its centre. The origin moves first because it needs the old size: x 0
// and width 100 with f 1.5 become -25 and 150.
void zoomRect(Rect& rect, float f) {
    rect.origin.x -= rect.size.width * (f - 1) / 2;
    rect.origin.y -= rect.size.height * (f - 1) / 2;
    rect.size.width *= f;
    rect.size.height *= f;
}

void getPointVector(std::vector<Vec2>& out, const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3,
                    int spacing, int samples) {
    // At least 1 and 2, so that neither division below is by zero and the length is measured over
    // at least one chord.
    spacing = std::max(spacing, 1);
    samples = std::max(samples, 2);
    double length = 0;
    Vec2 prev = p0;
    for (int k = 1; k < samples; ++k) {
        Vec2 p = bezierAt(p0, p1, p2, p3, static_cast<float>(k) / static_cast<float>(samples));
        length += prev.distance(p);
        prev = p;
    }
    // The estimated length decides how many points are made: 100 at spacing 30 gives 3 points.
    double steps = length / spacing;
    if (!(steps >= 1)) return;  // also refuses NaN from non-finite points
    if (steps > 1e6) steps = 1e6;  // a curve through huge coordinates must not exhaust memory
    int n = static_cast<int>(steps);
    // Steps are even in t, not in distance, and t stays below 1: p0 is included, p3 is not.
    for (int i = 0; i < n; ++i) out.push_back(bezierAt(p0, p1, p2, p3, static_cast<float>(i) / static_cast<float>(n)));
}

// A deep copy: the caller owns the array and its points, and can free both with releaseCcpArray.
// Null entries become zero points, so indexes still match the source.
CcpArray* cloneCcpArray(const CcpArray* list) {
    auto* copy = new CcpArray();
    if (!list) return copy;
    copy->reserve(list->size());
    for (const Vec2* p : *list) copy->push_back(new Vec2(p ? *p : Vec2::ZERO));
    return copy;
}

// The array owns its points, so they are deleted before the pointers are dropped. The array itself
// remains usable.
void clearCcpArray(CcpArray* list) {
    if (!list) return;
    for (Vec2* p : *list) delete p;
    list->clear();
}

void releaseCcpArray(CcpArray* list) {
    clearCcpArray(list);
    delete list;
}

// ---- click debounce ----

bool canClick(const std::string& key, int64_t intervalMs) {
    int64_t now = millisecond();
    auto& times = lastClickTimes();
    auto it = times.find(key);
    if (it == times.end()) {
        times.emplace(key, now);
        return true;
    }
    // A refused click leaves the stored time alone, so the interval counts from the last accepted
    // one. With 500 ms and a click accepted at 1000, one at 1500 is refused and one at 1501
    // passes.
    if (now - it->second > intervalMs) {
        it->second = now;
        return true;
    }
    return false;
}

}  // namespace KQUtils
