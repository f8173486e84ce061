// Registration scripts: what registering and unregistering do to the registry tree.
#include <gtest/gtest.h>

#include "automation/registry_script.h"

namespace {

using kv::com::RegistryScriptMode;
using kv::com::RunRegistryScript;
using kv::platform::RegistryTree;

// From what the tests check: HKCR and HKCU name roots; NoRemove keys survive unregistering;
// ForceRemove keys are cleared of old subkeys before they are written; "= s" sets the default
// string; "val" sets a named value; a quoted name alone makes an empty key; %NAME% is replaced
// from the variables; '' gives one quote and %% one percent sign.
const char* const kScript = R"(
HKCR
{
	NoRemove CLSID
	{
		ForceRemove '%CLSID%' = s 'Sample Class'
		{
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Apartment'
			}
			'Programmable'
			val Quote = s 'it''s 100%% done'
		}
	}
	Sample.Class = s 'Sample Class'
	{
		CurVer = s 'Sample.Class.1'
	}
}
HKCU
{
	NoRemove Software
	{
		NoRemove Sample
		{
			val Installed = s 'yes'
		}
	}
}
)";

// Only these two names can be substituted; any other %NAME% makes the script fail, as the
// bad-script cases show.
const std::map<std::string, std::string> kVariables{{"CLSID", "{1}"}, {"MODULE", "/opt/lib/libsample.so"}};

TEST(RegistryScript, RegisterCreatesKeysAndValuesAndReplacesForceRemoveKeys) {
  RegistryTree t;
  // This key is already there but not in the script; ForceRemove on the class key must remove it
  // when registering.
  t.SetValue("HKEY_CLASSES_ROOT\\CLSID\\{1}\\Old", "", "stale");
  std::string error;
  ASSERT_TRUE(RunRegistryScript(t, kScript, RegistryScriptMode::Register, kVariables, &error)) << error;
  EXPECT_EQ(t.GetValue("HKEY_CLASSES_ROOT\\CLSID\\{1}", ""), "Sample Class");
  EXPECT_EQ(t.GetValue("HKEY_CLASSES_ROOT\\CLSID\\{1}\\InprocServer32", ""), "/opt/lib/libsample.so");
  EXPECT_EQ(t.GetValue("HKEY_CLASSES_ROOT\\CLSID\\{1}\\InprocServer32", "ThreadingModel"), "Apartment");
  // Worked example: 'it''s 100%% done' becomes it's 100% done, with '' read as one quote and %% as
  // one percent sign.
  EXPECT_EQ(t.GetValue("HKEY_CLASSES_ROOT\\CLSID\\{1}", "Quote"), "it's 100% done");
  EXPECT_TRUE(t.HasKey("HKEY_CLASSES_ROOT\\CLSID\\{1}\\Programmable"));
  EXPECT_FALSE(t.HasKey("HKEY_CLASSES_ROOT\\CLSID\\{1}\\Old"));
  EXPECT_EQ(t.GetValue("HKEY_CLASSES_ROOT\\Sample.Class\\CurVer", ""), "Sample.Class.1");
  EXPECT_EQ(t.GetValue("HKEY_CURRENT_USER\\Software\\Sample", "Installed"), "yes");
}

TEST(RegistryScript, UnregisterDeletesAllButNoRemoveKeys) {
  RegistryTree t;
  std::string error;
  ASSERT_TRUE(RunRegistryScript(t, kScript, RegistryScriptMode::Register, kVariables, &error)) << error;
  // A sibling under the NoRemove CLSID key, which unregistering must not touch.
  t.SetValue("HKEY_CLASSES_ROOT\\CLSID\\{2}", "", "another class");
  // A subkey that the script does not name, under a key the script does not mark NoRemove; it goes
  // because Sample.Class is deleted with everything under it.
  t.SetValue("HKEY_CLASSES_ROOT\\Sample.Class\\Extra", "", "added by someone");
  ASSERT_TRUE(RunRegistryScript(t, kScript, RegistryScriptMode::Unregister, kVariables, &error)) << error;
  EXPECT_FALSE(t.HasKey("HKEY_CLASSES_ROOT\\CLSID\\{1}"));
  EXPECT_FALSE(t.HasKey("HKEY_CLASSES_ROOT\\Sample.Class"));  // with everything under it
  EXPECT_EQ(t.GetValue("HKEY_CLASSES_ROOT\\CLSID\\{2}", ""), "another class");
  // NoRemove keys stay with their values.
  EXPECT_EQ(t.GetValue("HKEY_CURRENT_USER\\Software\\Sample", "Installed"), "yes");
}

TEST(RegistryScript, BadScriptsChangeNothingAndSayWhere) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"HKCR\n{\n  Key = s 'unterminated\n}\n", "unterminated"},
      {"HKCR\n{\n  Key = s '%NOPE%'\n}\n", "unknown variable %NOPE%"},
      {"HKCR\n{\n  Key = d '1'\n}\n", "line 4: only string values"},
      {"HKCR\n{\n  Key\n", "'}' expected"},
      {"HKCR Key", "'{' expected"},
      {"HKCR\n{\n  'a\\b'\n}\n", "line 4: invalid key name"},
      {"HKCR\n{\n  val = s 'x'\n}\n", "line 4: a name expected"},
  };
  for (const Case& c : cases) {
    RegistryTree t;
    t.SetValue("HKEY_CLASSES_ROOT\\Keep", "", "1");
    std::string error;
    // A good first part ahead of the fault must not be applied either.
    EXPECT_FALSE(RunRegistryScript(t, std::string("HKCR { First = s 'x' }\n") + c.script,
                                   RegistryScriptMode::Register, kVariables, &error))
        << c.script;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.script << " -> " << error;
    // Keys() includes the parent root created by SetValue, so exactly these two keys mean that
    // neither First nor anything from the faulty script was applied.
    EXPECT_EQ(t.Keys(), (std::vector<std::string>{"HKEY_CLASSES_ROOT", "HKEY_CLASSES_ROOT\\Keep"}));
  }
}

}  // namespace
