// The setup dialog's logic over a driver played by the test.
#include "dialogs/setup_logic.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "cardos/card_os.h"
#include "fake_setup_services.h"
#include "platform/testing/temp_dir.h"

namespace benchcore::dialogs {
namespace {

using testing::CFakeSetupServices;
using testing::WriteImageWithFolders;

class SetupLogic : public ::testing::Test {
 protected:
  // Each test starts from a fresh temporary folder holding an image written by
  // WriteImageWithFolders, settings that name that image, and a fake card already loaded from it.
  SetupLogic() {
    image = dir.Path() / "card.kvfs";
    WriteImageWithFolders(image);
    // The 0 is the device selection, which the next test reads as the empty device entry.
    services.settings = {image.string(), "\\3F02", "0001", 0, "409613754096137540961375"};
    services.card.Load(image.c_str());
  }
  kv::platform::testing::TempDir dir;
  std::filesystem::path image;
  CFakeSetupServices services;
};

// With two tokens the device list is the empty entry followed by one entry per token, numbered
// from 1. The selection stays at the settings' 0, so the PIN controls are disabled. A folder path
// the image has raises no box.
TEST_F(SetupLogic, OpensWithTheSettingsAndTheImagesFolders) {
  services.tokens = 2;
  CSetupDlgLogic logic(services, true);
  logic.Initialise();
  EXPECT_EQ(logic.Values().FilePath, "\\3F02");
  // The image has one folder directly below its root.
  EXPECT_EQ(logic.Tree().children.size(), 1u);
  EXPECT_EQ(logic.DeviceEntries(), (std::vector<std::string>{"", "Real Device [ 1 ]", "Real Device [ 2 ]"}));
  EXPECT_EQ(logic.Selection(), 0);  // RealCard 0: the empty entry
  EXPECT_FALSE(logic.PinControlsEnabled());
  EXPECT_TRUE(services.boxes.empty());
}

// A folder path the image lacks is reported when the logic is built with true. A missing image is
// silent when built with false and reported when built with true.
TEST_F(SetupLogic, LoadProblemsAtOpeningAreShownOnlyWhenAsked) {
  services.settings.FilePath = "\\7777";
  CSetupDlgLogic shown(services, true);
  shown.Initialise();
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, "The file path is unavailable !");
  EXPECT_EQ(services.boxes[0].caption, "Error information");

  // Boxes are cleared so that the checks below count only what the next logic objects show.
  services.boxes.clear();
  services.settings.VirtualCardPath = (dir.Path() / "missing.kvfs").string();
  CSetupDlgLogic quiet(services, false);
  quiet.Initialise();
  EXPECT_TRUE(services.boxes.empty());
  CSetupDlgLogic loud(services, true);
  loud.Initialise();
  // The file path is still the bad one, yet only the load error appears; the path problem is not
  // reported on top of it.
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, "load virtual file system error !");
}

// "browse", "new" and "modify" load into the virtual card itself: what they loaded stays
// there when the dialog ends without OK, and the settings file keeps naming the first image.
TEST_F(SetupLogic, WhatTheButtonsLoadStaysInTheCardWithCancel) {
  // This second image holds a single folder, 0x4000, below its root.
  const auto other = dir.Path() / "other.kvfs";
  KV520::CDebuggerVfs image4000(0);
  ASSERT_EQ(image4000.CreateFolder(0x4000, 1024), KV520::VFS_OK);
  ASSERT_EQ(image4000.Save(other.c_str()), KV520::VFS_OK);
  const auto created = dir.Path() / "new.kvfs";
  // One row per button: the action to press, the image the card should hold afterwards, and a
  // folder that image must contain.
  struct Case {
    const char* name;
    std::function<void(CSetupDlgLogic&)> press;
    std::filesystem::path loaded;  // the card's image file afterwards
    uint16_t folder;               // a folder below the root of the card afterwards (0: none)
  };
  const Case cases[] = {
      {"browse", [&](CSetupDlgLogic& logic) { logic.Browse(other.string()); }, other, 0x4000},
      {"new", [&](CSetupDlgLogic& logic) { logic.New(created.string()); }, created, 0},
      {"modify",
       [&](CSetupDlgLogic& logic) {
         // The image is overwritten before Modify, as if the editing program had changed it. After
         // that it holds only 0x5000.
         services.editSucceeds = true;  // the "program" changes the image while it runs
         KV520::CDebuggerVfs edited(0);
         edited.CreateFolder(0x5000, 1024);
         ASSERT_EQ(edited.Save(image.c_str()), KV520::VFS_OK);
         logic.Modify();
       },
       image, 0x5000},
  };
  // Each case rewrites and reloads the first image, so an earlier case's load does not carry into
  // the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteImageWithFolders(image);
    ASSERT_EQ(services.card.Load(image.c_str()), KV520::VFS_OK);
    {
      CSetupDlgLogic logic(services, true);
      logic.Initialise();
      c.press(logic);
      // The streamed text is evaluated only when the expectation fails, so front() is reached only
      // when there is a box to read.
      EXPECT_TRUE(services.boxes.empty()) << services.boxes.front().text;
    }  // closed without OK
    // No settings write and an unchanged image path show that the settings kept the first image.
    EXPECT_EQ(services.writes, 0);
    EXPECT_EQ(services.settings.VirtualCardPath, image.string());
    ASSERT_TRUE(services.card.HasTree());
    EXPECT_EQ(services.card.ImagePath(), c.loaded.string());
    // None of the three loaded images has 0x3F02, so its absence shows the card's contents were
    // replaced.
    EXPECT_EQ(services.card.FindFolder(0x3F02), nullptr);  // the first image's folder is gone
    if (c.folder != 0) {
      EXPECT_NE(services.card.FindFolder(c.folder), nullptr);
    }
    // The root has a child exactly when the case names a folder; "new" leaves an empty root.
    EXPECT_EQ(services.card.GetRoot()->GetFirstChild() == nullptr, c.folder == 0);
  }
}

