// Every test process starts with a writable folder and a key-value store of its own, so
// no test ever touches the user's real store or sees another test's values. At the end the
// auto-release pool is drained, so the leak checker sees only what was really lost.
#include <gtest/gtest.h>

#include <memory>

#include "engine/base/ref.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "support/test_support.h"

namespace {

class IsolatedStorage : public ::testing::Environment {
public:
    void SetUp() override {
        _dir = std::make_unique<kqtest::TempDir>();
        engine::FileUtils::getInstance()->setWritablePath(_dir->path() + "/");
        engine::UserDefault::setStorePath(_dir->file("UserDefault.sqlite"));
    }
    void TearDown() override {
        engine::AutoreleasePool::getInstance()->clear();
        engine::UserDefault::destroyInstance();
        _dir.reset();
    }

private:
    std::unique_ptr<kqtest::TempDir> _dir;
};

[[maybe_unused]] ::testing::Environment* const g_storage =
    ::testing::AddGlobalTestEnvironment(new IsolatedStorage);

}  // namespace
