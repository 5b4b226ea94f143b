package kq.utils;

import java.util.ArrayList;

// A small stand-in for the host application's bridge class: it records what the library
// sends, answers string actions, and calls back into the library through the native entry.
public class KQUtils {
    static {
        System.loadLibrary("kqgame");
    }

    private static final ArrayList<String> calls = new ArrayList<>();

    public static native void cppcallback(int value, String text, int action);

    public static void cpp_actionvoid(int action, String text) {
        calls.add("void|" + action + "|" + text);
    }

    // Answers at once, inside the call: value times ten and the text prefixed, same action.
    // Action 77 answers with a null text.
    public static void cpp_actionvoid_callback(int action, int value, String text) {
        calls.add("callback|" + action + "|" + value + "|" + text);
        cppcallback(value * 10, action == 77 ? null : "answer:" + text, action);
    }

    // 33: a device type; 99: a null answer; 98: throws; anything else echoes the text.
    public static String cpp_action_retstring(int action, String text) {
        calls.add("string|" + action + "|" + text);
        if (action == 33) return "Android-test";
        if (action == 99) return null;
        if (action == 98) throw new IllegalStateException("host failure");
        return "echo:" + text;
    }

    // Unprompted callbacks, as the host sends them when something happens on its side.
    public static void fire(int value, String text, int action) {
        cppcallback(value, text, action);
    }

    // Every recorded call since the last take, one a line.
    public static String takeCalls() {
        String joined = String.join("\n", calls);
        calls.clear();
        return joined;
    }
}
