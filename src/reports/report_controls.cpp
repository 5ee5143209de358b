/*
 * Builds the small widgets and helpers the report windows share: a radio group whose button ids
 * are the item indexes, named captions and buttons, upper-case typing, a save-file question,
 * printer choice and the common landscape page set-up.
 */
#include "reports/report_controls.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/report/report_system.h"

TRadioGroup::TRadioGroup(const QString& name, const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), Items(items) {
  Named(this, name, caption);
  group_ = new QButtonGroup(this);
  auto* col = new QVBoxLayout(this);
  // Each button's id is its item index, so checkedId matches a row of Items; buttons are named
  // name plus index, such as "grp0".
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    Named(b, name + QString::number(i), items[i]);
    group_->addButton(b, i);
    col->addWidget(b);
  }
  // idToggled fires for the button turned off as well; emitting only for the one turned on gives
  // one changed per selection.
  connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (on) emit changed(id);
  });
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  // An index with no button, such as -1 or one past the end, changes nothing.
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
  // An accessible name set earlier is kept; otherwise the caption without its ampersand is used,
  // so "&Name " gives "Name".
  if (control->accessibleName().isEmpty()) {
    QString a = caption;
    a.remove(QLatin1Char('&'));
    control->setAccessibleName(a.trimmed());
  }
  return l;
}

QPushButton* ReportButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint) {
  auto* b = Named(new QPushButton(caption, parent), name, caption);
  b->setAutoDefault(false);
  if (!hint.isEmpty()) b->setToolTip(hint);
  return b;
}

void UpperCaseTyping(QLineEdit* edit) {
  // textEdited fires only for user edits, not for the setText below, so the handler does not call
  // itself again.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    // setText moves the caret to the end, so the old position is restored afterwards.
    const int pos = edit->cursorPosition();
    edit->setText(upper);
    edit->setCursorPosition(pos);
  });
}

QString AskSaveFileName(QWidget* owner, const QString& title, const QString& folder, const QString& extension,
                        const QString& filter) {
  QFileDialog d(owner, title, folder, filter);
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setDefaultSuffix(extension);
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return QString();
  return d.selectedFiles().first();
}

void ChooseReportPrinter(QWidget* owner, TReportSystem& report) {
  QPrinter printer;
  QPrintDialog dlg(&printer, owner);
  dlg.setWindowTitle(QStringLiteral("Printer Setup"));
  // Only an accepted dialog changes the report's printer; cancel leaves it as it was.
  if (ExecReportDialog(dlg) == QDialog::Accepted) report.PrinterName = printer.printerName();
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
