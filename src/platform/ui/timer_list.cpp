/*
 * Implements named shared timer events. Each event owns a repeating QTimer that update() starts or
 * stops from three inputs: its enabled flag, a positive interval and the owning list's active
 * flag. A tick goes through onTick() to Fire(), which counts it, emits timer() and calls the
 * handler. A context object's destruction drops the handler, and TakeOverTimerEvent ties a form's
 * activation signals to the event's enabled flag.
 */
#include "platform/ui/timer_list.h"

#include "platform/ui/form.h"

#include <stdexcept>

TTimerEvent::TTimerEvent(TTimerList* list, const QString& name, int interval)
    : QObject(list), list_(list), name_(name), interval_(interval) {
  setObjectName(name);
  timer_.setSingleShot(false);
  connect(&timer_, &QTimer::timeout, this, &TTimerEvent::onTick);
}

void TTimerEvent::update() {
  // A null list counts as active.
  const bool run = enabled_ && interval_ > 0 && (!list_ || list_->active_);
  if (!run) {
    timer_.stop();
    return;
  }
  // Restarting only when idle or when the interval differs keeps the running count, so calling
  // update() again with the same 1000 ms leaves the remaining time alone.
  if (!timer_.isActive() || timer_.interval() != interval_) timer_.start(interval_);
}

void TTimerEvent::SetInterval(int ms) {
  if (ms == interval_) return;
  interval_ = ms;
  timer_.stop();  // a new interval counts from now
  update();
}

void TTimerEvent::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;  // enabling twice keeps the running count
  enabled_ = enabled;
  update();
}

void TTimerEvent::SetOnTimer(std::function<void()> handler, QObject* context) {
  // Only one destroyed connection is kept: the previous context's connection is cut before a new
  // one is made.
  if (contextConn_) disconnect(contextConn_);
  handler_ = std::move(handler);
  context_ = context;
  // Kept apart from the QPointer, which alone cannot tell "no context given" from "context already
  // destroyed".
  hasContext_ = context != nullptr;
  if (context) {
    contextConn_ = connect(context, &QObject::destroyed, this, [this] {
      handler_ = nullptr;
      hasContext_ = false;
      SetEnabled(false);
    });
  }
}

void TTimerEvent::onTick() {
  // A one-shot event disables itself before the handler runs, so the handler may enable it again.
  if (!cycled_) SetEnabled(false);
  Fire();
}

void TTimerEvent::Fire() {
  // A tick that arrives while the handler still runs, for example inside a nested event loop, is
  // dropped and not counted.
  if (inHandler_) return;
  if (hasContext_ && !context_) return;
  inHandler_ = true;
  struct Reset {
    bool& f;
    ~Reset() { f = false; }
  } reset{inHandler_};
  ++fireCount_;
  emit timer();
  if (handler_) {
    auto h = handler_;  // the handler may replace itself
    h();
  }
}

TTimerList::TTimerList(QObject* parent) : QObject(parent) {}

TTimerList::~TTimerList() = default;

TTimerEvent* TTimerList::Add(const QString& name, int interval, bool enabled) {
  if (TTimerEvent* e = Find(name)) return e;
  auto* e = new TTimerEvent(this, name, interval);
  events_.push_back(e);
  e->SetEnabled(enabled);
  return e;
}

TTimerEvent* TTimerList::Find(const QString& name) const {
  for (TTimerEvent* e : events_)
    if (e->name_.compare(name, Qt::CaseInsensitive) == 0) return e;
  return nullptr;
}

TTimerEvent& TTimerList::ItemByName(const QString& name) const {
  TTimerEvent* e = Find(name);
  if (!e) throw std::invalid_argument("No timer event named " + name.toStdString());
  return *e;
}

void TTimerList::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  for (TTimerEvent* e : events_) e->update();
}

void TakeOverTimerEvent(TTimerEvent* event, TForm* form, std::function<void()> handler) {
  if (!event || !form) return;
  event->SetOnTimer(std::move(handler), form);
  QPointer<TTimerEvent> ev(event);
  // Using the event as the connection's context cuts these connections when the event is
  // destroyed; the QPointer also guards the call.
  QObject::connect(form, &TForm::activated, event, [ev] {
    if (ev) ev->SetEnabled(true);
  });
  QObject::connect(form, &TForm::deactivated, event, [ev] {
    if (ev) ev->SetEnabled(false);
  });
  QObject::connect(form, &TForm::closed, event, [ev](TCloseAction) {
    if (ev) ev->SetEnabled(false);
  });
}
