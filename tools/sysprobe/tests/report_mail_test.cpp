// Mail through a stand-in xdg-email on PATH, and the link through a stand-in xdg-open.
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"
#include "sysprobe/bug_report.h"
#include "sysprobe/report_mail.h"

namespace kv::sysprobe {
namespace {

using platform::testing::ScopedEnv;
using platform::testing::TempDir;

// A folder on PATH with stand-ins that record their arguments in <name>.args.
class DesktopStandIns {
 public:
  DesktopStandIns() : path_("PATH", bin_.Path().string()) {}

  void Install(const std::string& name, int status) const {
    const auto script = bin_.Path() / name;
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.args\"\nexit " << status << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  bool Ran(const std::string& name) const { return std::filesystem::exists(bin_.Path() / (name + ".args")); }
  std::vector<std::string> Arguments(const std::string& name) const {
    std::ifstream in(bin_.Path() / (name + ".args"), std::ios::binary);
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(in, argument, '\0');) arguments.push_back(argument);
    return arguments;
  }

 private:
  TempDir bin_;
  ScopedEnv path_;
};

// xdg-email turns each line feed of the body into the mail's CR LF and each carriage
// return into one more CR, so the report goes to it with line feeds alone; every other
// byte reaches it as it stands, never through a shell.
TEST(SendBugReport, HandsTheReportToTheMailComposerWithEachLineEndOnce) {
  DesktopStandIns desktop;
  desktop.Install("xdg-email", 0);
  desktop.Install("xdg-open", 0);
  const std::string description = "$(touch /tmp/pwned) `id` ; rm -rf ~ | cat && \"quoted\" 'single' \\ * ? > out\n中文";
  const std::string text = ComposeBugReport("报告\r\n", WithCrLf(description), "--subject x\r\n");
  EXPECT_EQ(SendBugReport(text), MailOutcome::Composed);
  const std::vector<std::string> arguments = desktop.Arguments("xdg-email");
  ASSERT_EQ(arguments.size(), 6u);
  EXPECT_EQ(arguments, (std::vector<std::string>{"--utf8", "--subject", "KV520 bug report", "--body", arguments[4],
                                                  "support@kv520.example"}));
  const std::string& body = arguments[4];
  EXPECT_EQ(body.find('\r'), std::string::npos) << "no line end reaches the mail twice";
  EXPECT_EQ(WithCrLf(body), text) << "the body is the report, line for line";
  EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 9);  // the report's nine line ends, once each
  EXPECT_FALSE(desktop.Ran("xdg-open"));
}

TEST(SendBugReport, WithoutAComposerOpensTheMailLink) {
  DesktopStandIns desktop;
  desktop.Install("xdg-open", 0);
  // No xdg-email, and then one that finds no mail program (exit 3).
  EXPECT_EQ(SendBugReport("report"), MailOutcome::LinkOpened);
  EXPECT_EQ(desktop.Arguments("xdg-open"),
            std::vector<std::string>{"mailto:support@kv520.example?subject=KV520 bug report?"});
  desktop.Install("xdg-email", 3);
  EXPECT_EQ(SendBugReport("report"), MailOutcome::LinkOpened);
}

TEST(SendBugReport, FailsWhenNeitherComposerNorLinkWorks) {
  DesktopStandIns desktop;
  desktop.Install("xdg-email", 4);
  desktop.Install("xdg-open", 2);
  EXPECT_EQ(SendBugReport("report"), MailOutcome::Failed);
}

}  // namespace
}  // namespace kv::sysprobe
