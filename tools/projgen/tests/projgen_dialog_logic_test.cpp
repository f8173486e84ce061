// The dialog's behaviour without a window: start, name and path fields, the path combo
// with "<Browse...>", generation and the recent list it leaves in the settings file.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit_fixture.h"
#include "projgen/projgen_dialog_logic.h"
#include "scripted_prompts.h"

namespace kv::projgen {
namespace {

namespace fs = std::filesystem;
using testing::KitFixture;
using testing::ScriptedPrompts;

// The constructor body runs after every member below is built, so OnInitDialog loads the list from
// recent_'s file; the picker records the folder it was opened at and returns pick_, which is
// empty, a cancel, unless a test sets it; the opener records each folder it is asked to open.
class DialogLogicTest : public ::testing::Test {
 protected:
  DialogLogicTest() { logic_.OnInitDialog(); }

  KitFixture kit_;
  ScriptedPrompts prompts_;
  ProjectWizard wizard_{prompts_, kit_.Dirs()};
  RecentPaths recent_{kit_.Folder() / "config" / "projgen.ini"};
  std::optional<std::string> pick_;
  std::vector<std::string> pickerInitial_;
  std::vector<std::string> opened_;
  ProjgenDialogLogic logic_{wizard_, prompts_, recent_,
                            [this](const std::string& initial) {
                              pickerInitial_.push_back(initial);
                              return pick_;
                            },
                            [this](const std::string& folder) { opened_.push_back(folder); }};
  std::string base_ = kit_.Projects().string() + "/";
};

// On first start the list is the default folder plus "<Browse...>" with the first selected; OK
// stays disabled while the name is empty or blank.
TEST_F(DialogLogicTest, FirstStartOffersTheDefaultFolderAndBrowse) {
  EXPECT_EQ(logic_.PathItems(), (std::vector<std::string>{DefaultProjectFolder(), "<Browse...>"}));
  EXPECT_EQ(logic_.SelectedPath(), 0);
  EXPECT_EQ(logic_.Path(), DefaultProjectFolder());
  EXPECT_EQ(logic_.Model(), 0);
  EXPECT_FALSE(logic_.OkEnabled());
  logic_.OnNameChange("   ");
  EXPECT_FALSE(logic_.OkEnabled());
  logic_.OnNameChange("a");
  EXPECT_TRUE(logic_.OkEnabled());
}

// The path field follows the name through PathForName, so clearing the name gives back the bare
// default folder.
TEST_F(DialogLogicTest, TypingANameExtendsTheFolderAndClearingItRestoresIt) {
  logic_.OnNameChange("a");
  EXPECT_EQ(logic_.PathText(), DefaultProjectFolder() + "a");
  logic_.OnNameChange("ab");
  EXPECT_EQ(logic_.PathText(), DefaultProjectFolder() + "ab");
  logic_.OnNameChange("");
  EXPECT_EQ(logic_.PathText(), DefaultProjectFolder());
}

// The Yes answer to the success question opens the project folder, given without a trailing '/';
// the base then heads the list, the name is cleared, the path shows the base again, and the
// settings file holds the list without "<Browse...>".
TEST_F(DialogLogicTest, GeneratingRemembersTheBaseAndClearsTheName) {
  logic_.OnPathEditChange(base_);
  logic_.OnNameChange("demo");
  logic_.OnModelSelChange(2);
  prompts_.Answer(MessageAnswer::Yes);
  logic_.OnOK();
  EXPECT_TRUE(fs::exists(kit_.Projects() / "demo" / "demo.uv2"));
  EXPECT_TRUE(fs::exists(kit_.Projects() / "demo" / "large_mode.lib"));
  EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"工程创建成功,进入工程所在目录？"}));
  EXPECT_EQ(opened_, (std::vector<std::string>{base_ + "demo"}));
  EXPECT_EQ(logic_.PathItems(), (std::vector<std::string>{base_, DefaultProjectFolder(), "<Browse...>"}));
  EXPECT_EQ(logic_.NameText(), "");
  EXPECT_EQ(logic_.SelectedPath(), 0);
  EXPECT_EQ(logic_.PathText(), base_);
  EXPECT_FALSE(logic_.OkEnabled());
  EXPECT_EQ(recent_.Load(), (std::vector<std::string>{base_, DefaultProjectFolder()}));
}

// Selecting a list entry takes it as the whole path: the name is not appended, so Path() is the
// default folder even with "demo" typed.
TEST_F(DialogLogicTest, ARecentPathChosenAfterTheNameHoldsTheProjectDirectly) {
  logic_.OnNameChange("demo");
  logic_.OnPathEditChange(base_);  // as if typed over
  logic_.OnNameSetFocus();         // focusing the name appends it again
  EXPECT_EQ(logic_.Path(), base_ + "demo");
  logic_.OnPathSelChange(0);
  EXPECT_EQ(logic_.Path(), DefaultProjectFolder());
}

// Choosing index 1 opens the picker once; after the cancel the "<Browse...>" slot holds the
// current path until the drop-down puts the label back, keeping the shown text.
TEST_F(DialogLogicTest, CancelledBrowseLeavesThePathInTheBrowseItemUntilTheListDropsAgain) {
  logic_.OnPathSelChange(1);
  EXPECT_EQ(pickerInitial_.size(), 1u);
  EXPECT_EQ(logic_.PathItems(), (std::vector<std::string>{DefaultProjectFolder(), DefaultProjectFolder()}));
  EXPECT_EQ(logic_.SelectedPath(), 1);
  logic_.OnPathDropDown();
  EXPECT_EQ(logic_.PathItems(), (std::vector<std::string>{DefaultProjectFolder(), "<Browse...>"}));
  EXPECT_EQ(logic_.PathText(), DefaultProjectFolder());
}

// The picker opens at the shown folder only when it exists, otherwise at the default folder, and
// the picked folder becomes the path.
TEST_F(DialogLogicTest, BrowseStartsInTheShownFolderWhenItExistsAndTakesTheChoice) {
  fs::create_directories(kit_.Projects());
  logic_.OnPathEditChange(base_);
  pick_ = kit_.Root().string();
  logic_.OnBrowse();
  logic_.OnPathEditChange(base_ + "missing");
  logic_.OnBrowse();
  EXPECT_EQ(pickerInitial_, (std::vector<std::string>{base_, DefaultProjectFolder()}));
  EXPECT_EQ(logic_.Path(), kit_.Root().string());
}

// A failed generation shows one message, keeps the name and adds nothing to the two-item list.
TEST_F(DialogLogicTest, AFailedGenerationKeepsTheInputAndTheList) {
  testing::WriteFile(kit_.Projects() / "file", "x");
  logic_.OnPathEditChange(base_ + "file/");
  logic_.OnNameChange("demo");
  logic_.OnOK();
  EXPECT_EQ(prompts_.Shown().size(), 1u);
  EXPECT_EQ(logic_.NameText(), "demo");
  EXPECT_EQ(logic_.PathItems().size(), 2u);
}

}  // namespace
}  // namespace kv::projgen
