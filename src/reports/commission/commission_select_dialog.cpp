/*
 * Shows the rows of a scratch table in a grid with two heading lines, where each row carries a
 * mark the user can toggle one at a time or all at once. On close, every unmarked row is deleted
 * from the table in one batch. TfmCommRptSelect owns a TCommSelectModel that shares its Columns
 * vector by reference, so the column set must be assigned before LoadRows sizes the marks from the
 * record count. The model reads row texts from the dataset on demand, which moves the dataset's
 * cursor; the deletion in FormClose therefore starts again from the first row. Two factory
 * functions fill in the policy and annuity column sets and load the rows.
 */
#include "reports/commission/commission_select_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QAbstractTableModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <list>

#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/format/format.h"
#include "reports/commission/commission_calc.h"
#include "reports/report_controls.h"

namespace {
// Shown in column 0 of a marked data row; unmarked rows show a single blank.
const QString kMark = QStringLiteral("*");
// Grid rows 0 and 1 are the headings, so grid row r is data row r - 2 throughout.
constexpr int kHeadingRows = 2;
// Column widths as percent of the view width: the mark column, then the six data columns, adding
// up to 99.
const int kPercent[7] = {2, 30, 15, 12, 15, 13, 12};
}  // namespace

// The rows of the selection: two heading rows, then one row per scratch row
// with its mark. Marked rows are blue, unmarked grey, headings black; the
// mark itself is red and centred. The texts are read from the scratch table
// when a row is shown, a block of rows at a time, and only the last few
// blocks are kept: a selection of any length holds its marks and a few
// screenfuls.
class TCommSelectModel : public QAbstractTableModel {
 public:
  TCommSelectModel(TDataSet& rows, std::vector<TfmCommRptSelect::Column>& columns, QObject* parent)
      : QAbstractTableModel(parent), rows_(rows), columns_(columns) {}
  // The marks vector, sized by reset, decides the number of data rows.
  int rowCount(const QModelIndex& = QModelIndex()) const override { return kHeadingRows + int(marks.size()); }
  int columnCount(const QModelIndex& = QModelIndex()) const override { return int(columns_.size()) + 1; }
  QString text(int row, int col) const {
    // Out-of-range cells read as empty text.
    if (col < 0 || col > int(columns_.size()) || row < 0 || row >= rowCount()) return QString();
    if (col == 0) return row < kHeadingRows ? QString() : (marks[size_t(row - kHeadingRows)] ? kMark : QStringLiteral(" "));
    const TfmCommRptSelect::Column& c = columns_[size_t(col - 1)];
    if (row == 0) return c.Heading0;
    if (row == 1) return c.Heading1;
    const size_t dataRow = size_t(row - kHeadingRows);
    const Block& b = block(dataRow / kBlockRows);
    // A block's texts are stored row by row; with six columns, data row 130 at grid column 3 is in
    // block 2 (130 / 64) at (130 % 64) * 6 + 2 = 14.
    const size_t at = (dataRow % kBlockRows) * columns_.size() + size_t(col - 1);
    // A block cut short by the end of the table or a read error leaves its missing cells empty.
    return at < b.texts.size() ? b.texts[at] : QString();
  }
  QVariant data(const QModelIndex& i, int role) const override {
    const int row = i.row(), col = i.column();
    const bool heading = row < kHeadingRows;
    switch (role) {
      case Qt::DisplayRole:
        return text(row, col);
      case Qt::TextAlignmentRole:
        if (col == 0) return int(Qt::AlignCenter);
        return int((columns_[size_t(col - 1)].Right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
      case Qt::ForegroundRole:
        if (heading) return QBrush(Qt::black);
        if (col == 0) return QBrush(Qt::red);
        return QBrush(marks[size_t(row - kHeadingRows)] ? Qt::blue : Qt::gray);
      default:
        return QVariant();
    }
  }
  void setMark(int dataRow, bool on) {
    if (dataRow < 0 || dataRow >= int(marks.size())) return;
    marks[size_t(dataRow)] = on;
    // Only that row is repainted; data row 5, for example, repaints grid row 7 across every
    // column.
    emit dataChanged(index(dataRow + kHeadingRows, 0), index(dataRow + kHeadingRows, columnCount() - 1));
  }
  void reset(size_t rows) {
    beginResetModel();
    blocks_.clear();
    // Every row starts marked, and cached blocks are dropped because they may hold texts of
    // earlier rows.
    marks.assign(rows, true);
    endResetModel();
  }
  std::vector<bool> marks;

 private:
  // At most 16 blocks of 64 rows, 1024 rows of text, are held at once.
  static constexpr size_t kBlockRows = 64;
  static constexpr size_t kBlocksKept = 16;
  struct Block {
    size_t number = 0;
    std::vector<QString> texts;  // row by row, a text per column
  };
  // The block of rows, read when it is not among the last ones read.
  const Block& block(size_t number) const {
    // A hit moves to the front, so the block evicted at the back is the least recently shown one.
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
      if (it->number == number) {
        if (it != blocks_.begin()) blocks_.splice(blocks_.begin(), blocks_, it);
        return blocks_.front();
      }
    if (blocks_.size() >= kBlocksKept) blocks_.pop_back();
    // The block is added before reading, so a block whose read fails stays cached with the texts
    // read so far.
    Block& b = blocks_.emplace_front();
    b.number = number;
    try {
      rows_.DisableControls();
      // Record numbers start at 1: block 2 begins at record 2 * 64 + 1 = 129.
      rows_.setRecNo(int(number * kBlockRows) + 1);
      // Stops at 64 rows or the end of the table, so the last block can be short.
      for (size_t r = 0; r < kBlockRows && !rows_.Eof(); ++r, rows_.Next())
        for (const TfmCommRptSelect::Column& c : columns_) b.texts.push_back(c.Text(rows_));
      rows_.EnableControls();
    } catch (const EDatabaseError&) {
      rows_.EnableControls();  // the rows show empty; the close reports the error
    }
    return b;
  }
  TDataSet& rows_;
  std::vector<TfmCommRptSelect::Column>& columns_;
  mutable std::list<Block> blocks_;
};

TfmCommRptSelect::TfmCommRptSelect(TDataSet& rows, const QString& label, QWidget* owner)
    : TForm(owner), rows_(rows) {
  setObjectName(QStringLiteral("fmCommRptSelect"));
  SetCaption(QStringLiteral("Select Commissions"));
  AgentSelected = Named(new QLabel(label, this), QStringLiteral("AgentSelected"), label);
  SelectList = Named(new QTableView(this), QStringLiteral("SelectList"), QStringLiteral("Select Commissions"));
  // The model keeps references to rows_ and Columns, so it sees the column set assigned after
  // construction.
  model_ = new TCommSelectModel(rows_, Columns, this);
  SelectList->setModel(model_);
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
  // A double-click makes the clicked row current and toggles it; heading rows are left alone.
  connect(SelectList, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
    SetCurrentRow(i.row());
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
  // A negative record count is taken as no rows.
  model_->reset(size_t(std::max(0, rows_.RecordCount())));
  layoutColumns();
  // Focuses the first data row when there is one, so Toggle works at once.
  if (model_->rowCount() > kHeadingRows) SetCurrentRow(kHeadingRows);
}

void TfmCommRptSelect::layoutColumns() {
  const int w = SelectList->viewport()->width();
  // Widths follow the viewport and are recomputed on every resize; a 700-pixel view gives the Name
  // column 700 * 30 / 100 = 210 pixels.
  for (int c = 0; c < model_->columnCount() && c < 7; ++c) SelectList->setColumnWidth(c, w * kPercent[c] / 100);
}

void TfmCommRptSelect::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  layoutColumns();
}

int TfmCommRptSelect::RowCount() const { return model_->rowCount(); }

void TfmCommRptSelect::SetCurrentRow(int gridRow) { SelectList->setCurrentIndex(model_->index(gridRow, 0)); }

QString TfmCommRptSelect::CellText(int gridRow, int column) const { return model_->text(gridRow, column); }

bool TfmCommRptSelect::Marked(int dataRow) const {
  return dataRow >= 0 && dataRow < int(model_->marks.size()) && model_->marks[size_t(dataRow)];
}

void TfmCommRptSelect::SetMarked(int dataRow, bool on) { model_->setMark(dataRow, on); }

int TfmCommRptSelect::MarkedCount() const {
  return int(std::count(model_->marks.begin(), model_->marks.end(), true));
}

void TfmCommRptSelect::ToggleBtnClick() {
  const int r = SelectList->currentIndex().row();
  // Heading rows, and no current row (-1), leave the marks untouched.
  if (r < kHeadingRows) return;
  SetMarked(r - kHeadingRows, !Marked(r - kHeadingRows));
}

void TfmCommRptSelect::SelectAll(bool on) {
  // Sets the marks directly and signals one change over all data rows instead of one per row.
  for (int i = 0; i < int(model_->marks.size()); ++i) model_->marks[size_t(i)] = on;
  if (!model_->marks.empty())
    emit model_->dataChanged(model_->index(kHeadingRows, 0), model_->index(model_->rowCount() - 1, model_->columnCount() - 1));
}

void TfmCommRptSelect::FormClose(TCloseAction& action) {
  (void)action;
  // applied_ makes the deletion run only once, even if the close is handled again.
  if (applied_) return;
  applied_ = true;
  // Grid row i + 2 is the i-th table row: walk both together, up to the last
  // unmarked row, and delete the unmarked ones in one batch.
  const auto& marks = model_->marks;
  // find on the reversed marks gives the last false, and base() points one past it. Marks T,F,T,T
  // give 2 - 1 = 1; with no false mark the result is -1 and the table is left alone.
  const int lastUnmarked = int(std::find(marks.rbegin(), marks.rend(), false).base() - marks.begin()) - 1;
  if (lastUnmarked < 0) return;
  try {
    rows_.DisableControls();
    rows_.StartBatch();
    // i advances on both branches, so the loop relies on each Delete leaving the cursor on the row
    // that followed the deleted one.
    int i = 0;
    rows_.First();
    while (!rows_.Eof() && i <= lastUnmarked) {
      if (Marked(i)) rows_.Next();
      else rows_.Delete();
      ++i;
    }
    // Rows after lastUnmarked are all marked and are never visited.
    rows_.CommitBatch();
    rows_.EnableControls();
  } catch (const EDatabaseError& e) {
    // A failure rolls back the open batch before the message appears.
    if (rows_.InBatch()) rows_.RollbackBatch();
    rows_.EnableControls();
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

// ---- the two reports' column sets ----------------------------------------

namespace {

// An absent field reads as empty text, so a column set can name fields a table lacks.
QString fieldText(const TDataSet& d, const QString& name) {
  TField* f = d.FindField(name);
  return f ? f->AsString() : QString();
}

QString moneyText(const TDataSet& d, const QString& name) {
  TField* f = d.FindField(name);
  // Null amounts show blank rather than being formatted.
  return f && !f->IsNull() ? FormatFloat(QLatin1String(commission::kLongMoneyMask), f->AsFloat()) : QString();
}

QString dateText(const TDataSet& d, const QString& name) {
  TField* f = d.FindField(name);
  return f && !f->IsNull() ? DateToStr(f->AsDate()) : QString();
}

}  // namespace

// The Name column's text comes from the caller's function; the other columns read fields of the
// policy scratch table.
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
  // LoadRows follows the Columns assignment, since the column count and the block texts depend on
  // it.
  f->LoadRows();
  return f;
}

TfmCommRptSelect* CreateAnnuityCommissionSelect(TDataSet& rows, const QString& label, QWidget* owner) {
  auto* f = CreateForm<TfmCommRptSelect>(rows, label, owner);
  f->setObjectName(QStringLiteral("fmACommRptSelect"));
  // Same layout as the policy set, but the name comes from searchname and the deposit date and
  // amount take the place of the premiums.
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
