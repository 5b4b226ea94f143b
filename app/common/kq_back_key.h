#pragma once
// KQBackKey: the one switch of the hardware back key, shared by every tool bar. It lives in
// the app shell so that the loading screen can turn the key off without knowing the bars.
// Main thread only.

class KQBackKey {
public:
    // On at start; the loading screen turns it off while it loads.
    static void setEnabled(bool enabled) { s_enabled = enabled; }
    static bool isEnabled() { return s_enabled; }

private:
    static bool s_enabled;
};
