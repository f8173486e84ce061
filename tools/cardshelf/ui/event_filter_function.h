// An event filter that runs a function: the controls' modal loops watch every event of
// the application while they run, as a message hook would, and drop or pass each one.
#pragma once

#include <QEvent>
#include <QObject>
#include <functional>
#include <utility>

namespace kv::ui {

class EventFilterFunction : public QObject {
 public:
  using Function = std::function<bool(QObject* watched, QEvent* event)>;
  explicit EventFilterFunction(Function function) : function_(std::move(function)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override { return function_(watched, event); }

 private:
  Function function_;
};

}  // namespace kv::ui
