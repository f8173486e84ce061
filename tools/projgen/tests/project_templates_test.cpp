// The project file and the starter C file, byte for byte against the fixtures, which hold
// the texts a project "demo" must consist of for each memory model.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "projgen/project_templates.h"

namespace kv::projgen {
namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(PROJGEN_FIXTURES) / name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ProjectTemplates, DemoProjectMatchesByteForByteForEachModel) {
  const char* fixtures[] = {"demo_small.uv2", "demo_compact.uv2", "demo_large.uv2"};
  for (int model = 0; model < 3; ++model) EXPECT_EQ(FillProjectTemplate("demo", model), Fixture(fixtures[model])) << model;
}

TEST(ProjectTemplates, StarterFileIsTheFixtureWithCrLfAndItsTabLine) {
  EXPECT_EQ(std::string(kStarterCFile), Fixture("starter.c"));
  EXPECT_EQ(kStarterCFile.size(), 247u);
  EXPECT_NE(kStarterCFile.find("here\r\n\t\r\n\r\n"), std::string_view::npos);
}

TEST(ProjectTemplates, PlaceholdersAreFilledInOrderWithoutSearchingTheInsertedTextAgain) {
  // The name's own PRJ_NAME survives its step; a later step's placeholder inside the name
  // is filled by that step.
  const std::string text = FillProjectTemplate("a FOR_REPLACE:PRJ_NAME FOR_REPLACE:MEMORY_MODEL", 1);
  EXPECT_NE(text.find(" OutName (a FOR_REPLACE:PRJ_NAME 1)\r\n"), std::string::npos);
  EXPECT_NE(text.find(" MODEL5=1\r\n"), std::string::npos);
  EXPECT_NE(text.find("File 1,4,<.\\compact_mode.lib><compact_mode.lib> 0x0\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kv::projgen
