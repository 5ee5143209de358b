/*
 * A file-wide depth counts live TBusyCursor guards, so BusyCursorShown needs no Qt call. Each
 * guard pushes one wait-cursor override and pops it at most once, because Restore clears active_
 * and the destructor's call then returns early.
 */
#include "platform/ui/busy_cursor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>

namespace {
int g_busyDepth = 0;
}

TBusyCursor::TBusyCursor() {
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  ++g_busyDepth;
}

TBusyCursor::~TBusyCursor() { Restore(); }

void TBusyCursor::Restore() {
  if (!active_) return;
  active_ = false;
  --g_busyDepth;
  QApplication::restoreOverrideCursor();
}

bool BusyCursorShown() { return g_busyDepth > 0; }

void ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void ConnectCancel(QAbstractButton* button, TCancelFlag& flag) {
  if (!button) return;
  TCancelFlag* f = &flag;
  QObject::connect(button, &QAbstractButton::clicked, button, [f] { f->Cancel(); });
}
