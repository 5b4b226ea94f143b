#pragma once
// Command line and input script of the desktop runner.
#include <string>
#include <vector>

namespace kqdesktop {

struct Shot {
    double time = 0;
    std::string file;
};

// One scripted input: a touch phase or a key press (released on the next frame).
struct ScriptEvent {
    enum class Kind { TouchBegan, TouchMoved, TouchEnded, TouchCancelled, Key };
    double time = 0;
    Kind kind = Kind::Key;
    int id = 0;  // touch id, or key code
    float x = 0, y = 0;
};

struct Options {
    std::string assets;
    double seconds = 5;
    std::string script;
    std::vector<Shot> shots;
    int frameWidth = 1363;
    int frameHeight = 768;
    bool help = false;
};

// False with a message in error for a bad command line.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);
// Script text: one event a line, "T touch began|moved|ended|cancelled ID X Y" or "T key CODE",
// T in seconds; '#' starts a comment. Events come back sorted by time (stable).
bool parseScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error);
const char* usage();

}  // namespace kqdesktop