// An image that does not load leaves the card without a tree, and its settings as they were.
TEST_F(SetupLogic, BrowseOfAFileThatIsNoImage) {
  const auto junk = dir.Path() / "junk.kvfs";
  // Plain text that is not an image, so loading it fails.
  std::ofstream(junk) << "not an image";
  CSetupDlgLogic logic(services, true);
  logic.Initialise();
  logic.Browse(junk.string());
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, "can not load the virtual file !");
  // A failed load empties both the dialog's tree and the card.
  EXPECT_TRUE(logic.Tree().children.empty());
  EXPECT_FALSE(services.card.HasTree());
  EXPECT_EQ(services.writes, 0);
}

TEST_F(SetupLogic, OkLoadsTheCardMakesTheFilePathCurrentAndWritesTheSettings) {
  // The card is emptied first, so a tree after Accept proves that Accept loaded it.
  services.card.Clear(false);
  CSetupDlgLogic logic(services, true);
  logic.Initialise();
  // Lower-case hex and a trailing backslash still lead to folder 0x0002 under 0x3F02.
  logic.Values().FilePath = "\\3f02\\0002\\";
  ASSERT_TRUE(logic.Accept());
  EXPECT_EQ(services.writes, 1);
  EXPECT_EQ(ReadSettings(), services.settings);  // the settings file holds them
  EXPECT_EQ(services.settings.FilePath, "\\3f02\\0002\\");
  ASSERT_TRUE(services.card.HasTree());
  EXPECT_EQ(services.card.GetCurrentFolder()->GetId(), 0x0002);
}

// After New, Accept stores the new image's path and replaces the typed file ID and folder path
// with the defaults 0001 and the root.
TEST_F(SetupLogic, NewThenOkWritesTheNewImageWithTheDefaults) {
  const auto created = dir.Path() / "new.kvfs";
  CSetupDlgLogic logic(services, true);
  logic.Initialise();
  logic.Values().FileID = "ABCD";
  // Under umask 022 an ordinary create gives group and others read access. The owner-only check
  // below therefore shows that New sets the permissions itself. The old umask is restored
  // afterwards.
  const mode_t umask = ::umask(022);  // one that lets others read new files
  logic.New(created.string());
  ::umask(umask);
  ASSERT_TRUE(std::filesystem::exists(created));
  // The image holds every folder's PINs: its owner's alone.
  EXPECT_EQ(std::filesystem::status(created).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_TRUE(logic.Accept());
  EXPECT_EQ(services.settings.VirtualCardPath, created.string());
  EXPECT_EQ(services.settings.FileID, "0001");
  EXPECT_EQ(services.settings.FilePath, "\\");
}

// A missing image makes Accept fail with one warning box made of the lead text and a single reason
// line. Nothing is written.
TEST_F(SetupLogic, OkWithProblemsListsThemAndWritesNothing) {
  CSetupDlgLogic logic(services, true);
  logic.Initialise();
  logic.Values().VirtualCardPath = (dir.Path() / "gone.kvfs").string();
  EXPECT_FALSE(logic.Accept());
  EXPECT_EQ(services.writes, 0);
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, std::string(kVirtualCardErrorLead) + "-Make sure the virtual file system is exist ! \n ");
  EXPECT_EQ(services.boxes[0].caption, "KV520 Virtual File System Error");
  EXPECT_EQ(services.boxes[0].flags, uint32_t{AG_BOX_ICON_WARNING});
}

