// The shared library the host application loads. Its exported entry points (the native
// callback of the host bridge) live in the app library, which is linked in whole.
extern "C" __attribute__((visibility("default"))) const char* kq_library_version() { return "0.1.0"; }
