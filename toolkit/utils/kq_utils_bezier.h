#pragma once
// KQUtils: Bezier path files. A path file is a property list with two arrays:
//   "points": strings "{x,y}|{x,y}|{x,y}", one record each: anchor, the control point on
//             the way into the anchor, the control point on the way out of it;
//   "curves": strings of comma-separated indices into "points".
// The segment from record p to record q is the cubic through anchor(p), out(p), in(q) and
// anchor(q). A file that lacks either array, holds a malformed point string or an index
// outside "points" is refused as a whole: a log line and an empty result.
// Main thread only.
#include <string>
#include <vector>

#include "engine/action/action_interval.h"
#include "engine/base/ref.h"
#include "engine/math/vec.h"

namespace KQUtils {

// A curve as records: end point anchor(i), first control point in(i), second out(i).
using BezierCurve = std::vector<engine::ccBezierConfig>;

// Sampled curves refuse to grow past this many points in all (a guard against paths that
// would exhaust memory).
constexpr size_t kMaxBezierPathPoints = 1u << 20;

// For each string of "curves", the records at its indices in the listed order.
std::vector<BezierCurve> preReadBezierPlist(const std::string& file);
// One point list per curve: each segment sampled about spacing units apart (its length
// measured in samples steps), then the last anchor. A curve of one record gives no points.
std::vector<std::vector<engine::Vec2>> readBezierPonitsFromPlist(const std::string& file, int spacing, int samples);
// One list of actions per curve: a place at the first anchor, then a Bezier move of duration
// seconds to each further anchor i, through out(i - 1) of the "points" array and in(i).
// With closed, a curve's last entry (of two or more) moves back to anchor(0) through out()
// of the last record and in(0). The caller chains a list into a sequence.
std::vector<engine::Vector<engine::FiniteTimeAction>> readBezierActionPlist(const std::string& file, float duration,
                                                                           bool closed);

}  // namespace KQUtils
