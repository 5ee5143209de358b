// Small controls shared by the report windows: a radio group with an item
// index, and helpers that give a control its component name and its caption
// as accessible name.
#pragma once

#include <QGroupBox>
#include <QStringList>
#include <functional>

#include "platform/ui/control_names.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// A titled group of radio buttons, one per item; ItemIndex is the checked
// one (-1 none). Changing it emits changed().
class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  TRadioGroup(const QString& name, const QString& caption, const QStringList& items, QWidget* parent = nullptr);
  int ItemIndex() const;
  void SetItemIndex(int index);
  QStringList Items;
  QRadioButton* Button(int index) const;
  // The checked item's text, or "" when none is checked.
  QString Text() const;

 signals:
  void changed(int index);

 private:
  QButtonGroup* group_ = nullptr;
};

// A label for a control (its buddy), named "<control>Label".
QLabel* CaptionFor(QWidget* control, const QString& caption, QWidget* parent);

// A button of a report window: named, its caption its accessible name, never
// the default by focus alone, the hint (if any) as tool tip.
QPushButton* ReportButton(QWidget* parent, const QString& name, const QString& caption,
                          const QString& hint = QString());

// Upper-case typing in an edit, the caret kept where it was.
void UpperCaseTyping(QLineEdit* edit);

// "Save As": the file the user names in a save dialog with the given title,
// started in folder; a name typed without an extension gets `extension`. ""
// when cancelled.
QString AskSaveFileName(QWidget* owner, const QString& title, const QString& folder, const QString& extension,
                        const QString& filter);

class TReportSystem;
class TReportWriter;

// "Printer Setup": the print dialog; OK makes the chosen printer the report's.
void ChooseReportPrinter(QWidget* owner, TReportSystem& report);

// The page set-up the code-driven reports share: landscape, the margins
// (inches), the title, the status texts and a maximized preview at 100 per
// cent, with the page header and body events.
void SetupLandscapeReport(TReportSystem& r, const QString& title, double left, double top, double right,
                          double bottom, std::function<void(TReportWriter&)> header,
                          std::function<void(TReportWriter&)> body);
