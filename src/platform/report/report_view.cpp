/*
 * Shows a report described by the REPORT and REPORT1 tables as a read-only grid. The constructor
 * builds the window and opens both tables. LoadLayout finds the report row, applies its fonts, and
 * builds one column per REPORT1 record, each with two heading rows. Callers then size the grid and
 * fill the data rows. A delegate paints every cell by its column's code in JustifyList, which it
 * reads through a pointer at each paint. Both tables are closed when the dialog finishes and again
 * when it is destroyed.
 */
#include "platform/report/report_view.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/db/db_error.h"
#include "platform/format/format.h"
#include "platform/ui/dialogs.h"

namespace {

// Draws every cell, heading rows included, by its column's alignment code:
// "L" 4 pixels from the left, "R" 4 pixels from the right, "C" centred, all
// at the cell's top; another code draws no text.
class JustifyDelegate : public QStyledItemDelegate {
 public:
  // The list is read at every paint, so codes set after the delegate is installed take effect on
  // the next repaint.
  JustifyDelegate(const QStringList* list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    p->save();
    const QVariant bg = index.data(Qt::BackgroundRole);
    // The style's own item painting is not called, so only this fill and the text are drawn: the
    // grey heading brush or the palette's base colour.
    p->fillRect(r, bg.isValid() ? bg.value<QBrush>() : option.palette.base());
    // A column past the end of the list gets an empty code and draws no text.
    const QString code = index.column() < list_->size() ? list_->at(index.column()) : QString();
    const QString text = index.data(Qt::DisplayRole).toString();
    p->setFont(option.font);
    p->setPen(option.palette.color(QPalette::Text));
    // "C" centres in the full cell, without the 4-pixel insets that "L" and "R" use.
    const QRect inner = r.adjusted(4, 0, -4, 0);
    if (code == QLatin1String("L")) p->drawText(inner, Qt::AlignLeft | Qt::AlignTop, text);
    else if (code == QLatin1String("R")) p->drawText(inner, Qt::AlignRight | Qt::AlignTop, text);
    else if (code == QLatin1String("C")) p->drawText(r, Qt::AlignHCenter | Qt::AlignTop, text);
    p->restore();
  }

 private:
  const QStringList* list_;
};

}  // namespace

