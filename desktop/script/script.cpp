/*
 * Reads a script file and parses its text into two lists. readScriptFile fetches the text within a
 * size limit; parseScript cuts it into lines and words and sends each line to parseTimed or
 * parseStep. Timed events are sorted by time, while steps keep the order of the file and remember
 * their line. The first bad line ends the parse with its number in the message. Step words may be
 * in either case, but the words of a timed line must be in lower case.
 */
#include "desktop/script/script.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <memory>
#include <sstream>

#include "desktop/script/runner_options.h"

namespace kqdesktop {
namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The range is checked on the double before it is narrowed to float, and out is written only on
// success.
bool readCoordinate(const std::string& text, float& out) {
    double v = 0;
    if (!readReal(text, -kMaxCoordinate, kMaxCoordinate, v)) return false;
    out = static_cast<float>(v);
    return true;
}

bool readTime(const std::string& text, double& out) { return readReal(text, 0, kMaxSeconds, out); }

// The upper limit is fixed at INT_MAX, so the cast cannot change the value.
bool readInt(const std::string& text, int lo, int& out) {
    long long v = 0;
    if (!readWhole(text, lo, INT_MAX, v)) return false;
    out = static_cast<int>(v);
    return true;
}

// A timed line: "T touch PHASE ID X Y" or "T key CODE".
bool parseTimed(const std::vector<std::string>& w, ScriptEvent& e, std::string& why) {
    // w[0] exists because parseScript skips lines without words.
    if (!readTime(w[0], e.time)) {
        why = "bad time '" + w[0] + "' (want seconds from 0 to 86400)";
        return false;
    }
    // The word count is part of the test, so a key line with a word too many falls through to the
    // general message at the end.
    if (w.size() == 3 && w[1] == "key") {
        e.kind = ScriptEvent::Kind::Key;
        if (readInt(w[2], 0, e.id)) return true;
        why = "bad key code '" + w[2] + "'";
        return false;
    }
    if (w.size() == 6 && w[1] == "touch") {
        static const std::pair<const char*, ScriptEvent::Kind> kPhases[] = {
            {"began", ScriptEvent::Kind::TouchBegan},
            {"moved", ScriptEvent::Kind::TouchMoved},
            {"ended", ScriptEvent::Kind::TouchEnded},
            {"cancelled", ScriptEvent::Kind::TouchCancelled},
        };
        auto phase = std::find_if(std::begin(kPhases), std::end(kPhases),
                                  [&](const auto& p) { return w[2] == p.first; });
        if (phase == std::end(kPhases)) {
            why = "unknown touch phase '" + w[2] + "'";
            return false;
        }
        e.kind = phase->second;
        if (!readInt(w[3], 0, e.id)) {
            why = "bad touch id '" + w[3] + "'";
            return false;
        }
        // If y is bad, x has already been stored. That does no harm, since parseScript drops the
        // event on failure.
        if (readCoordinate(w[4], e.x) && readCoordinate(w[5], e.y)) return true;
        why = "bad touch position '" + w[4] + " " + w[5] + "'";
        return false;
    }
    why = "want 'T touch PHASE ID X Y' or 'T key CODE'";
    return false;
}

// Lets parseScript tell a step from a timed line with a bad time. "tap touch" is a step aimed at a
// node called touch, while "nan touch ..." is reported as a bad time.
bool isStepVerb(const std::string& word) {
    static const char* const kVerbs[] = {"tap", "hold", "drag", "key", "wait", "until", "shot", "scene"};
    const std::string verb = lower(word);
    return std::any_of(std::begin(kVerbs), std::end(kVerbs), [&](const char* v) { return verb == v; });
}

// Each branch tests the verb together with its word count, so a known verb with the wrong number
// of words reaches the last message. On failure the step may be half filled and must not be used.
bool parseStep(const std::vector<std::string>& w, ScriptStep& s, std::string& why) {
    const std::string verb = lower(w[0]);
    const size_t n = w.size();
    auto target = [&](size_t i, ScriptTarget& t) {
        if (parseTarget(w[i], t)) return true;
        why = "bad target '" + w[i] + "'";
        return false;
    };
    auto seconds = [&](size_t i, double& out) {
        if (readTime(w[i], out)) return true;
        why = "bad seconds '" + w[i] + "' (want 0 to 86400)";
        return false;
    };
    if (verb == "tap" && n == 2) {
        s.kind = ScriptStep::Kind::Tap;
        return target(1, s.target);
    }
    if (verb == "hold" && n == 3) {
        s.kind = ScriptStep::Kind::Hold;
        return target(1, s.target) && seconds(2, s.seconds);
    }
    // In "drag a to b 30" the targets are words 1 and 3, since word 2 is the "to". Without the
    // fifth word the default frame count stays.
    if (verb == "drag" && (n == 4 || n == 5) && lower(w[2]) == "to") {
        s.kind = ScriptStep::Kind::Drag;
        s.frames = kDefaultDragFrames;
        if (!target(1, s.target) || !target(3, s.to)) return false;
        long long frames = 0;
        if (n == 5) {
            if (!readWhole(w[4], 1, kMaxDragFrames, frames)) {
                why = "bad frame count '" + w[4] + "' (want 1 to 3600)";
                return false;
            }
            s.frames = static_cast<int>(frames);
        }
        return true;
    }
    if (verb == "key" && n == 2) {
        s.kind = ScriptStep::Kind::Key;
        const std::string key = lower(w[1]);
        if (key == "back") {
            s.code = kKeyBack;
        } else if (key == "menu") {
            s.code = kKeyMenu;
        } else if (!readInt(w[1], 0, s.code)) {
            why = "bad key '" + w[1] + "' (want back, menu or a code)";
            return false;
        }
        return true;
    }
    if (verb == "wait" && n == 2) {
        s.kind = ScriptStep::Kind::Wait;
        return seconds(1, s.seconds);
    }
    if (verb == "until" && n >= 2 && n <= 4) {
        s.kind = ScriptStep::Kind::Until;
        s.seconds = kDefaultUntilSeconds;
        if (!target(1, s.target)) return false;
        // i walks over the optional words. For "until door visible 3" it goes from 2 to 3 to 4 and
        // meets n. For "until door 3 visible" the 3 is read as seconds, i stops at 3 with n at 4,
        // and the usage message follows: the order is fixed.
        size_t i = 2;
        if (i < n && lower(w[i]) == "visible") {
            s.visible = true;
            ++i;
        }
        if (i < n && !seconds(i++, s.seconds)) return false;
        if (i == n) return true;
        why = "want 'until TARGET [visible] [SECONDS]'";
        return false;
    }
    if (verb == "shot" && n == 2) {
        s.kind = ScriptStep::Kind::Shot;
        // The name is stored unchecked here; writeScreenShot is what insists on the .png ending.
        s.file = w[1];
        return true;
    }
    if (verb == "scene" && n == 2) {
        s.kind = ScriptStep::Kind::Scene;
        if (readInt(w[1], 0, s.scene)) return true;
        why = "bad scene number '" + w[1] + "'";
        return false;
    }
    why = "unknown step '" + w[0] + "' or wrong word count";
    return false;
}

}  // namespace

