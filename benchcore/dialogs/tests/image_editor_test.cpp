// The registered image program: found through xdg-mime and its desktop entry, started
// with the image as an argument (never through a shell) and waited for.
#include "dialogs/image_editor.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/testing/temp_dir.h"

namespace benchcore::dialogs {
namespace {

using kv::platform::testing::ScopedEnv;
using kv::platform::testing::TempDir;

void WriteScript(const std::filesystem::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

TEST(ImageEditor, ExecLinesBecomeArgumentLists) {
  struct Case {
    std::string exec;
    std::optional<std::vector<std::string>> arguments;
  } cases[] = {
      {"cardshelf %f", std::vector<std::string>{"cardshelf", "/i m/$(x).kvfs"}},
      {"\"/opt/card shelf/bin\" --open %U", std::vector<std::string>{"/opt/card shelf/bin", "--open", "/i m/$(x).kvfs"}},
      {"tool %i %c 100%%", std::vector<std::string>{"tool", "100%"}},
      {"\"unclosed %f", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ExecArguments(c.exec, "/i m/$(x).kvfs"), c.arguments) << c.exec;
}

TEST(ImageEditor, RunsTheRegisteredProgramOnTheImageAndWaits) {
  TempDir bin;
  TempDir data;
  ScopedEnv path("PATH", bin.Path().string() + ":/usr/bin:/bin");
  ScopedEnv dataHome("XDG_DATA_HOME", data.Path().string());
  ScopedEnv dataDirs("XDG_DATA_DIRS", (data.Path() / "none").string());
  std::string why;

  WriteScript(bin.Path() / "xdg-mime", "exit 0\n");  // nothing registered
  EXPECT_FALSE(EditImageWithRegisteredProgram("/tmp/a.kvfs", why));
  EXPECT_NE(why.find("application/x-kvvfs-document"), std::string::npos);

  WriteScript(bin.Path() / "xdg-mime",
              "[ \"$*\" = 'query default application/x-kvvfs-document' ] && echo kv-cardshelf.desktop\n");
  EXPECT_FALSE(EditImageWithRegisteredProgram("/tmp/a.kvfs", why));  // the entry is missing

  std::filesystem::create_directories(data.Path() / "applications");
  std::ofstream(data.Path() / "applications" / "kv-cardshelf.desktop")
      << "[Desktop Entry]\nType=Application\nName=Cardshelf\nExec=fake-cardshelf --edit %f\n"
         "[Desktop Action other]\nExec=wrong\n";
  WriteScript(bin.Path() / "fake-cardshelf", "printf '%s\\n' \"$@\" > \"" + (data.Path() / "args").string() +
                                                 "\"\nsleep 0.2\necho done >> \"" + (data.Path() / "args").string() + "\"\n");
  const std::string image = data.Path().string() + "/my card; $(touch pwned).kvfs";
  ASSERT_TRUE(EditImageWithRegisteredProgram(image, why)) << why;
  std::ifstream in(data.Path() / "args");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, "--edit\n" + image + "\ndone\n");  // waited for the end
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

}  // namespace
}  // namespace benchcore::dialogs
