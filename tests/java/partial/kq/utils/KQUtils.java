package kq.utils;

// A host whose bridge class lacks the callback and string methods.
public class KQUtils {
    static {
        System.loadLibrary("kqgame");
    }

    private static String last = "";

    public static native void cppcallback(int value, String text, int action);

    public static void cpp_actionvoid(int action, String text) {
        last = "void|" + action + "|" + text;
    }

    // Same name as the string channel, wrong signature: the lookup must not take it.
    public static void cpp_action_retstring(int action, String text) {
        last = "wrong|" + action + "|" + text;
    }

    public static String takeCalls() {
        String result = last;
        last = "";
        return result;
    }
}
