#include "app/launch/app_entry.h"

#include "app/launch/app_delegate.h"

void kq_app_init() {
    // Lives until the process ends, like the engine objects it uses.
    static AppDelegate* application = new AppDelegate();
    (void)application;
}
