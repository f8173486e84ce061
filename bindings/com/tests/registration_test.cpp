// Registration through the module's exports, into a registry file of the test's own.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "comshim_client.h"
#include "platform/registry.h"
#include "platform/testing/settings_folder_cases.h"

namespace comshim_test {
namespace {

using kv::platform::RegistryTree;

// The four identifiers are compared only as text, so each must match what the module writes,
// character for character and in the same brace and upper-case form.
const std::string kClsid = "{DB05EF5D-CDE3-452C-AC18-9BFD1C765E77}";
const std::string kLibid = "{0ACBCB41-8373-4ABB-BD3F-BCBFEEF4781F}";
const std::string kIid = "{9FB84D36-45F5-4FAD-8470-A4205820357C}";
const std::string kAppid = "{E15CDAD6-2EF9-4381-ACD0-7FF6BD1D7E82}";
// Keys are full paths joined with backslashes, so every classes-root key in these tests is this
// prefix plus its path, e.g. kRoot + "CLSID\\" + kClsid.
const std::string kRoot = "HKEY_CLASSES_ROOT\\";

// Each test gets its own temporary folder, and KV_REGISTRY_FILE points the module at a registry
// file inside it, so registering and unregistering never reach the user's own registry file.
class RegistrationTest : public ComshimTest {
 protected:
  void SetUp() override {
    ComshimTest::SetUp();
    // mkdtemp replaces the trailing six X characters in place, so the pattern must live in a
    // writable buffer; a null result means no folder was made and the test stops here.
    std::string pattern = (std::filesystem::temp_directory_path() / "comshim-reg-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // The kv520 folder is not created here. The layout matches the default one: with
    // KV_REGISTRY_FILE unset, the module writes kv520/registry.ini under XDG_CONFIG_HOME, which is
    // how the default-location test can read its result through file_.
    file_ = folder_ / "kv520" / "registry.ini";
    ::setenv("KV_REGISTRY_FILE", file_.c_str(), 1);
  }
  // The variable is unset so that later tests in the same process do not inherit a path into the
  // folder that remove_all then deletes, together with whatever registration wrote there.
  void TearDown() override {
    ::unsetenv("KV_REGISTRY_FILE");
    std::filesystem::remove_all(folder_);
    ComshimTest::TearDown();
  }
  // EXPECT is used rather than ASSERT because gtest's ASSERT works only in functions returning
  // void; a failed load is reported, and the tree is returned as LoadRegistry left it, so the
  // caller's checks fail as well.
  RegistryTree Load() {
    RegistryTree tree;
    std::string error;
    EXPECT_TRUE(kv::platform::LoadRegistry(file_, tree, &error)) << error;
    return tree;
  }
  // An ASSERT failure here returns only from Save, not from the calling test, which goes on to run
  // against whatever the file holds.
  void Save(const RegistryTree& tree) {
    std::string error;
    ASSERT_TRUE(kv::platform::SaveRegistry(file_, tree, &error)) << error;
  }
  // Binary mode returns the bytes exactly as stored, line endings included; a file that cannot be
  // opened reads as an empty string.
  std::string Text() {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Every key with its values, in key order: what the registry holds, whatever the order
  // of the sections in its file.
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> Content() {
    const RegistryTree tree = Load();
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> out;
    // Each key is paired with all its values, so two snapshots are equal only if both the set of
    // keys and every value match.
    for (const std::string& key : tree.Keys()) out.emplace_back(key, tree.Values(key));
    return out;
  }

  // The temporary root, which TearDown removes whole.
  std::filesystem::path folder_;
  // The registry file the module is pointed at, one folder below folder_.
  std::filesystem::path file_;
};

TEST_F(RegistrationTest, RegisterWritesTheServerKeysAndUnregisterRemovesThem) {
  // Keys of others, and a stale subkey under the class that registration replaces.
  RegistryTree before;
  before.SetValue(kRoot + "CLSID\\{00000000-1111-2222-3333-444444444444}", "", "another class");
  before.SetValue(kRoot + "AppID\\{00000000-1111-2222-3333-555555555555}", "", "another server");
  before.SetValue("HKEY_CURRENT_USER\\Software\\Cardshelf", "Recent1", "/tmp/a.kvfs");
  before.SetValue(kRoot + "CLSID\\" + kClsid + "\\Stale", "", "from an old version");
  Save(before);

  ASSERT_EQ(module_.RegisterServer(), S_OK);
  RegistryTree t = Load();
  // canonical resolves symlinks and relative parts, and it throws if the module file is missing;
  // InprocServer32, the type library path and HELPDIR are expected to hold this resolved form.
  const std::string module = std::filesystem::canonical(COMSHIM_MODULE_PATH).string();
  const std::string cls = kRoot + "CLSID\\" + kClsid;

  struct Expect {
    std::string key, name, value;
  };
  // Each row gives a key, a value name and the expected data; an empty name is the key's default
  // value.
  const Expect expected[] = {
      {kRoot + "AppID\\" + kAppid, "", "Comshim"},
      {kRoot + "AppID\\Comshim.DLL", "AppID", kAppid},
      {kRoot + "Comshim.KV520.1", "", "KV520 Class"},
      {kRoot + "Comshim.KV520.1\\CLSID", "", kClsid},
      {kRoot + "Comshim.KV520", "", "KV520 Class"},
      {kRoot + "Comshim.KV520\\CLSID", "", kClsid},
      {kRoot + "Comshim.KV520\\CurVer", "", "Comshim.KV520.1"},
      {cls, "", "KV520 Class"},
      {cls, "AppID", kAppid},
      {cls + "\\ProgID", "", "Comshim.KV520.1"},
      {cls + "\\VersionIndependentProgID", "", "Comshim.KV520"},
      {cls + "\\InprocServer32", "", module},
      {cls + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {cls + "\\TypeLib", "", kLibid},
      {kRoot + "TypeLib\\" + kLibid + "\\1.0", "", "Comshim 1.0 Type Library"},
      {kRoot + "TypeLib\\" + kLibid + "\\1.0\\0\\linux", "", module},
      {kRoot + "TypeLib\\" + kLibid + "\\1.0\\FLAGS", "", "0"},
      {kRoot + "TypeLib\\" + kLibid + "\\1.0\\HELPDIR", "", std::filesystem::path(module).parent_path().string()},
      {kRoot + "Interface\\" + kIid, "", "IKV520"},
      {kRoot + "Interface\\" + kIid + "\\TypeLib", "", kLibid},
      {kRoot + "Interface\\" + kIid + "\\TypeLib", "Version", "1.0"},
  };
  // The key and the name are streamed with any failure, so the failing row can be told apart from
  // the rest.
  for (const Expect& e : expected) EXPECT_EQ(t.GetValue(e.key, e.name), e.value) << e.key << " " << e.name;
  EXPECT_TRUE(t.HasKey(cls + "\\Programmable"));
  // Programmable must exist as a key that holds no values at all, not even a default one.
  EXPECT_TRUE(t.Values(cls + "\\Programmable").empty());
  EXPECT_FALSE(t.HasKey(cls + "\\Stale"));  // the class key was replaced whole
  // Five subkeys: ProgID, VersionIndependentProgID, InprocServer32, TypeLib and Programmable. A
  // leftover Stale would make six.
  EXPECT_EQ(t.SubKeys(cls).size(), 5u);

  // Registering again changes nothing.
  const auto once = Content();
  ASSERT_EQ(module_.RegisterServer(), S_OK);
  // Equal snapshots show that a second registration adds, drops or rewrites nothing.
  EXPECT_EQ(Content(), once);

  ASSERT_EQ(module_.UnregisterServer(), S_OK);
  RegistryTree after = Load();
  // Only the top key of each registered tree is checked; the subkeys under it go with it.
  for (const std::string& gone : {kRoot + "AppID\\" + kAppid, kRoot + "AppID\\Comshim.DLL", kRoot + "Comshim.KV520.1",
                                  kRoot + "Comshim.KV520", cls, kRoot + "TypeLib\\" + kLibid,
                                  kRoot + "Interface\\" + kIid}) {
    EXPECT_FALSE(after.HasKey(gone)) << gone;
  }
  // AppID and CLSID stay, and so does everything that was there before.
  EXPECT_TRUE(after.HasKey(kRoot + "AppID"));
  EXPECT_TRUE(after.HasKey(kRoot + "CLSID"));
  // What is left: everything else that was there, and the (empty) folders of type
  // libraries and interfaces.
  std::vector<std::string> expectedKeys;
  // Keys() includes parent keys. Of the ten keys the four SetValue calls created (roots, parents
  // and leaves), only the class key and Stale contain kClsid, so eight must remain, each with its
  // values unchanged.
  for (const std::string& key : before.Keys()) {
    if (key.find(kClsid) == std::string::npos) {
      expectedKeys.push_back(key);
      EXPECT_EQ(after.Values(key), before.Values(key)) << key;
    }
  }
  // Interface and TypeLib did not exist before; registering created them as parents, and
  // unregistering leaves them in place, empty. That gives ten expected keys in all.
  expectedKeys.push_back(kRoot + "Interface");
  expectedKeys.push_back(kRoot + "TypeLib");
  auto afterKeys = after.Keys();
  // Both lists are sorted, so the comparison does not depend on the order in which Keys() returns
  // them.
  std::sort(afterKeys.begin(), afterKeys.end());
  std::sort(expectedKeys.begin(), expectedKeys.end());
  EXPECT_EQ(afterKeys, expectedKeys);

  // Unregistering what is not registered is fine.
  EXPECT_EQ(module_.UnregisterServer(), S_OK);
}

TEST_F(RegistrationTest, RegistersUnderXdgConfigHomeByDefault) {
  ::unsetenv("KV_REGISTRY_FILE");
  // The value is copied at once, because setenv may invalidate or overwrite the string that getenv
  // returned.
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string savedValue = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  EXPECT_EQ(module_.RegisterServer(), S_OK);
  // The variable is restored right after the one call that needs it, before any check that
  // follows.
  if (saved) {
    ::setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  // file_ names the default path, kv520/registry.ini under XDG_CONFIG_HOME, so Load reads exactly
  // what registration wrote there.
  EXPECT_TRUE(Load().HasKey(kRoot + "CLSID\\" + kClsid + "\\InprocServer32"));
}

TEST_F(RegistrationTest, CorruptRegistryFileFailsAndIsLeftAsItWas) {
  std::filesystem::create_directories(file_.parent_path());
  {
    std::ofstream out(file_);
    out << "[HKEY_CURRENT_USER\\Software\\Cardshelf]\n\"Recent1\"=\"/tmp/a.kvfs\n";
  }
  const std::string before = Text();
  // The module reports the parse error on stderr, so stderr is captured to check it.
  testing::internal::CaptureStderr();
  // Both directions fail with REGDB_E_WRITEREGDB instead of rewriting a file that could not be
  // read.
  EXPECT_EQ(module_.RegisterServer(), REGDB_E_WRITEREGDB);
  EXPECT_EQ(module_.UnregisterServer(), REGDB_E_WRITEREGDB);
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("line 2"), std::string::npos) << messages;
  // The file must be unchanged byte for byte: neither call truncated it or rewrote it.
  EXPECT_EQ(Text(), before);
}

// A registry file in a folder that another user owns or may write in is left alone:
// registering fails with the reason, and the file keeps what was planted there.
TEST_F(RegistrationTest, AFolderOthersControlIsNotWritten) {
  // The planted entry gives the class a different InprocServer32; finding it intact afterwards
  // shows that registering neither merged into the file nor rewrote it.
  const std::string planted = "[" + kRoot + "CLSID\\" + kClsid + "\\InprocServer32]\n@=\"/theirs.so\"\n";
  for (const auto& c : kv::platform::testing::SettingsFolderCases()) {
    if (c.Trusted()) continue;  // registering into the user's own folder: the tests above
    // SCOPED_TRACE adds the case name to every failure raised in this iteration.
    SCOPED_TRACE(c.name);
    // The folder is recreated for each case, so what the previous case's Apply did to it does not
    // carry over.
    std::filesystem::remove_all(file_.parent_path());
    std::filesystem::create_directory(file_.parent_path());
    std::ofstream(file_) << planted;
    // Apply puts the folder into the case's condition and returns the reason text that the module
    // is expected to print.
    const std::string reason = c.Apply(file_.parent_path());
    testing::internal::CaptureStderr();
    EXPECT_EQ(module_.RegisterServer(), REGDB_E_WRITEREGDB);
    // The whole stderr output is compared, trailing newline included, so the message must be
    // exactly this one line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "comshim: registration failed: the settings folder cannot be used: " + reason + "\n");
    EXPECT_EQ(Text(), planted);
  }
}

}  // namespace
}  // namespace comshim_test
