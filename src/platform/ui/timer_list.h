// The shared timer list of the main window: named events, each with an
// interval, an enabled flag and a handler that the window using it takes over
// (set the handler when created, enable when activated, disable when
// deactivated or closed).
//
// Rules the windows rely on:
// - an interval of 0 (or less) never fires, enabled or not;
// - enabling an event that is already enabled does not restart its count;
// - disabling stops it; setting a different interval restarts an enabled
//   event, setting the same interval changes nothing;
// - a non-cyclic event fires once and disables itself;
// - a handler still running when its next tick comes (a message box inside
//   it) is not entered a second time.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <limits>
#include <vector>

class TTimerList;

// The longest interval in whole seconds an event holds (its milliseconds
// are an int): the bound of every prompt that asks for one in seconds.
inline constexpr int kMaxTimerSeconds = std::numeric_limits<int>::max() / 1000;

class TTimerEvent : public QObject {
  Q_OBJECT

 public:
  TTimerEvent(TTimerList* list, const QString& name, int interval);

  const QString& Name() const { return name_; }

  int Interval() const { return interval_; }
  void SetInterval(int ms);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // Cyclic events (the default) fire every interval; others fire once and
  // disable themselves.
  bool Cycled() const { return cycled_; }
  void SetCycled(bool cycled) { cycled_ = cycled; }

  // The handler. A window taking the event over passes itself as context:
  // when the window is destroyed the handler is dropped and the event
  // disabled, so no tick reaches a freed window.
  void SetOnTimer(std::function<void()> handler, QObject* context = nullptr);
  bool HasHandler() const { return bool(handler_); }

  // Runs the handler as a tick would (used by the list and by tests).
  void Fire();

  // True while the underlying timer is counting.
  bool Running() const { return timer_.isActive(); }
  // Milliseconds to the next tick, or -1 when not counting.
  int RemainingTime() const { return timer_.isActive() ? timer_.remainingTime() : -1; }
  // Number of times the handler has run.
  int FireCount() const { return fireCount_; }

 signals:
  void timer();

 private:
  void update();
  void onTick();

  TTimerList* list_;
  QString name_;
  int interval_ = 1000;
  bool enabled_ = false;
  bool cycled_ = true;
  bool inHandler_ = false;
  int fireCount_ = 0;
  std::function<void()> handler_;
  QPointer<QObject> context_;
  bool hasContext_ = false;
  QMetaObject::Connection contextConn_;
  QTimer timer_;

  friend class TTimerList;
};

class TTimerList : public QObject {
  Q_OBJECT

 public:
  explicit TTimerList(QObject* parent = nullptr);
  ~TTimerList() override;

  // Adds an event; all events start disabled unless told otherwise. A name
  // that exists already returns the existing event unchanged.
  TTimerEvent* Add(const QString& name, int interval, bool enabled = false);
  // The event by name (case-insensitive), or nullptr.
  TTimerEvent* Find(const QString& name) const;
  // Like Find, but a missing name is a programming error: throws.
  TTimerEvent& ItemByName(const QString& name) const;
  const std::vector<TTimerEvent*>& Events() const { return events_; }

  // An inactive list fires nothing; its events keep their settings.
  bool Active() const { return active_; }
  void SetActive(bool active);

 private:
  std::vector<TTimerEvent*> events_;
  bool active_ = true;

  friend class TTimerEvent;
};

class TForm;
// A window takes a shared event over: the event runs the window's handler
// from now on, is enabled while the window is the active one and disabled
// when it is deactivated, closed or freed. The interval stays the event's.
void TakeOverTimerEvent(TTimerEvent* event, TForm* form, std::function<void()> handler);
