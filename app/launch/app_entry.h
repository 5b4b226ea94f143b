#pragma once
// The application start-up hook: the platform calls it before anything else of the library
// runs. It makes the one application object of the process (later calls keep it); the
// platform then runs it through engine::Application::getInstance().
extern "C" __attribute__((visibility("default"))) void kq_app_init();
