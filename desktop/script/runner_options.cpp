/*
 * Turns the argument list into Options in one pass from left to right and stops at the first
 * refusal. Numbers pass through two strict readers, which other code can call too, so a number
 * means the same wherever they are used. A refusal does not undo the options already stored, so
 * the struct counts only when parseOptions answers true. Shots are put in time order at the very
 * end, after the last argument.
 */
#include "desktop/script/runner_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace kqdesktop {

bool readReal(const std::string& text, double lo, double hi, double& out) {
    // strtod skips leading white space by itself, so " 5" has to be refused here. Empty text must
    // go too: the end pointer would then sit on the terminator and the text would pass as 0.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    // Text left after the number, as in "5s", fails the end test, and "1e999" fails on ERANGE.
    // strtod accepts "nan" and "inf", and a NaN would slip through both range comparisons, so
    // isfinite is needed as well. On refusal out keeps its old value.
    if (!end || *end != '\0' || errno == ERANGE || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool readWhole(const std::string& text, long long lo, long long hi, long long& out) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // strtoll clamps a number that is too large to the limit of long long and reports it only
    // through errno, which is why errno is cleared first. Base 10 means that "010" reads as 10 and
    // "0x10" is refused at the x.
    if (!end || *end != '\0' || errno == ERANGE || v < lo || v > hi) return false;
    out = v;
    return true;
}

const char* usage() {
    return "usage: kqplay-desktop [--assets DIR] [--seconds S] [--script FILE] [--shot T:FILE]... [--frame WxH]\n"
           "                      [--scene N] [--seed N] [--host-answer N=TEXT]...\n"
           "  --assets DIR          asset folder searched for every file (default: the repository's assets/)\n"
           "  --seconds S           how long to run, headless, at 60 frames a second (default 5, at most a day)\n"
           "  --script FILE         input to play (a regular file of at most 1 MB), one line each:\n"
           "                          T touch began|moved|ended|cancelled ID X Y   at T seconds (design units)\n"
           "                          T key CODE                                  at T seconds (6 back, 18 menu)\n"
           "                        or steps played in order, a target being a node name, a path\n"
           "                        \"parent/child\", tag:N, or a design point X,Y:\n"
           "                          tap TARGET | hold TARGET S | drag TARGET to TARGET [FRAMES]\n"
           "                          key back|menu|CODE | wait S | until TARGET [visible] [S]\n"
           "                          shot FILE | scene N\n"
           "  --shot T:FILE         write a PNG of the screen at T seconds (repeatable)\n"
           "  --frame WxH           frame size in pixels (default 1363x768)\n"
           "  --scene N             after the launch, go to scene N through the loading screen\n"
           "  --seed N              seed every random source after the launch and fix the\n"
           "                      calendar at 2026-12-27 00:00 UTC, so a run repeats\n"
           "  --host-answer N=TEXT  the host's string answer to action N (repeatable)\n";
}

// When an option is repeated the last one wins, except that shots add up and host answers are kept
// per action. Help does not end the pass, so a bad argument after it still fails.
bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument as it stands, even with a leading dash, which is what lets
        // "--seed -5" work. Moving i forward keeps the loop from reading the value as an option.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto bad = [&](const std::string& what, const std::string& v) {
            error = "bad " + arg + " (" + what + "): " + v;
            return false;
        };
        std::string v;
        long long whole = 0;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--assets") {
            if (!value(o.assets)) return false;
        } else if (arg == "--seconds") {
            if (!value(v)) return false;
            if (!readReal(v, 0, kMaxSeconds, o.seconds)) return bad("want seconds from 0 to 86400", v);
        } else if (arg == "--script") {
            if (!value(o.script)) return false;
            if (o.script.empty()) return bad("want a file", o.script);
        } else if (arg == "--shot") {
            if (!value(v)) return false;
            // The first colon splits, so "2.5:out/a:b.png" is time 2.5 and file "out/a:b.png". A
            // colon at the very end leaves no file name and is refused.
            size_t colon = v.find(':');
            Shot shot;
            if (colon == std::string::npos || !readReal(v.substr(0, colon), 0, kMaxSeconds, shot.time) ||
                colon + 1 >= v.size())
                return bad("want T:FILE, T from 0 to 86400", v);
            shot.file = v.substr(colon + 1);
            o.shots.push_back(shot);
        } else if (arg == "--frame") {
            if (!value(v)) return false;
            // "1363x768" splits at index 4. A second x stays in the height text, where readWhole
            // refuses it.
            size_t x = v.find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !readWhole(v.substr(0, x), 1, kMaxFrameSide, w) ||
                !readWhole(v.substr(x + 1), 1, kMaxFrameSide, h))
                return bad("want WxH, each from 1 to 16384", v);
            o.frameWidth = static_cast<int>(w);
            o.frameHeight = static_cast<int>(h);
        } else if (arg == "--scene") {
            if (!value(v)) return false;
            if (!readWhole(v, 0, INT_MAX, whole)) return bad("want a scene number", v);
            o.scene = static_cast<int>(whole);
        } else if (arg == "--seed") {
            if (!value(v)) return false;
            // The limits are those of long, not of long long, so the cast below keeps the value
            // where long is narrower.
            if (!readWhole(v, LONG_MIN, LONG_MAX, whole)) return bad("want a whole number", v);
            o.seeded = true;
            o.seed = static_cast<long>(whole);
        } else if (arg == "--host-answer") {
            if (!value(v)) return false;
            // Later equals signs belong to the text, and the text may be empty: "33=" stores an
            // empty answer for action 33.
            size_t eq = v.find('=');
            if (eq == std::string::npos || !readWhole(v.substr(0, eq), 0, INT_MAX, whole))
                return bad("want N=TEXT, N a host action", v);
            o.hostAnswers[static_cast<int>(whole)] = v.substr(eq + 1);
        } else {
            error = "unknown argument: " + arg;
            return false;
        }
    }
    // The sort is stable, so shots that share a time stay in command line order.
    std::stable_sort(o.shots.begin(), o.shots.end(), [](const Shot& a, const Shot& b) { return a.time < b.time; });
    return true;
}

}  // namespace kqdesktop