TfmRptView::TfmRptView(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmRptView"));
  designCaption_ = QStringLiteral("Report View");
  setWindowTitle(designCaption_);
  setWindowFlags(Qt::Window);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  HeaderPanel = new QFrame(this);
  HeaderPanel->setAutoFillBackground(true);
  QPalette pal = HeaderPanel->palette();
  pal.setColor(QPalette::Window, QColor(0, 0, 128));
  pal.setColor(QPalette::WindowText, Qt::white);
  HeaderPanel->setPalette(pal);
  auto* head = new QVBoxLayout(HeaderPanel);
  ReportTitle = new QLabel(HeaderPanel);
  ReportTitle->setObjectName(QStringLiteral("ReportTitle"));
  ReportTitle->setAlignment(Qt::AlignCenter);
  ReportDate = new QLabel(HeaderPanel);
  ReportDate->setObjectName(QStringLiteral("ReportDate"));
  ReportDate->setAlignment(Qt::AlignCenter);
  head->addWidget(ReportTitle);
  head->addWidget(ReportDate);
  col->addWidget(HeaderPanel);
  Grid = new QTableWidget(this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->horizontalHeader()->hide();
  Grid->verticalHeader()->hide();
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setItemDelegate(new JustifyDelegate(&JustifyList, Grid));
  col->addWidget(Grid, 1);
  auto* bottom = new QHBoxLayout;
  CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  bottom->addStretch(1);
  bottom->addWidget(CloseBtn);
  bottom->addStretch(1);
  col->addLayout(bottom);
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
  setWindowState(windowState() | Qt::WindowMaximized);

  // If declaring or opening a table throws, the error is shown and tablesOpen_ stays false, so
  // LoadLayout later reports the failure.
  try {
    DeclareTables({
        {DBreport, "dbSYS", "REPORT", {.readOnly = true}},
        {DBreport1, "dbSYS", "REPORT1", {.readOnly = true}},
    });
    DBreport.Open();
    DBreport1.Open();
    tablesOpen_ = true;
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

TfmRptView::~TfmRptView() {
  DBreport1.Close();
  DBreport.Close();
}

// The tables are closed as soon as the dialog finishes, not only when the object is destroyed.
void TfmRptView::done(int r) {
  DBreport1.Close();
  DBreport.Close();
  QDialog::done(r);
}

void TfmRptView::ApplyHeading() {
  // The fonts come from the found REPORT row. A size of 0 or less keeps the font's default size.
  QFont title(DBreport.FieldByName(QStringLiteral("TitleFontName"))->AsString());
  const int ts = DBreport.FieldByName(QStringLiteral("TitleFontSize"))->AsInteger();
  if (ts > 0) title.setPointSize(ts);
  ReportTitle->setFont(title);
  ReportDate->setFont(title);
  ReportDate->setText(FormatDateTime(QStringLiteral("mmmm d, yyyy"), QDate::currentDate()));
  QFont body(DBreport.FieldByName(QStringLiteral("BodyFontName"))->AsString());
  const int bs = DBreport.FieldByName(QStringLiteral("BodyFontSize"))->AsInteger();
  if (bs > 0) body.setPointSize(bs);
  Grid->setFont(body);
  // The body font's average character width turns the character-based column widths into pixels.
  CharWidth = QFontMetrics(body).averageCharWidth();
  // The panel is sized to hold both labels plus 20 pixels.
  HeaderPanel->setFixedHeight(ReportTitle->sizeHint().height() + 20 + ReportDate->sizeHint().height());
}

bool TfmRptView::LoadLayout(const QString& reportId) {
  // On either failure the window is closed before returning false.
  if (!tablesOpen_ || !DBreport.Active() || !DBreport1.Active()) {
    MessageDlg(QStringLiteral("Unable to open report files"), mtError, mbOK);
    close();
    return false;
  }
  if (!DBreport.FindKey({reportId})) {
    MessageDlg(QStringLiteral("Invalid report id"), mtError, mbOK);
    close();
    return false;
  }
  // Only the first four characters are kept for the caption, e.g. "SALES01" gives "SALE".
  reportId_ = reportId.left(4);
  ApplyHeading();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The range limits REPORT1 to this report's records. A first pass counts them so the column
  // count is set before any cell is filled.
  DBreport1.SetRange({reportId}, {reportId});
  JustifyList.clear();
  int columns = 0;
  for (DBreport1.First(); !DBreport1.Eof(); DBreport1.Next()) ++columns;
  Grid->setColumnCount(columns);
  // Three rows: the two heading rows and one more. Callers call SetRowCount for their data.
  Grid->setRowCount(3);
  const QBrush fixed(QColor(212, 208, 200));
  for (int r = 0; r < 2; ++r) Grid->setRowHeight(r, 18);
  int i = 0;
  for (DBreport1.First(); !DBreport1.Eof(); DBreport1.Next(), ++i) {
    for (int r = 0; r < 2; ++r) {
      auto* item = new QTableWidgetItem(
          DBreport1.FieldByName(r == 0 ? QStringLiteral("ColumnTitle1") : QStringLiteral("ColumnTitle2"))->AsString());
      item->setBackground(fixed);
      Grid->setItem(r, i, item);
    }
    // Example: a ColumnWidth of 10 with a 7-pixel character width gives (10+1)*7 = 77 pixels.
    Grid->setColumnWidth(i, (DBreport1.FieldByName(QStringLiteral("ColumnWidth"))->AsInteger() + 1) * CharWidth);
    JustifyList << DBreport1.FieldByName(QStringLiteral("JustifyData"))->AsString();
    QCoreApplication::processEvents();
  }
  setWindowTitle(designCaption_ + QStringLiteral(" - ") + reportId_);
  // The wait cursor is set only after both failure returns, so every set is matched by this
  // restore.
  QApplication::restoreOverrideCursor();
  return true;
}

void TfmRptView::SetRowCount(int rows) { Grid->setRowCount(rows); }

void TfmRptView::AddRow(const QStringList& values, int row) {
  for (int i = 0; i < values.size(); ++i) {
    // Checked before each value: with 5 values and 4 columns, columns 0 to 3 are written and then
    // the error ends the row.
    if (row < 0 || row >= Grid->rowCount() || i >= Grid->columnCount()) {
      MessageDlg(QStringLiteral("Grid index out of range"), mtError, mbOK);
      return;
    }
    Grid->setItem(row, i, new QTableWidgetItem(values[i]));
    QCoreApplication::processEvents();
  }
}
