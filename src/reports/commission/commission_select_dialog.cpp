#include "reports/commission/commission_select_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/format/format.h"
#include "reports/commission/commission_calc.h"
#include "reports/report_controls.h"

namespace {
const QString kMark = QStringLiteral("*");
constexpr int kHeadingRows = 2;
const int kPercent[7] = {2, 30, 15, 12, 15, 13, 12};
}  // namespace

TfmCommRptSelect::TfmCommRptSelect(TDataSet& rows, const QString& label, QWidget* owner)
    : TForm(owner), rows_(rows) {
  setObjectName(QStringLiteral("fmCommRptSelect"));
  SetCaption(QStringLiteral("Select Commissions"));
  AgentSelected = Named(new QLabel(label, this), QStringLiteral("AgentSelected"), label);
  SelectList = Named(new QTableWidget(this), QStringLiteral("SelectList"), QStringLiteral("Select Commissions"));
  SelectList->setToolTip(QStringLiteral("Double Click To Toggle On/Off"));
  SelectList->horizontalHeader()->hide();
  SelectList->verticalHeader()->hide();
  SelectList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SelectList->setSelectionBehavior(QAbstractItemView::SelectRows);
  SelectList->setSelectionMode(QAbstractItemView::SingleSelection);
  ToggleBtn = Named(new QPushButton(QStringLiteral("&Toggle"), this), QStringLiteral("ToggleBtn"), QStringLiteral("Toggle"));
  ToggleBtn->setToolTip(QStringLiteral("Toggles selection on/off"));
  ToggleBtn->setDefault(true);
  SelectAllBtn = Named(new QPushButton(QStringLiteral("Select &All"), this), QStringLiteral("SelectAllBtn"),
                       QStringLiteral("Select All"));
  DeselectAllBtn = Named(new QPushButton(QStringLiteral("&Deselect All"), this), QStringLiteral("DeselectAllBtn"),
                         QStringLiteral("Deselect All"));
  CloseBtn = Named(MakeModalButton(this, QStringLiteral("Close"), mrOk, false, true), QStringLiteral("CloseBtn"),
                   QStringLiteral("Close"));
  connect(ToggleBtn, &QPushButton::clicked, this, &TfmCommRptSelect::ToggleBtnClick);
  connect(SelectAllBtn, &QPushButton::clicked, this, [this] { SelectAll(true); });
  connect(DeselectAllBtn, &QPushButton::clicked, this, [this] { SelectAll(false); });
  connect(SelectList, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    SelectList->setCurrentCell(row, 0);
    ToggleBtnClick();
  });

  auto* col = new QVBoxLayout(this);
  col->addWidget(AgentSelected);
  col->addWidget(SelectList, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ToggleBtn);
  buttons->addWidget(SelectAllBtn);
  buttons->addWidget(DeselectAllBtn);
  buttons->addStretch(1);
  buttons->addWidget(CloseBtn);
  col->addLayout(buttons);
  resize(720, 420);
}

void TfmCommRptSelect::LoadRows() {
  SelectList->setUpdatesEnabled(false);
  SelectList->setColumnCount(int(Columns.size()) + 1);
  SelectList->setRowCount(kHeadingRows + rows_.RecordCount());
  for (int c = 0; c < int(Columns.size()); ++c) {
    SelectList->setItem(0, c + 1, new QTableWidgetItem(Columns[size_t(c)].Heading0));
    SelectList->setItem(1, c + 1, new QTableWidgetItem(Columns[size_t(c)].Heading1));
  }
  SelectList->setItem(0, 0, new QTableWidgetItem());
  SelectList->setItem(1, 0, new QTableWidgetItem());
  int r = kHeadingRows;
  rows_.DisableControls();
  for (rows_.First(); !rows_.Eof() && r < SelectList->rowCount(); rows_.Next(), ++r) {
    SelectList->setItem(r, 0, new QTableWidgetItem(kMark));
    for (int c = 0; c < int(Columns.size()); ++c)
      SelectList->setItem(r, c + 1, new QTableWidgetItem(Columns[size_t(c)].Text(rows_)));
    paintRow(r);
  }
  rows_.EnableControls();
  SelectList->setRowCount(r);
  paintRow(0);
  paintRow(1);
  layoutColumns();
  if (SelectList->rowCount() > kHeadingRows) SelectList->setCurrentCell(kHeadingRows, 0);
  SelectList->setUpdatesEnabled(true);
}

void TfmCommRptSelect::paintRow(int gridRow) {
  const bool heading = gridRow < kHeadingRows;
  const bool marked = !heading && Marked(gridRow - kHeadingRows);
  const QColor text = heading ? Qt::black : (marked ? Qt::blue : Qt::gray);
  for (int c = 0; c < SelectList->columnCount(); ++c) {
    QTableWidgetItem* it = SelectList->item(gridRow, c);
    if (!it) continue;
    if (c == 0) {
      it->setTextAlignment(Qt::AlignCenter);
      it->setForeground(heading ? QBrush(Qt::black) : QBrush(Qt::red));
    } else {
      const bool right = Columns[size_t(c - 1)].Right;
      it->setTextAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
      it->setForeground(text);
    }
  }
}

