// KQUtils: Bezier path files.
#include "toolkit/utils/kq_utils_bezier.h"

#include <cmath>

#include "engine/action/action_instant.h"
#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "toolkit/utils/kq_utils.h"

namespace KQUtils {
namespace {

// Loads a path property list and hands it out in three forms: records per curve, sampled points
// per curve, or move actions per curve. One reader parses and checks the file into this struct,
// and the public functions build from it only when that succeeds, so a refused file gives an empty
// result. Sampling works on the resolved curves and joins consecutive entries. The action builder
// goes back to the raw indices, because its moves take their first control point from the
// neighbouring record in the points array. Nothing is kept between calls.
struct BezierFile {
    std::vector<engine::ccBezierConfig> records;  // end anchor, first in, second out
    std::vector<std::vector<int>> curves;
};

// Only logs; the caller has to return its own failure value afterwards.
void refuse(const std::string& file, const char* why) {
    engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %s", "readBezierPlist", why, file.c_str());
}

// "{x,y}|{x,y}|{x,y}" into anchor, in and out; false unless there are exactly three finite points.
bool parseRecord(const std::string& text, engine::ccBezierConfig& record) {
    size_t first = text.find('|');
    if (first == std::string::npos) return false;
    size_t second = text.find('|', first + 1);
    // Exactly two bars are accepted: a missing third piece and a fourth one both fail.
    if (second == std::string::npos || text.find('|', second + 1) != std::string::npos) return false;
    const std::string pieces[3] = {text.substr(0, first), text.substr(first + 1, second - first - 1),
                                   text.substr(second + 1)};
    engine::Vec2* targets[3] = {&record.endPosition, &record.controlPoint_1, &record.controlPoint_2};
    for (int i = 0; i < 3; ++i) {
        // The parser may leave x and y unwritten, so they need starting values before the test
        // below reads them.
        float x = 0, y = 0;
        parsePositionCString(pieces[i].c_str(), x, y);
        // strtod also accepts texts such as "inf" and "nan", which would otherwise spread through
        // every later curve calculation.
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        *targets[i] = engine::Vec2(x, y);
    }
    return true;
}

// Fills out step by step, so after false it may hold part of the file and must be discarded.
// Points are read before curves because the index check needs the final record count.
bool readBezierFile(const std::string& file, BezierFile& out) {
    engine::ValueMap map = engine::FileUtils::getInstance()->getValueMapFromFile(file);
    auto points = map.find("points");
    auto curves = map.find("curves");
    if (points == map.end() || curves == map.end() || points->second.getType() != engine::Value::Type::VECTOR ||
        curves->second.getType() != engine::Value::Type::VECTOR) {
        refuse(file, "needs the arrays points and curves:");
        return false;
    }
    for (const engine::Value& v : points->second.asValueVector()) {
        engine::ccBezierConfig record;
        if (v.getType() != engine::Value::Type::STRING || !parseRecord(v.asString(), record)) {
            refuse(file, "malformed point string in");
            return false;
        }
        out.records.push_back(record);
    }
    for (const engine::Value& v : curves->second.asValueVector()) {
        if (v.getType() != engine::Value::Type::STRING) {
            refuse(file, "malformed curve in");
            return false;
        }
        std::vector<int> indices;
        parseIntString(v.asString(), indices);
        // With 3 records the indices 0 to 2 pass, while -1 and 3 refuse the file. The sign is
        // tested before the cast, which would turn -1 into a huge value. Later code indexes
        // records relying on this check.
        for (int i : indices)
            if (i < 0 || static_cast<size_t>(i) >= out.records.size()) {
                refuse(file, "curve index outside points in");
                return false;
            }
        out.curves.push_back(std::move(indices));
    }
    return true;
}

}  // namespace

// Records are copied, so an index listed twice gives two independent entries and the result does
// not depend on the parsed file.
std::vector<BezierCurve> preReadBezierPlist(const std::string& file) {
    std::vector<BezierCurve> result;
    BezierFile data;
    if (!readBezierFile(file, data)) return result;
    for (const std::vector<int>& curve : data.curves) {
        BezierCurve records;
        for (int i : curve) records.push_back(data.records[static_cast<size_t>(i)]);
        result.push_back(std::move(records));
    }
    return result;
}

std::vector<std::vector<engine::Vec2>> readBezierPonitsFromPlist(const std::string& file, int spacing, int samples) {
    std::vector<std::vector<engine::Vec2>> result;
    // Points of the finished curves; the limit is tested on this sum plus the curve in progress,
    // after each segment.
    size_t total = 0;
    for (const BezierCurve& curve : preReadBezierPlist(file)) {
        std::vector<engine::Vec2> points;
        for (size_t k = 1; k < curve.size(); ++k) {
            const engine::ccBezierConfig& a = curve[k - 1];
            const engine::ccBezierConfig& b = curve[k];
            // For the indices "0,2,1" the segments run from record 0 to 2 and from 2 to 1, each
            // leaving through the first record's out point and arriving through the second's in
            // point.
            getPointVector(points, a.endPosition, a.controlPoint_2, b.controlPoint_1, b.endPosition, spacing, samples);
            if (total + points.size() > kMaxBezierPathPoints) {
                refuse(file, "samples to too many points:");
                return {};
            }
        }
        // A curve of one record has no segment and stays empty, yet still gets its slot, so result
        // positions match the curves array.
        if (curve.size() > 1) points.push_back(curve.back().endPosition);
        total += points.size();
        result.push_back(std::move(points));
    }
    return result;
}

std::vector<engine::Vector<engine::FiniteTimeAction>> readBezierActionPlist(const std::string& file, float duration,
                                                                           bool closed) {
    std::vector<engine::Vector<engine::FiniteTimeAction>> result;
    BezierFile data;
    if (!readBezierFile(file, data)) return result;
    // Every move takes out() of the record before its own, so only a closing entry may be record 0.
    for (const std::vector<int>& curve : data.curves)
        for (size_t j = 1; j < curve.size(); ++j)
            if (curve[j] < 1 && !(closed && j + 1 == curve.size())) {
                // With "0,1,0" the last 0 passes only when closed is set; "0,0,1" is refused
                // either way. This runs before any action is built, so result is still empty here.
                refuse(file, "a move needs a record before it in");
                return result;
            }
    const std::vector<engine::ccBezierConfig>& rec = data.records;
    for (const std::vector<int>& curve : data.curves) {
        engine::Vector<engine::FiniteTimeAction> actions;
        for (size_t j = 0; j < curve.size(); ++j) {
            const size_t i = static_cast<size_t>(curve[j]);
            if (j == 0) {
                actions.pushBack(engine::Place::create(rec[i].endPosition));
                continue;
            }
            // The control points change roles here: a record stores in first and out second, while
            // a move needs the out point of its start first and the in point of its target second.
            engine::ccBezierConfig move;
            // With four records and "0,1,2,3,0", the last move leaves through out of record 3 and
            // ends at anchor 0. The closing entry's own index is not used, so another valid index
            // there gives the same move.
            if (closed && j + 1 == curve.size()) {
                move.endPosition = rec[0].endPosition;
                move.controlPoint_1 = rec.back().controlPoint_2;
                move.controlPoint_2 = rec[0].controlPoint_1;
            } else {
                move.endPosition = rec[i].endPosition;
                // The predecessor is i - 1 in the points array, not the previous curve entry: in
                // "0,3" the move to record 3 uses out of record 2. The check above keeps i at 1 or
                // more here.
                move.controlPoint_1 = rec[i - 1].controlPoint_2;
                move.controlPoint_2 = rec[i].controlPoint_1;
            }
            // The duration applies to each move, so three moves of 2 seconds take 6 seconds once
            // chained.
            actions.pushBack(engine::BezierTo::create(duration, move));
        }
        result.push_back(std::move(actions));
    }
    return result;
}

}  // namespace KQUtils
