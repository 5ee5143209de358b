#include "reports/report_controls.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/report/report_system.h"

TRadioGroup::TRadioGroup(const QString& name, const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), Items(items) {
  Named(this, name, caption);
  group_ = new QButtonGroup(this);
  auto* col = new QVBoxLayout(this);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    Named(b, name + QString::number(i), items[i]);
    group_->addButton(b, i);
    col->addWidget(b);
  }
  connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (on) emit changed(id);
  });
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* b = group_->button(index)) b->setChecked(true);
}

QRadioButton* TRadioGroup::Button(int index) const {
  return qobject_cast<QRadioButton*>(group_->button(index));
}

QString TRadioGroup::Text() const {
  const int i = ItemIndex();
  return i >= 0 && i < Items.size() ? Items[i] : QString();
}

QLabel* CaptionFor(QWidget* control, const QString& caption, QWidget* parent) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(control->objectName() + QStringLiteral("Label"));
  l->setBuddy(control);
  if (control->accessibleName().isEmpty()) {
    QString a = caption;
    a.remove(QLatin1Char('&'));
    control->setAccessibleName(a.trimmed());
  }
  return l;
}

void SetupLandscapeReport(TReportSystem& r, const QString& title, double left, double top, double right,
                          double bottom, std::function<void(TReportWriter&)> header,
                          std::function<void(TReportWriter&)> body) {
  r.Title = title;
  r.Orientation = poLandscape;
  r.MarginLeft = left;
  r.MarginTop = top;
  r.MarginRight = right;
  r.MarginBottom = bottom;
  r.StatusFormat = QStringLiteral("Generating page %p");
  r.PrintStatusFormat = QStringLiteral("Printing page %p");
  r.PreviewMaximized = true;
  r.PreviewZoom = 100;
  r.OnPrintHeader = std::move(header);
  r.OnPrint = std::move(body);
}
