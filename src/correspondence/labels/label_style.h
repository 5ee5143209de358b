// Label sheets: one LABELS row (TLabelStyle), the start-position question
// (AskLabelStart) and the rule every label printer lays its sheet out by.
#pragma once

#include <QString>
#include <memory>

#include "platform/ui/form.h"

class QLineEdit;
class QPushButton;
class TIniFile;
class TLabelShell;
class TTable;

class TLabelStyle {
 public:
  // Reads the row of the part number; an unknown one takes the table's first
  // row, an empty table zeros. A missing style is never reported.
  TLabelStyle(QObject* owner, const QString& partNumber);
  ~TLabelStyle();

  qint16 LabelType = 0;  // 0 pin-fed, 1 laser, 2 inkjet
  qint32 NumberDown = 0;
  qint32 NumberAcross = 0;
  float LabelHeight = 0, LabelWidth = 0, TopMargin = 0, SideMargins = 0, HorizPitch = 0,
        CarrierWidth = 0, VertPitch = 0;

 private:
  std::unique_ptr<TTable> table_;
};

// "Label Start Position".
class TfmLabelPosition : public TForm {
  Q_OBJECT
 public:
  explicit TfmLabelPosition(QWidget* owner = nullptr);
  QLineEdit* RowEdit = nullptr;
  QLineEdit* ColumnEdit = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
};

// Where printing starts on the first sheet; Cancel gives (-1, -1).
struct TLabelStart {
  int Column = 1;
  int Row = 1;
};
TLabelStart AskLabelStart(const TLabelStyle& style, QWidget* owner);

// The report font of labels ([Labels] FontName and FontSize).
struct TLabelFont {
  QString Name;
  int Size = 10;
};
// Lays out a label sheet: the style of [Labels] CurrentStyle, the start
// position asked of the user, sizes, spacing and pitch. pageHeight is the
// paper's height in inches (pin-fed styles with no rows down fill it).
TLabelFont LayOutLabelSheet(TLabelShell& shell, const TIniFile& ini, double pageHeight, QWidget* owner);
