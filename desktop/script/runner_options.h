#pragma once
// The desktop runner's command line. Every number is checked: finite, whole where a whole
// number is wanted, and inside the range the runner can play; a refusal is one line.
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace kqdesktop {

// The longest run, and the latest time a script or a shot may name (a day).
constexpr double kMaxSeconds = 24 * 60 * 60;
// The largest frame side in pixels.
constexpr int kMaxFrameSide = 16384;

// The calendar of a seeded run (2026-12-27 00:00 UTC): the app seeds the 48-bit draws from
// the date again when its first sound plays, so a run repeats only on a fixed date.
constexpr std::time_t kSeededEpoch = 1798329600;

struct Shot {
    double time = 0;
    std::string file;
};

struct Options {
    std::string assets;
    double seconds = 5;
    std::string script;
    std::vector<Shot> shots;  // sorted by time
    int frameWidth = 1363;
    int frameHeight = 768;
    int scene = -1;  // -1: stay where the splash leads
    bool seeded = false;
    long seed = 0;
    std::map<int, std::string> hostAnswers;  // string answers by host action
    bool help = false;
};

// False with a one-line message in error for a bad command line.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);
const char* usage();

// Number readers shared with the script: the whole text must be the number.
// A finite real inside [lo, hi].
bool readReal(const std::string& text, double lo, double hi, double& out);
// A whole decimal number inside [lo, hi].
bool readWhole(const std::string& text, long long lo, long long hi, long long& out);

}  // namespace kqdesktop
