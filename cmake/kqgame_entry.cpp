// The shared library the host application loads. Its exported entry points (the native
// callback of the host bridge) live in the engine and app libraries.
#include "app/host/kq_utils_host.h"

extern "C" __attribute__((visibility("default"))) const char* kq_library_version() { return "0.1.0"; }

// Nothing inside the library names the bridge's native entry, which registers itself as the
// receiver of host callbacks: this reference keeps it (and its registration) in the link.
__attribute__((used)) static void (*const kq_keep_host_entry)(int, const char*, int) = &KQUtils::onNativeCallback;

// The platform starts the library through the application start-up hook; keep it too.
#include "app/launch/app_entry.h"
__attribute__((used)) static void (*const kq_keep_app_entry)() = &kq_app_init;