std::string ScriptTarget::text() const {
    if (!isPoint) return path;
    char buf[64];
    // %g drops trailing zeros and keeps six significant digits, so the point 100.5 and 20 reads
    // "100.5,20".
    std::snprintf(buf, sizeof buf, "%g,%g", static_cast<double>(point.x), static_cast<double>(point.y));
    return buf;
}

// A comma makes the word a point, so a node with a comma in its name cannot be named this way.
// "640,384" gives x 640 and y 384; "1,2,3" is refused because "2,3" is not a number. The target is
// reset first, so nothing of an earlier use remains.
bool parseTarget(const std::string& word, ScriptTarget& t) {
    if (word.empty()) return false;
    t = ScriptTarget();
    size_t comma = word.find(',');
    if (comma == std::string::npos) {
        t.path = word;
        return true;
    }
    t.isPoint = true;
    return readCoordinate(word.substr(0, comma), t.point.x) && readCoordinate(word.substr(comma + 1), t.point.y);
}

// Adds to the script without clearing it, and on failure the lines before the bad one stay in it.
bool parseScript(const std::string& text, Script& script, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in a message is the one an editor
        // shows.
        ++number;
        std::istringstream words(line);
        std::vector<std::string> w;
        // A hash starts a comment only at the beginning of a word, so "tap door#3" keeps its tag
        // while "tap door # note" is two words. Words end at white space and there is no quoting,
        // so targets and file names cannot hold spaces.
        for (std::string s; words >> s && s[0] != '#';) w.push_back(s);
        if (w.empty()) continue;
        std::string why;
        // A line that starts with a number is timed, and so is one whose first word is no step
        // and whose second says touch or key (a time that is not a number, such as "nan").
        const char c = w[0][0];
        // Signs and the dot count as the start of a number, so "-1 key 6" is told that its time is
        // bad rather than that its step is unknown. The cast is needed because isdigit is
        // undefined for negative char values.
        const bool timed = std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
                           (!isStepVerb(w[0]) && w.size() > 1 && (w[1] == "touch" || w[1] == "key"));
        if (timed) {
            ScriptEvent e;
            if (!parseTimed(w, e, why)) {
                error = "script line " + std::to_string(number) + ": " + why;
                return false;
            }
            script.events.push_back(e);
        } else {
            ScriptStep s;
            s.line = number;
            if (!parseStep(w, s, why)) {
                error = "script line " + std::to_string(number) + ": " + why;
                return false;
            }
            script.steps.push_back(s);
        }
    }
    // Events with equal times keep their order in the file, so a touch that begins and ends at the
    // same second still begins first.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
    return true;
}

bool readScriptFile(const std::string& path, std::string& text, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = "cannot read script " + path;
        return false;
    }
    // Directories, pipes and devices are refused before fopen, as opening a pipe could block and
    // its size says nothing about what it would deliver.
    if (!S_ISREG(st.st_mode)) {
        error = "script " + path + " is not a regular file";
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxScriptBytes) {
        error = "script " + path + " is larger than 1 MB";
        return false;
    }
    // The pointer closes the file on each return below, and it skips the call to fclose when the
    // open failed.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) {
        error = "cannot read script " + path;
        return false;
    }
    // Read one byte past the limit, so a file that grew since the check is still refused.
    std::string buf(kMaxScriptBytes + 1, '\0');
    size_t got = std::fread(&buf[0], 1, buf.size(), f.get());
    if (got > kMaxScriptBytes) {
        error = "script " + path + " is larger than 1 MB";
        return false;
    }
    // A short read is normal at the end of the file, so only ferror shows that reading broke off.
    if (std::ferror(f.get())) {
        error = "cannot read script " + path;
        return false;
    }
    buf.resize(got);
    // text is touched only here, after the checks have passed, so a failed read leaves the
    // caller's string as it was.
    text.swap(buf);
    return true;
}

}  // namespace kqdesktop
