/*
 * Asks for and applies a panel's scaling value. AskControlScaling prompts, checks the range and
 * reports. AskPanelScaling stores the result in the panel's tag, and ScaleControl multiplies
 * fonts, size limits and layout-free geometry by (tag + 100) / 100.
 */
#include "platform/ui/control_scaling.h"

#include <QLayout>
#include <QWidget>
#include <cmath>

#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

namespace {

// Rounds to the nearest integer and clamps into 0 .. QWIDGETSIZE_MAX: at factor 1.5 a width of 41
// becomes 62, since 61.5 rounds away from zero.
int scaled(int v, double factor) {
  const double r = std::round(double(v) * factor);
  if (r >= double(QWIDGETSIZE_MAX)) return QWIDGETSIZE_MAX;
  if (r <= 0) return 0;
  return int(r);
}

// Searches nested layouts too, because a widget in a sub-layout is still placed by the parent's
// layout.
bool layoutHolds(const QLayout* layout, const QWidget* w) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (!item) continue;
    if (item->widget() == w) return true;
    if (const QLayout* sub = item->layout())
      if (layoutHolds(sub, w)) return true;
  }
  return false;
}

bool managedByLayout(const QWidget* w) {
  const QWidget* p = w->parentWidget();
  return p && p->layout() && layoutHolds(p->layout(), w);
}

void scaleFont(QWidget* w, double factor) {
  QFont f = w->font();
  // Point sizes scale as reals; a pixel-sized font is scaled and kept at 1 pixel or more.
  if (f.pointSizeF() > 0)
    f.setPointSizeF(f.pointSizeF() * factor);
  else if (f.pixelSize() > 0)
    f.setPixelSize(std::max(1, scaled(f.pixelSize(), factor)));
  w->setFont(f);
}

void scaleSizes(QWidget* w, double factor) {
  const QSize mn = w->minimumSize();
  const QSize mx = w->maximumSize();
  // A zero minimum is left alone, and a maximum side at QWIDGETSIZE_MAX stays unbounded.
  if (mn.width() > 0 || mn.height() > 0) w->setMinimumSize(scaled(mn.width(), factor), scaled(mn.height(), factor));
  QSize nmx = mx;
  if (mx.width() < QWIDGETSIZE_MAX) nmx.setWidth(scaled(mx.width(), factor));
  if (mx.height() < QWIDGETSIZE_MAX) nmx.setHeight(scaled(mx.height(), factor));
  if (nmx != mx) w->setMaximumSize(nmx);
  // Windows and layout-placed widgets are skipped, since their layout sets their geometry.
  if (!w->isWindow() && !managedByLayout(w)) {
    const QRect g = w->geometry();
    w->setGeometry(scaled(g.x(), factor), scaled(g.y(), factor), scaled(g.width(), factor),
                   scaled(g.height(), factor));
  }
}

}  // namespace

std::optional<int> AskControlScaling(int current, const QString& doneMessage) {
  QString text = QString::number(current);
  if (!InputQuery(QString::fromLatin1(kChangeControlScaling), QString::fromLatin1(kEnterNewValue), text))
    return std::nullopt;
  const TRangedNumber v = ParseWholeNumberIn(text, kLeastScaling, kMostScaling);
  // Only an out-of-range number gets the range added to the message.
  if (v.kind != TRangedNumber::InRange) {
    MessageDlg(v.kind == TRangedNumber::OutOfRange
                   ? QStringLiteral("%1: enter a whole number from %2 to %3.")
                         .arg(QLatin1String(kInvalidScalingValue))
                         .arg(kLeastScaling)
                         .arg(kMostScaling)
                   : QString::fromLatin1(kInvalidScalingValue),
               mtError, mbOK);
    return std::nullopt;
  }
  if (!doneMessage.isEmpty()) MessageDlg(doneMessage, mtInformation, mbOK);
  return v.value;
}

bool AskPanelScaling(QWidget* panel, const QString& doneMessage) {
  if (!panel) return false;
  const std::optional<int> v = AskControlScaling(ObjectTag(panel), doneMessage);
  if (!v) return false;
  SetObjectTag(panel, *v);
  return true;
}

void ScaleControl(QWidget* panel, int tag) {
  if (!panel || tag == 0 || tag <= -100) return;
  // Tag 50 gives factor 1.5 and tag -50 gives 0.5; tags of -100 and below return early because
  // they would give a factor of zero or less.
  const double factor = double(tag + 100) / 100.0;
  // Collect first: scaling the panel's font changes what its children inherit
  // but does not make their fonts their own.
  QList<QWidget*> explicitFonts;
  const QList<QWidget*> all = panel->findChildren<QWidget*>();
  for (QWidget* w : all)
    if (w->testAttribute(Qt::WA_SetFont)) explicitFonts << w;
  scaleFont(panel, factor);
  for (QWidget* w : explicitFonts) scaleFont(w, factor);
  // Children before the panel so that positions scale from the old layout.
  for (QWidget* w : all) scaleSizes(w, factor);
  scaleSizes(panel, factor);
}

void ScalePanelByTag(QWidget* panel) {
  if (panel) ScaleControl(panel, ObjectTag(panel));
}
