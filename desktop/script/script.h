#pragma once
// The input script of the desktop runner and the scene tests. A line is either a timed
// event, played at its time whatever else runs:
//     T touch began|moved|ended|cancelled ID X Y      T key CODE
// or a step, played in order, each on fresh frames once the one before it is done:
//     tap TARGET                      hold TARGET SECONDS
//     drag TARGET to TARGET [FRAMES]  key back|menu|CODE
//     wait SECONDS                    until TARGET [visible] [SECONDS]
//     shot FILE                       scene N
// A target is a node name, a path "parent/child", "tag:N" (a node made in code without a
// name), a name with a tag "name#N" (one clone of several), a skeleton's bounding-box
// slot "name@slot", or a design point "X,Y". A line that starts with a number is timed.
// until holds once the node is there (and shown, with "visible") and no scene change is
// under way, so the step after it can touch the node.
// A word that starts with '#' starts a comment.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/math/vec.h"

namespace kqdesktop {

constexpr int kKeyBack = 6;
constexpr int kKeyMenu = 18;
// The largest script file.
constexpr size_t kMaxScriptBytes = 1 << 20;
// Frames of a drag when the step does not say.
constexpr int kDefaultDragFrames = 20;
constexpr int kMaxDragFrames = 3600;
// How long until waits when the step does not say.
constexpr double kDefaultUntilSeconds = 10;
// Design coordinates a script may name.
constexpr double kMaxCoordinate = 1e6;

// One timed input: a touch phase or a key press (released on the next frame).
struct ScriptEvent {
    enum class Kind { TouchBegan, TouchMoved, TouchEnded, TouchCancelled, Key };
    double time = 0;
    Kind kind = Kind::Key;
    int id = 0;  // touch id, or key code
    float x = 0, y = 0;
};

struct ScriptTarget {
    bool isPoint = false;
    engine::Vec2 point;  // design units
    std::string path;    // name, "parent/child", "tag:N" or "name#N"
    std::string text() const;
};

struct ScriptStep {
    enum class Kind { Tap, Hold, Drag, Key, Wait, Until, Shot, Scene };
    Kind kind = Kind::Wait;
    int line = 0;
    ScriptTarget target;
    ScriptTarget to;        // drag
    double seconds = 0;     // hold, wait, until's bound
    int frames = 0;         // drag
    int code = 0;           // key
    bool visible = false;   // until: also visible
    std::string file;       // shot
    int scene = 0;          // scene
};

struct Script {
    std::vector<ScriptEvent> events;  // sorted by time (stable)
    std::vector<ScriptStep> steps;    // in order
    bool empty() const { return events.empty() && steps.empty(); }
};

// False with "script line N: why" in error.
bool parseScript(const std::string& text, Script& script, std::string& error);
// Reads a script file: a regular file of at most kMaxScriptBytes. False with why in error.
bool readScriptFile(const std::string& path, std::string& text, std::string& error);
// A target word; false when it is empty or a bad point.
bool parseTarget(const std::string& word, ScriptTarget& target);

}  // namespace kqdesktop
