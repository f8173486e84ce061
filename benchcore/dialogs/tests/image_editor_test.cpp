// The registered image program: found through xdg-mime and its desktop entry, started
// with the image as an argument (never through a shell) and waited for.
#include "dialogs/image_editor.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/desktop_entry.h"
#include "platform/testing/temp_dir.h"

namespace benchcore::dialogs {
namespace {

using kv::platform::testing::ScopedEnv;
using kv::platform::testing::TempDir;

void WriteScript(const std::filesystem::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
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

// The entry as the image manager writes it for itself, its program in a folder whose name
// holds every character the Exec value escapes; an installed entry of the same name in the
// system's folders is overridden by the user's.
TEST(ImageEditor, StartsTheProgramOfTheUsersEntryFromAnyInstallationPath) {
  TempDir bin;
  TempDir data;
  TempDir system;
  ScopedEnv path("PATH", bin.Path().string() + ":/usr/bin:/bin");
  ScopedEnv dataHome("XDG_DATA_HOME", data.Path().string());
  ScopedEnv dataDirs("XDG_DATA_DIRS", system.Path().string());
  WriteScript(bin.Path() / "xdg-mime",
              "[ \"$*\" = 'query default application/x-kvvfs-document' ] && echo kv520-cardshelf.desktop\n");

  const std::filesystem::path folder = data.Path() / "kit \\ \" $HOME `id` 100% 工具" / "bin";
  std::filesystem::create_directories(folder);
  const std::filesystem::path program = folder / "cardshelf";
  const std::filesystem::path log = data.Path() / "args";
  WriteScript(program, "printf '%s\\n' \"$0\" \"$@\" > \"" + log.string() + "\"\n");
  const std::string image = data.Path().string() + "/my card; $(touch pwned).kvfs";
  const auto entry = [](const std::string& exec) {
    return "[Desktop Entry]\nType=Application\nName=KV520 Cardshelf\nExec=" + exec + "\n";
  };
  std::filesystem::create_directories(system.Path() / "applications");
  std::ofstream(system.Path() / "applications" / "kv520-cardshelf.desktop") << entry("/nonexistent/cardshelf %f");
  std::string why;
  EXPECT_FALSE(EditImageWithRegisteredProgram(image, why));  // the installed entry's program is missing
  EXPECT_NE(why.find("/nonexistent/cardshelf"), std::string::npos) << why;

  std::filesystem::create_directories(data.Path() / "applications");
  std::ofstream(data.Path() / "applications" / "kv520-cardshelf.desktop")
      << entry(kv::platform::FormatExecValue({program.string()}, "%f"));
  ASSERT_TRUE(EditImageWithRegisteredProgram(image, why)) << why;
  std::ifstream in(log);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, program.string() + "\n" + image + "\n");
}

}  // namespace
}  // namespace benchcore::dialogs
