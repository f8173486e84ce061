// Mail through xdg-email, else a mailto: link through xdg-open.
#include "sysprobe/report_mail.h"

#include "platform/shell.h"

namespace kv::sysprobe {
namespace {

// xdg-email writes every line feed of the body as CR LF in the mail and a carriage return
// as one more CR: the report's CR LF line ends go to it as line feeds alone.
std::string WithLfLineEnds(const std::string& text) {
  std::string body;
  body.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    body += text[i];
  }
  return body;
}

}  // namespace

bool SendReportByXdgEmail(const std::string& text) {
  const auto status = platform::RunProgram(
      {"xdg-email", "--utf8", "--subject", kMailSubject, "--body", WithLfLineEnds(text), kSupportAddress});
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