void TfmCommRptSelect::layoutColumns() {
  const int w = SelectList->viewport()->width();
  for (int c = 0; c < SelectList->columnCount() && c < 7; ++c) SelectList->setColumnWidth(c, w * kPercent[c] / 100);
}

void TfmCommRptSelect::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  layoutColumns();
}

bool TfmCommRptSelect::Marked(int dataRow) const {
  const QTableWidgetItem* it = SelectList->item(dataRow + kHeadingRows, 0);
  return it && it->text() == kMark;
}

void TfmCommRptSelect::SetMarked(int dataRow, bool on) {
  QTableWidgetItem* it = SelectList->item(dataRow + kHeadingRows, 0);
  if (!it) return;
  it->setText(on ? kMark : QStringLiteral(" "));
  paintRow(dataRow + kHeadingRows);
}

int TfmCommRptSelect::MarkedCount() const {
  int n = 0;
  for (int i = kHeadingRows; i < SelectList->rowCount(); ++i)
    if (Marked(i - kHeadingRows)) ++n;
  return n;
}

void TfmCommRptSelect::ToggleBtnClick() {
  const int r = SelectList->currentRow();
  if (r < kHeadingRows) return;
  SetMarked(r - kHeadingRows, !Marked(r - kHeadingRows));
}

void TfmCommRptSelect::SelectAll(bool on) {
  for (int i = kHeadingRows; i < SelectList->rowCount(); ++i) SetMarked(i - kHeadingRows, on);
}

void TfmCommRptSelect::FormClose(TCloseAction& action) {
  (void)action;
  if (applied_) return;
  applied_ = true;
  // Grid row i + 2 is the i-th table row: walk both together and delete the
  // unmarked ones in one batch.
  try {
    rows_.DisableControls();
    rows_.StartBatch();
    int i = 0;
    rows_.First();
    while (!rows_.Eof()) {
      if (Marked(i)) rows_.Next();
      else rows_.Delete();
      ++i;
    }
    rows_.CommitBatch();
    rows_.EnableControls();
  } catch (const EDatabaseError& e) {
    if (rows_.InBatch()) rows_.RollbackBatch();
    rows_.EnableControls();
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

// ---- the two reports' column sets ----------------------------------------

namespace {

QString fieldText(const TDataSet& d, const QString& name) {
  TField* f = d.FindField(name);
  return f ? f->AsString() : QString();
}

QString moneyText(const TDataSet& d, const QString& name) {
  TField* f = d.FindField(name);
  return f && !f->IsNull() ? FormatFloat(QLatin1String(commission::kLongMoneyMask), f->AsFloat()) : QString();
}

QString dateText(const TDataSet& d, const QString& name) {
  TField* f = d.FindField(name);
  return f && !f->IsNull() ? DateToStr(f->AsDate()) : QString();
}

}  // namespace

TfmCommRptSelect* CreatePolicyCommissionSelect(TDataSet& rows, const QString& label,
                                               std::function<QString(const TDataSet&)> name, QWidget* owner) {
  auto* f = CreateForm<TfmCommRptSelect>(rows, label, owner);
  f->Columns = {
      {QString(), QStringLiteral("Name"), std::move(name), false},
      {QStringLiteral("Policy"), QStringLiteral("Number"), [](const TDataSet& d) { return fieldText(d, QStringLiteral("Number")); }, false},
      {QStringLiteral("Modal"), QStringLiteral("Premium"), [](const TDataSet& d) { return moneyText(d, QStringLiteral("ModalPremium")); }, true},
      {QStringLiteral("Annual"), QStringLiteral("Premium"), [](const TDataSet& d) { return moneyText(d, QStringLiteral("AnnualPremium")); }, true},
      {QString(), QStringLiteral("Mode"), [](const TDataSet& d) { return fieldText(d, QStringLiteral("Mode")); }, false},
      {QStringLiteral("Company"), QStringLiteral("Paid"), [](const TDataSet& d) { return dateText(d, QStringLiteral("PaidDate")); }, true},
  };
  f->LoadRows();
  return f;
}

TfmCommRptSelect* CreateAnnuityCommissionSelect(TDataSet& rows, const QString& label, QWidget* owner) {
  auto* f = CreateForm<TfmCommRptSelect>(rows, label, owner);
  f->setObjectName(QStringLiteral("fmACommRptSelect"));
  f->Columns = {
      {QString(), QStringLiteral("Name"), [](const TDataSet& d) { return fieldText(d, QStringLiteral("searchname")); }, false},
      {QStringLiteral("Policy"), QStringLiteral("Number"), [](const TDataSet& d) { return fieldText(d, QStringLiteral("Number")); }, false},
      {QStringLiteral("Deposit"), QStringLiteral("Date"), [](const TDataSet& d) { return dateText(d, QStringLiteral("DepositDate")); }, true},
      {QStringLiteral("Deposit"), QStringLiteral("Amount"), [](const TDataSet& d) { return moneyText(d, QStringLiteral("Amount")); }, true},
      {QString(), QStringLiteral("Mode"), [](const TDataSet& d) { return fieldText(d, QStringLiteral("Mode")); }, false},
      {QStringLiteral("Company"), QStringLiteral("Paid"), [](const TDataSet& d) { return dateText(d, QStringLiteral("PaidDate")); }, true},
  };
  f->LoadRows();
  return f;
}
