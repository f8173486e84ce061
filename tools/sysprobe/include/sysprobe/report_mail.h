// Mailing the problem report: through the desktop's mail composer (xdg-email) with the
// report as the body, else through a mailto: link opened by the desktop (xdg-open). Every
// argument goes to the program as it stands, never through a shell.
#pragma once

#include <string>

namespace kv::sysprobe {

// The kit's support address and the mail's subject.
inline constexpr char kSupportAddress[] = "support@kv520.example";
inline constexpr char kMailSubject[] = "KV520 bug report";

// The report's CR LF line ends reach the composer as line feeds, which it writes as the
// mail's CR LF (each line end once). True when the mail composer took the request; false when the caller is to fall back to
// the mail link (no composer, or it failed).
bool SendReportByXdgEmail(const std::string& text);

// "mailto:<address>?subject=<subject>?", without the report.
std::string BuildMailLink();

enum class MailOutcome { Composed, LinkOpened, Failed };

// The composer, else the link; Failed when the link could not be opened either.
MailOutcome SendBugReport(const std::string& text);

}  // namespace kv::sysprobe
