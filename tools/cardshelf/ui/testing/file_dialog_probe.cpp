// Reading and cancelling the next file dialog; matching names against its filters.
#include "ui/testing/file_dialog_probe.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTimer>
#include <memory>

namespace kv::ui::testing {
namespace {

// Looks for the dialog each time the event loop turns (its own loop once it runs); gives
// up after this many turns without one.
constexpr int kMaxTurns = 1000;

using Seen = std::shared_ptr<std::optional<FileDialogSeen>>;
using Inspect = std::shared_ptr<std::function<void(QFileDialog*)>>;

void Probe(const Seen& seen, const Inspect& inspect, int turnsLeft) {
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (dialog == nullptr || !dialog->isVisible()) {
    if (turnsLeft > 0) QTimer::singleShot(0, [seen, inspect, turnsLeft] { Probe(seen, inspect, turnsLeft - 1); });
    return;
  }
  *seen = FileDialogSeen{dialog->nameFilters(), dialog->acceptMode(), dialog->defaultSuffix()};
  if (*inspect) (*inspect)(dialog);
  dialog->reject();
}

}  // namespace

std::optional<FileDialogSeen> NextFileDialog(const std::function<void()>& open,
                                             const std::function<void(QFileDialog*)>& inspect) {
  const Seen seen = std::make_shared<std::optional<FileDialogSeen>>();
  const Inspect then = std::make_shared<std::function<void(QFileDialog*)>>(inspect);
  QTimer::singleShot(0, [seen, then] { Probe(seen, then, kMaxTurns); });
  open();
  return *seen;
}

bool FiltersOffer(const QStringList& filters, const QString& name) {
  // The patterns are in the last parentheses of a filter, or the whole filter is one.
  static const QRegularExpression withPatterns(QStringLiteral("^(.*)\\(([^()]*)\\)\\s*$"));
  for (const QString& filter : filters) {
    const QRegularExpressionMatch match = withPatterns.match(filter);
    const QString patterns = match.hasMatch() ? match.captured(2) : filter;
    for (const QString& pattern : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      if (QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive).match(name).hasMatch()) return true;
    }
  }
  return false;
}

}  // namespace kv::ui::testing
