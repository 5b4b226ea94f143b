/*
 * Turns the command line into run settings, and timed-input text into a list of events. Both
 * parsers stop at the first bad item, put a message in error and return false, leaving what was
 * read before it in the output. On success the shots and the events are sorted by time with ties
 * in input order, so a caller can walk them with one index. Both parsers rely on the same pair of
 * number readers, which refuse text left over after the number.
 */
#include "runner_options.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace kqdesktop {
namespace {

bool toDouble(const std::string& s, double& out) {
    // Needed because strtod on an empty string stops at its terminator, which the test below would
    // accept as 0.
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // The number must reach the end of the string, so "1.5s" is refused. Note that out is written
    // even then, unlike in toInt().
    return end && *end == '\0';
}

bool toInt(const std::string& s, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // Base 10 only: "0x10" stops at the x and is refused.
    long v = std::strtol(s.c_str(), &end, 10);
    if (!end || *end != '\0') return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

// The defaults quoted here are plain text, so they must be edited by hand when the real ones
// change.
const char* usage() {
    return "usage: kqplay-desktop [--assets DIR] [--seconds S] [--script FILE] [--shot T:FILE]... [--frame WxH]\n"
           "  --assets DIR    asset folder searched for every file (default: the repository's assets/)\n"
           "  --seconds S     how long to run, headless, at 60 frames a second (default 5)\n"
           "  --script FILE   timed input, one event a line:\n"
           "                    T touch began|moved|ended|cancelled ID X Y   (design units)\n"
           "                    T key CODE                                  (6 back, 18 menu)\n"
           "  --shot T:FILE   write a PNG of the screen at T seconds (repeatable)\n"
           "  --frame WxH     frame size in pixels (default 1363x768)\n";
}

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument as the value and moves i past it, whatever it looks like: after
        // --script, even "--shot" is read as a file name.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--assets") {
            if (!value(o.assets)) return false;
        } else if (arg == "--seconds") {
            if (!value(v)) return false;
            if (!toDouble(v, o.seconds) || o.seconds < 0) {
                error = "bad --seconds: " + v;
                return false;
            }
        } else if (arg == "--script") {
            if (!value(o.script)) return false;
        } else if (arg == "--shot") {
            if (!value(v)) return false;
            size_t colon = v.find(':');
            Shot shot;
            // The missing colon is tested first, so the later tests can use its position. "2:" is
            // refused for having no file name.
            if (colon == std::string::npos || !toDouble(v.substr(0, colon), shot.time) || shot.time < 0 ||
                colon + 1 >= v.size()) {
                error = "bad --shot (want T:FILE): " + v;
                return false;
            }
            // Only the first colon splits, so "2.5:a:b.png" means the file a:b.png at 2.5 s.
            shot.file = v.substr(colon + 1);
            o.shots.push_back(shot);
        } else if (arg == "--frame") {
            if (!value(v)) return false;
            size_t x = v.find('x');
            // "800x" fails because its height is empty, and "800x600x2" because "600x2" is not a
            // whole number.
            if (x == std::string::npos || !toInt(v.substr(0, x), o.frameWidth) ||
                !toInt(v.substr(x + 1), o.frameHeight) || o.frameWidth <= 0 || o.frameHeight <= 0) {
                error = "bad --frame (want WxH): " + v;
                return false;
            }
        } else {
            error = "unknown argument: " + arg;
            return false;
        }
    }
    std::stable_sort(o.shots.begin(), o.shots.end(), [](const Shot& a, const Shot& b) { return a.time < b.time; });
    return true;
}

bool parseScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in an error matches the line in the
        // text.
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        // Returns false so that a caller can set the message and leave in one statement.
        auto fail = [&](const std::string& why) {
            error = "script line " + std::to_string(number) + ": " + why;
            return false;
        };
        ScriptEvent e;
        if (!toDouble(w[0], e.time) || e.time < 0) return fail("bad time '" + w[0] + "'");
        if (w.size() == 3 && w[1] == "key") {
            // For a key event, id holds the key code; for a touch it holds the touch's number.
            if (!toInt(w[2], e.id)) return fail("bad key code '" + w[2] + "'");
            e.kind = ScriptEvent::Kind::Key;
        } else if (w.size() == 6 && w[1] == "touch") {
            if (w[2] == "began")
                e.kind = ScriptEvent::Kind::TouchBegan;
            else if (w[2] == "moved")
                e.kind = ScriptEvent::Kind::TouchMoved;
            else if (w[2] == "ended")
                e.kind = ScriptEvent::Kind::TouchEnded;
            else if (w[2] == "cancelled")
                e.kind = ScriptEvent::Kind::TouchCancelled;
            else
                return fail("unknown touch phase '" + w[2] + "'");
            double x = 0, y = 0;
            if (!toInt(w[3], e.id) || !toDouble(w[4], x) || !toDouble(w[5], y)) return fail("bad touch id or position");
            e.x = static_cast<float>(x);
            e.y = static_cast<float>(y);
        } else {
            return fail("want 'T touch PHASE ID X Y' or 'T key CODE'");
        }
        events.push_back(e);
    }
    // Stable, so a began and an ended written for the same time stay in that order.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
    return true;
}

}  // namespace kqdesktop
