/*
 * Records the thread that runs static initialisation, for isMainThread to compare against.
 */
#include "engine/render/main_thread.h"

#include <thread>

namespace engine {

namespace {
const std::thread::id s_mainThread = std::this_thread::get_id();
}  // namespace

bool isMainThread() { return std::this_thread::get_id() == s_mainThread; }

}  // namespace engine
