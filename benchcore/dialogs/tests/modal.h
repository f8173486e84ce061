// What the dialogs' widget tests share: answering the modal dialog a call opens.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace benchcore::dialogs::testing {

// Runs `act` on the modal dialog the next call opens, once it shows.
template <typename Dialog>
void WhenModal(std::function<void(Dialog*)> act) {
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    act(dialog);
  });
}

}  // namespace benchcore::dialogs::testing
