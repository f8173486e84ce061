// Mail through xdg-email, else a mailto: link through xdg-open.
#include "sysprobe/report_mail.h"

#include "platform/shell.h"

namespace kv::sysprobe {

bool SendReportByXdgEmail(const std::string& text) {
  const auto status = platform::RunProgram(
      {"xdg-email", "--utf8", "--subject", kMailSubject, "--body", text, kSupportAddress});
  return status && *status == 0;
}

std::string BuildMailLink() {
  return std::string("mailto:") + kSupportAddress + "?subject=" + kMailSubject + "?";
}

MailOutcome SendBugReport(const std::string& text) {
  if (SendReportByXdgEmail(text)) return MailOutcome::Composed;
  return platform::ShellOpen(BuildMailLink()) ? MailOutcome::LinkOpened : MailOutcome::Failed;
}

}  // namespace kv::sysprobe