TEST_F(SetupLogic, DevicesAndPinCheck) {
  // A failing enumeration leaves only the empty entry and logs one line with the code in hex.
  services.enumCode = 0x80000001;
  CSetupDlgLogic logic(services, true);
  logic.Initialise();
  EXPECT_EQ(logic.DeviceEntries().size(), 1u);
  EXPECT_EQ(services.lines, std::vector<std::string>{"Enumerate device with error code : 0x80000001 "});
  logic.Verify("1234");
  // Verify with the empty entry selected sends nothing to the device.
  EXPECT_TRUE(services.verified.empty());  // the empty entry: nothing happens

  services.enumCode = 0;
  services.tokens = 1;
  // After a refresh that finds one token, the selection moves to entry 1 and the PIN controls are
  // enabled.
  logic.RefreshDevices();
  EXPECT_EQ(logic.Selection(), 1);
  EXPECT_TRUE(logic.PinControlsEnabled());
  // The 30-character PIN reaches device 1 cut to 24 characters.
  logic.Verify(std::string(30, '7'));
  ASSERT_EQ(services.verified.size(), 1u);
  EXPECT_EQ(services.verified[0], std::make_pair(1, std::string(24, '7')));
  EXPECT_EQ(services.boxes.back().text, "Verify the develop pin succeed! ");
  EXPECT_EQ(services.boxes.back().caption, "Virtual file system  Dialog");

  // A failure code is printed as eight hex digits, with the stop icon.
  services.verifyCode = 0x6982;
  logic.Verify("0000");
  EXPECT_EQ(services.boxes.back().text, "Verify the develop pin failed! code: 0x00006982 ");
  EXPECT_EQ(services.boxes.back().flags, uint32_t{AG_BOX_ICON_STOP});
}

// A failed edit still passes the image path to the editor. It then shows a box and logs a line
// naming the document type.
TEST_F(SetupLogic, ModifyWithoutARegisteredProgramIsReported) {
  CSetupDlgLogic logic(services, true);
  logic.Initialise();
  logic.Modify();
  EXPECT_EQ(services.edited, std::vector<std::string>{image.string()});
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, "can not modify the virtual file !");
  ASSERT_EQ(services.lines.size(), 1u);
  EXPECT_NE(services.lines[0].find("application/x-kvvfs-document"), std::string::npos);

  // A program that changed the image: the tree shows its folders again.
  services.editSucceeds = true;
  // The image is replaced by one holding only 0x4000. A successful Modify reloads the tree from it
  // and resets the folder path to the root.
  std::filesystem::remove(image);
  KV520::CDebuggerVfs changed(0);
  changed.CreateFolder(0x4000, 1024);
  changed.Save(image.c_str());
  logic.Modify();
  ASSERT_EQ(logic.Tree().children.size(), 1u);
  EXPECT_EQ(logic.Tree().children[0].text, "4000");
  EXPECT_EQ(logic.Values().FilePath, "\\");
}

TEST(SetupFields, FileIdAndPinFilters) {
  // FilterFileId keeps hex digits and upper-cases them, dropping everything else.
  EXPECT_EQ(FilterFileId("1g2z"), "12");
  EXPECT_EQ(FilterFileId("ab-Cd"), "ABCD");
  EXPECT_EQ(CutPin(std::string(30, 'x')), std::string(24, 'x'));
  EXPECT_EQ(CutPin("short"), "short");
  // The limit counts the GBK bytes, two per character here, so 13 characters become 12.
  EXPECT_EQ(CutPin("口令口令口令口令口令口令口"), "口令口令口令口令口令口令");  // 24 GBK bytes
  EXPECT_EQ(UpperCaseText("abc-xyz-09"), "ABC-XYZ-09");
  // UpperCaseText changes ASCII letters only; the three UTF-8 bytes pass through unchanged.
  EXPECT_EQ(UpperCaseText("Pin\xE5\xAF\x86z"), "PIN\xE5\xAF\x86Z");  // 密 keeps its bytes
}

}  // namespace
}  // namespace benchcore::dialogs
