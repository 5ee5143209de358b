/*
 * Reads one label style row, asks where on the first sheet printing starts, and copies both into a
 * label shell. LayOutLabelSheet is the entry point: it builds a TLabelStyle from the [Labels]
 * CurrentStyle key and passes it to AskLabelStart. AskLabelStart shows TfmLabelPosition with the
 * edits the style cannot use disabled. LayOutLabelSheet then fills the shell's start, size, count,
 * spacing and pitch from the row.
 */
#include "correspondence/labels/label_style.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "platform/ui/button_row.h"
#include "platform/ui/control_names.h"
#include "platform/db/table.h"
#include "platform/report/report_shells.h"
#include "platform/win/ini_file.h"

TLabelStyle::TLabelStyle(QObject*, const QString& partNumber) : table_(std::make_unique<TTable>()) {
  DeclareTables({{*table_, "dbSYS", "LABELS", {.readOnly = true}}});
  table_->Open();
  if (!table_->FindKey({partNumber})) table_->First();
  if (table_->IsEmpty()) return;
  auto f = [this](const char* n) { return float(table_->FieldByName(QLatin1String(n))->AsFloat()); };
  LabelType = qint16(table_->FieldByName("LabelType")->AsInteger());
  NumberDown = table_->FieldByName("NumberDown")->AsInteger();
  NumberAcross = table_->FieldByName("NumberAcross")->AsInteger();
  LabelHeight = f("LabelHeight");
  LabelWidth = f("LabelWidth");
  TopMargin = f("TopMargin");
  SideMargins = f("SideMargins");
  HorizPitch = f("HorizPitch");
  CarrierWidth = f("CarrierWidth");
  VertPitch = f("VertPitch");
}

TLabelStyle::~TLabelStyle() { table_->Close(); }

TfmLabelPosition::TfmLabelPosition(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmLabelPosition"));
  SetCaption(QStringLiteral("Label Start Position"));
  setToolTip(QStringLiteral("Change to move the starting row or column label"));
  RowEdit = Named(new QLineEdit(QStringLiteral("1"), this), "RowEdit", "Starting Row");
  // The validators accept 0, which AskLabelStart later raises to 1.
  RowEdit->setValidator(new QIntValidator(0, 99, RowEdit));
  ColumnEdit = Named(new QLineEdit(QStringLiteral("1"), this), "ColumnEdit", "Starting Column");
  ColumnEdit->setValidator(new QIntValidator(0, 9, ColumnEdit));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Starting Row"), RowEdit);
  form->addRow(QStringLiteral("Starting Column"), ColumnEdit);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  AddOkCancelButtons(this, v, OKBtn, CancelBtn);
  OKBtn->setToolTip(QStringLiteral("Accept Row & Column Settings"));
}

TLabelStart AskLabelStart(const TLabelStyle& style, QWidget* owner) {
  auto* dlg = CreateForm<TfmLabelPosition>(owner);
  // A style with at most one label across has only column 1 to offer; a pin-fed style (type 0)
  // gets its row edit fixed at 1 the same way.
  if (style.NumberAcross <= 1) {
    dlg->ColumnEdit->setEnabled(false);
    dlg->ColumnEdit->setText(QStringLiteral("1"));
  }
  if (style.LabelType == 0) {
    dlg->RowEdit->setEnabled(false);
    dlg->RowEdit->setText(QStringLiteral("1"));
  }
  TLabelStart start{-1, -1};
  if (dlg->ShowModal() == mrOk) {
    // With both edits disabled the answer is the first label, and the edits are not read.
    if (style.LabelType == 0 && style.NumberAcross <= 1) {
      start = {1, 1};
    } else {
      // An empty or zero edit starts at the first row or column.
      start.Row = std::max(1, dlg->RowEdit->text().toInt());
      start.Column = std::max(1, dlg->ColumnEdit->text().toInt());
    }
  }
  // The form is freed on both OK and Cancel, after its edits have been read.
  dlg->Free();
  return start;
}

TLabelFont LayOutLabelSheet(TLabelShell& shell, const TIniFile& ini, double pageHeight, QWidget* owner) {
  TLabelStyle style(owner, ini.ReadString("Labels", "CurrentStyle", "5160"));
  const TLabelStart start = AskLabelStart(style, owner);
  TLabelFont font{ini.ReadString("Labels", "FontName", "Arial"), ini.ReadInteger("Labels", "FontSize", 10)};
  // A cancelled question is copied through unchanged, leaving -1 in StartRow and StartColumn.
  shell.StartRow = start.Row;
  shell.StartColumn = start.Column;
  shell.LabelHeight = style.LabelHeight;
  shell.LabelWidth = style.LabelWidth;
  shell.LabelsAcross = style.NumberAcross;
  shell.LabelsDown = style.NumberDown;
  // A pin-fed style with no rows down gets as many rows as whole labels fit the page. An 11 inch
  // page with 0.5 inch labels gives floor(22 + 1e-9) = 22. The small addend keeps a quotient that
  // lands a hair under a whole number from losing a row.
  if (style.LabelType == 0 && style.NumberDown == 0 && style.LabelHeight > 0)
    shell.LabelsDown = int(std::floor(pageHeight / double(style.LabelHeight) + 1e-9));
  shell.TopSpacing = style.TopMargin;
  shell.LeftSpacing = style.SideMargins;
  shell.VertPitch = style.VertPitch;
  // A pin-fed style with zero horizontal pitch steps across by the label width, so its labels sit
  // edge to edge.
  shell.HorizPitch = style.LabelType == 0 && style.HorizPitch == 0 ? style.LabelWidth : style.HorizPitch;
  return font;
}
