// Every test of the program keeps the driver's settings file and default image in a
// temporary folder of its own, never in the user's configuration.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"

namespace {

class PrivateConfigHome : public ::testing::Environment {
 public:
  void SetUp() override {
    m_dir = std::make_unique<kv::platform::testing::TempDir>("benchcore-config-");
    m_home = std::make_unique<kv::platform::testing::ScopedEnv>("XDG_CONFIG_HOME", m_dir->Path().string());
  }
  void TearDown() override {
    m_home.reset();
    m_dir.reset();
  }

 private:
  std::unique_ptr<kv::platform::testing::TempDir> m_dir;
  std::unique_ptr<kv::platform::testing::ScopedEnv> m_home;
};

[[maybe_unused]] ::testing::Environment* const thePrivateConfigHome =
    ::testing::AddGlobalTestEnvironment(new PrivateConfigHome);

}  // namespace
