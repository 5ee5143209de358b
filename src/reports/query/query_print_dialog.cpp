/*
 * Prints a query result as a column report. The user picks, orders, titles and sizes the columns,
 * and sets fonts for the title, header and body, the orientation, the left margin, a lines-left
 * threshold and the title text. The constructor loads these from the shared globals, and
 * StoreSettings writes them back on close and before each print. sizes_ and titles_ are parallel
 * to the rows of lstColumns, so every reorder must swap all three together. Printing runs title,
 * header, body and footer inside the writer's print callback, and the body breaks pages by itself.
 */
#include "reports/query/query_print_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <algorithm>
#include <cmath>

#include "platform/db/dataset.h"
#include "platform/format/format.h"
#include "platform/report/report_writer.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "reports/query/query_tool_window.h"

namespace {

// Column width in inches: text that does not parse counts as 1.0, so "abc" gives 1.0 and " 2.5"
// gives 2.5.
double SizeOf(const QString& text) {
  double v = 1.0;
  return TryStrToFloat(text.trimmed(), v) ? v : 1.0;
}

// The left margin stays on the page: 0.25 to 5 inches.
double Margin(double inches) { return std::clamp(inches, 0.25, 5.0); }

// The left margin's box: any text may be typed (a text that is no number is
// refused when printing), and Up and Down step the number by 0.01.
class TMarginLine : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  // With a number in the box, Up or Down replaces the text and the key goes no further; e.g.
  // "1.234" with Up gives round(123.4 + 1) / 100 = 1.24. The result is then clamped by Margin.
  // Other keys, and any key on non-numeric text, edit normally.
  void keyPressEvent(QKeyEvent* e) override {
    const int step = e->key() == Qt::Key_Up ? 1 : e->key() == Qt::Key_Down ? -1 : 0;
    double v = 0;
    if (step == 0 || !TryStrToFloat(text().trimmed(), v)) {
      QLineEdit::keyPressEvent(e);
      return;
    }
    // Whole hundredths, so that repeated steps do not gather rounding.
    setText(FloatToStr(Margin(std::round(v * 100 + step) / 100)));
  }
};

// The text cut until it fits the width (inches) in the writer's font.
QString Fitted(const TReportWriter& w, QString text, double width) {
  while (!text.isEmpty() && w.TextWidth(text) > width) text.chop(1);
  // An empty result is possible when even one character is wider than the width.
  return text;
}

}  // namespace

TfrmQueryPrint::TfrmQueryPrint(QWidget* owner, TDataSet& result, TQueryToolGlobals& globals)
    : TForm(owner), result_(result), g_(globals) {
  // The busy cursor lasts only while the dialog is built.
  TBusyCursor busy;
  setObjectName(QStringLiteral("frmQueryPrint"));
  SetCaption(QStringLiteral("Print/View Report"));
  HelpContext = kQueryToolHelpContext;
  auto* lay = new QHBoxLayout(this);

  auto* options = new QGroupBox(QStringLiteral("Report Options"), this);
  auto* og = new QGridLayout(options);
  auto* colLabel = new QLabel(QStringLiteral("Available Columns"), options);
  lstColumns = Named(new QListWidget(options), "lstColumns", "Available Columns");
  colLabel->setBuddy(lstColumns);
  CheckAllBtn = Named(new QPushButton(QStringLiteral("Check &All"), options), "CheckAllBtn", "Check All");
  UncheckAllBtn = Named(new QPushButton(QStringLiteral("&Uncheck All"), options), "UncheckAllBtn", "Uncheck All");
  UpBtn = Named(new QPushButton(QStringLiteral("Up"), options), "UpBtn", "Move Column Up");
  DownBtn = Named(new QPushButton(QStringLiteral("Down"), options), "DownBtn", "Move Column Down");
  auto* titleLabel = new QLabel(QStringLiteral("&Title"), options);
  EditTitle = Named(new QLineEdit(options), "EditTitle", "Title");
  titleLabel->setBuddy(EditTitle);
  // Stays disabled until ColumnSelected sees a current row.
  EditTitle->setEnabled(false);
  lblColSize = Named(new QLabel(options), "lblColSize", "Column Size");
  ModifyBtn = Named(new QPushButton(QStringLiteral("&Modify"), options), "ModifyBtn", "Modify");
  og->addWidget(colLabel, 0, 0, 1, 2);
  og->addWidget(lstColumns, 1, 0, 1, 2);
  og->addWidget(CheckAllBtn, 2, 0);
  og->addWidget(UncheckAllBtn, 2, 1);
  og->addWidget(new QLabel(QStringLiteral("Re-Order Fields"), options), 3, 0);
  auto* moves = new QHBoxLayout;
  moves->addWidget(UpBtn);
  moves->addWidget(DownBtn);
  og->addLayout(moves, 3, 1);
  og->addWidget(titleLabel, 4, 0);
  og->addWidget(EditTitle, 4, 1);
  og->addWidget(new QLabel(QStringLiteral("Column Size"), options), 5, 0);
  og->addWidget(lblColSize, 5, 1);
  og->addWidget(ModifyBtn, 6, 1);
  lay->addWidget(options);

  auto* print = new QGroupBox(QStringLiteral("Print Options"), this);
  auto* pg = new QGridLayout(print);
  lstFonts = Named(new QListWidget(print), "lstFonts", "Fonts");
  lstFonts->addItems({QStringLiteral("Report Title"), QStringLiteral("Report Header"), QStringLiteral("Report Body")});
  FontBtn = Named(new QPushButton(QStringLiteral("&Font"), print), "FontBtn", "Font");
  spinLinesLeft = Named(new QSpinBox(print), "spinLinesLeft", "Lines Left for New Page");
  spinLinesLeft->setRange(0, 200);
  cboOrientation = Named(new QComboBox(print), "cboOrientation", "Orientation");
  cboOrientation->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
  txtLeftMargin = Named(new TMarginLine(print), "txtLeftMargin", "Left Margin at");
  txtTitle = Named(new QPlainTextEdit(print), "txtTitle", "Report Title");
  chkPrintDateTime = Named(new QCheckBox(QStringLiteral("Print Date and Time"), print), "chkPrintDateTime", "Print Date and Time");
  chkPrintDateTime->setChecked(true);
  PrintBtn = Named(new QPushButton(QStringLiteral("&Print / Preview"), print), "PrintBtn", "Print / Preview");
  CloseBtn = Named(MakeModalButton(this, QStringLiteral("Close"), mrCancel, false, true), "CloseBtn", "Close");
  // Each caption names the box beside or below it.
  auto caption = [print](const char* text, QWidget* box) {
    auto* l = new QLabel(QLatin1String(text), print);
    l->setBuddy(box);
    return l;
  };
  int row = 0;
  pg->addWidget(caption("Fonts", lstFonts), row++, 0);
  pg->addWidget(lstFonts, row, 0);
  pg->addWidget(FontBtn, row++, 1);
  pg->addWidget(caption("Lines Left for New Page", spinLinesLeft), row, 0);
  pg->addWidget(spinLinesLeft, row++, 1);
  pg->addWidget(caption("Orientation", cboOrientation), row, 0);
  pg->addWidget(cboOrientation, row++, 1);
  pg->addWidget(caption("Left Margin at", txtLeftMargin), row, 0);
  pg->addWidget(txtLeftMargin, row++, 1);
  pg->addWidget(caption("Report Title", txtTitle), row++, 0);
  pg->addWidget(txtTitle, row++, 0, 1, 2);
  pg->addWidget(chkPrintDateTime, row++, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(PrintBtn);
  buttons->addWidget(CloseBtn);
  pg->addLayout(buttons, row, 0, 1, 2);
  lay->addWidget(print);

  // The shared settings.
  cboOrientation->setCurrentIndex(g_.ReportOrientation == 1 ? 1 : 0);
  // A stored margin outside 0.25 to 5 shows already clamped.
  txtLeftMargin->setText(FloatToStr(Margin(g_.ReportLeftMargin)));
  // A number outside the range is brought to its nearer end on leaving the box.
  connect(txtLeftMargin, &QLineEdit::editingFinished, this, [this] {
    // Text that is not a number is left alone here; PrintBtnClick refuses it.
    double m = 0;
    if (TryStrToFloat(txtLeftMargin->text().trimmed(), m) && Margin(m) != m)
      txtLeftMargin->setText(FloatToStr(Margin(m)));
  });
  spinLinesLeft->setValue(g_.ReportLinesLeft);
  // One checkable item per stored field. Only "1" means checked, so a missing check entry leaves
  // it unchecked. A missing size defaults to "1.0" and a missing title to the field name, which
  // keeps sizes_ and titles_ as long as the list.
  for (int i = 0; i < g_.ColumnFields.size(); ++i) {
    auto* item = new QListWidgetItem(g_.ColumnFields[i], lstColumns);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(g_.ColumnChecks.value(i) == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
    sizes_ << g_.ColumnSizes.value(i, QStringLiteral("1.0"));
    titles_ << g_.ColumnTitles.value(i, g_.ColumnFields[i]);
  }
  txtTitle->setPlainText(g_.ReportTitleLines.join(QLatin1Char('\n')));
  // With no current row the title box stays disabled and the size label empty.
  lstColumns->setCurrentRow(-1);  // no column chosen yet

  connect(lstColumns, &QListWidget::currentRowChanged, this, [this] { ColumnSelected(); });
  connect(EditTitle, &QLineEdit::editingFinished, this, [this] { EditTitleExit(); });
  connect(CheckAllBtn, &QPushButton::clicked, this, [this] {
    for (int i = 0; i < lstColumns->count(); ++i) lstColumns->item(i)->setCheckState(Qt::Checked);
  });
  connect(UncheckAllBtn, &QPushButton::clicked, this, [this] {
    for (int i = 0; i < lstColumns->count(); ++i) lstColumns->item(i)->setCheckState(Qt::Unchecked);
  });
  connect(UpBtn, &QPushButton::clicked, this, [this] { MoveColumn(-1); });
  connect(DownBtn, &QPushButton::clicked, this, [this] { MoveColumn(1); });
  connect(ModifyBtn, &QPushButton::clicked, this, [this] { ModifyBtnClick(); });
  connect(FontBtn, &QPushButton::clicked, this, [this] { FontBtnClick(); });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });

  // Returns false on cancel; the typed text comes back through the out parameter.
  AskColumnSize = [this](const QString& current, QString& typed) {
    bool ok = false;
    typed = QInputDialog::getText(this, QStringLiteral("Column Size"), QStringLiteral("Please enter a new column size"),
                                  QLineEdit::Normal, current, &ok);
    return ok;
  };
  // The font is changed only when the dialog is accepted.
  AskFont = [this](QFont& font) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, this);
    if (ok) font = chosen;
    return ok;
  };

  RvSystem1.Title = QStringLiteral("ReportPrinter Report");
  RvSystem1.PreviewMaximized = true;
  RvSystem1.PreviewZoom = 100;
  RvSystem1.PreviewRuler = true;
  RvSystem1.StatusFormat = QStringLiteral("Generating page %p");
  RvSystem1.PrintStatusFormat = QStringLiteral("Printing page %p");
  auto* storage = new TFormStorage(this, QStringLiteral("QueryToolPrintWindow"));
  storage->SetActive(true);
}

TfrmQueryPrint::~TfrmQueryPrint() = default;

// Shows the current column's size text and title. Row -1 only disables the title box and leaves
// the old text in place.
void TfrmQueryPrint::ColumnSelected() {
  const int row = lstColumns->currentRow();
  EditTitle->setEnabled(row >= 0);
  if (row < 0) return;
  lblColSize->setText(sizes_.value(row));
  EditTitle->setText(titles_.value(row));
}

// Copies the title box into titles_ for the current row. Callers run it first so a pending edit
// lands on the right column before rows move or settings are saved.
void TfrmQueryPrint::EditTitleExit() {
  const int row = lstColumns->currentRow();
  if (row >= 0 && row < titles_.size()) titles_[row] = EditTitle->text();
}

// delta -1 moves up and +1 down; the first row cannot move up and the last cannot move down.
void TfrmQueryPrint::MoveColumn(int delta) {
  const int row = lstColumns->currentRow();
  const int other = row + delta;
  if (row < 0 || other < 0 || other >= lstColumns->count()) return;
  EditTitleExit();
  QListWidgetItem* item = lstColumns->takeItem(row);
  lstColumns->insertItem(other, item);
  // The neighbour's size goes back in its shortest form.
  sizes_[other] = FloatToStr(SizeOf(sizes_[other]));
  sizes_.swapItemsAt(row, other);
  titles_.swapItemsAt(row, other);
  // Keeps the moved column current, which refreshes the size label and title box through
  // ColumnSelected.
  lstColumns->setCurrentRow(other);
}

// Works on the selected item rather than the current row. The prompt starts from the stored size,
// and cancelling changes nothing.
void TfrmQueryPrint::ModifyBtnClick() {
  const QList<QListWidgetItem*> selected = lstColumns->selectedItems();
  const int row = selected.isEmpty() ? -1 : lstColumns->row(selected.first());
  if (row < 0) {
    MessageDlg(QLatin1String(kSelectColumnToModify), mtInformation, mbOK);
    return;
  }
  QString typed;
  if (!AskColumnSize(sizes_[row], typed)) return;
  double v = 0;
  if (!TryStrToFloat(typed.trimmed(), v)) {
    MessageDlg(QLatin1String(kInvalidColumnSize), mtError, mbOK);
    return;
  }
  // The typed text is kept as typed, e.g. "2" stays "2"; widths are parsed again by SizeOf when
  // printing.
  sizes_[row] = typed;
  lblColSize->setText(typed);
}

// Section index 0, 1 and 2 is title, header and body, the same order as lstFonts and the indices
// loadFont is called with.
void TfrmQueryPrint::FontBtnClick() {
  const int section = lstFonts->currentRow();
  if (section < 0) {
    MessageDlg(QLatin1String(kSelectReportSection), mtInformation, mbOK);
    return;
  }
  TReportFont& rf = g_.ReportFonts[section];
  QFont font = rf.qfont();
  // The stored size is applied explicitly before the dialog opens.
  font.setPointSizeF(rf.size);
  if (!AskFont(font)) return;
  rf.name = font.family();
  // A chosen font with no point size, such as a pixel-sized one, keeps the old size. The colour is
  // never changed here.
  rf.size = font.pointSizeF() > 0 ? font.pointSizeF() : rf.size;
  rf.bold = font.bold();
  rf.italic = font.italic();
  rf.underline = font.underline();
  rf.strikeout = font.strikeOut();
}

// Writes every setting back to the globals. An empty title becomes an empty list, not a list with
// one empty line. A margin that does not parse leaves the stored margin unchanged.
void TfrmQueryPrint::StoreSettings() {
  EditTitleExit();
  QString title = txtTitle->toPlainText();
  g_.ReportTitleLines = title.isEmpty() ? QStringList() : title.split(QLatin1Char('\n'));
  g_.ColumnFields.clear();
  g_.ColumnChecks.clear();
  for (int i = 0; i < lstColumns->count(); ++i) {
    g_.ColumnFields << lstColumns->item(i)->text();
    g_.ColumnChecks << (lstColumns->item(i)->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
  }
  g_.ColumnSizes = sizes_;
  g_.ColumnTitles = titles_;
  g_.ReportOrientation = cboOrientation->currentIndex();
  double margin = 0;
  if (TryStrToFloat(txtLeftMargin->text().trimmed(), margin)) g_.ReportLeftMargin = Margin(margin);
  g_.ReportLinesLeft = spinLinesLeft->value();
}

void TfrmQueryPrint::FormClose(TCloseAction& action) {
  StoreSettings();
  TForm::FormClose(action);
}

int TfrmQueryPrint::orientation() const { return cboOrientation->currentIndex(); }

// Horizontal centre in inches: half of 8.5 in portrait, half of 11 in landscape.
double TfrmQueryPrint::centre() const { return orientation() == 1 ? 5.5 : 4.25; }

void TfrmQueryPrint::loadFont(TReportWriter& w, int section) {
  const TReportFont& f = g_.ReportFonts[section];
  w.SetFont(f.name, f.size);
  w.SetBold(f.bold);
  w.SetItalic(f.italic);
  w.SetUnderline(f.underline);
  w.SetStrikeout(f.strikeout);
  w.SetFontColor(f.color);
}

// An empty title prints nothing, not even the three blank lines; otherwise each line is centred on
// its own line.
void TfrmQueryPrint::printTitle(TReportWriter& w) {
  const QString text = txtTitle->toPlainText();
  if (text.isEmpty()) return;
  w.NewLines(3);
  loadFont(w, 0);
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    w.PrintCenter(line, centre());
    w.NewLine();
  }
}

// Tabs go only to checked columns, laid left to right from the stored margin. E.g. margin 0.5 and
// widths 1.0 and 2.0 give tabs at 0.5 and 1.5; an unchecked column takes no width.
void TfrmQueryPrint::setTabs(TReportWriter& w) {
  w.ClearTabs();
  double x = g_.ReportLeftMargin;
  for (int i = 0; i < lstColumns->count(); ++i) {
    if (lstColumns->item(i)->checkState() != Qt::Checked) continue;
    const double width = SizeOf(sizes_[i]);
    w.SetTab(x, pjLeft, width);
    x += width;
  }
}

void TfrmQueryPrint::printHeader(TReportWriter& w) {
  setTabs(w);
  loadFont(w, 1);
  w.NewLines(3);
  w.Home();
  for (int i = 0; i < lstColumns->count(); ++i)
    if (lstColumns->item(i)->checkState() == Qt::Checked) w.PrintTab(Fitted(w, titles_[i], SizeOf(sizes_[i]) - 0.1));
  // The tabs are rebuilt after the header row for the rows that follow.
  setTabs(w);
  w.NewLines(4);
}

// Two blank lines, then the current date and time centred, and only when the box is checked.
void TfrmQueryPrint::printFooter(TReportWriter& w) {
  if (!chkPrintDateTime->isChecked()) return;
  w.NewLines(2);
  w.PrintCenter(FormatDateTime(QStringLiteral("c"), QDateTime::currentDateTime()), centre());
}

// Controls on the dataset are disabled while it is walked row by row; the loop also ends when the
// writer reports an abort.
void TfrmQueryPrint::printBody(TReportWriter& w) {
  setTabs(w);
  loadFont(w, 2);
  result_.DisableControls();
  for (result_.First(); !result_.Eof() && !w.Aborted(); result_.Next()) {
    w.Home();
    for (int i = 0; i < lstColumns->count(); ++i) {
      if (lstColumns->item(i)->checkState() != Qt::Checked) continue;
      const TField* f = result_.FindField(lstColumns->item(i)->text());
      // A checked column whose field is missing prints an empty cell so the later columns stay
      // aligned.
      w.PrintTab(f ? Fitted(w, f->AsString(), SizeOf(sizes_[i]) - 0.1) : QString());
    }
    w.NewLine();
    // A new page when fewer lines are left than asked for.
    if (w.LinesLeft() < g_.ReportLinesLeft) {
      printFooter(w);
      w.NewPage();
      printHeader(w);
      // The header loaded the header font, so the body's tabs and font are set again for the new
      // page.
      setTabs(w);
      loadFont(w, 2);
    }
  }
  result_.EnableControls();
}

// The margin must parse. Its clamped value is written back and saved before anything prints,
// because setTabs reads the margin from the globals.
void TfrmQueryPrint::PrintBtnClick() {
  double margin = 0;
  if (!TryStrToFloat(txtLeftMargin->text().trimmed(), margin)) {
    MessageDlg(QLatin1String(kInvalidLeftMargin), mtError, mbOK);
    txtLeftMargin->setFocus();
    return;
  }
  txtLeftMargin->setText(FloatToStr(Margin(margin)));
  StoreSettings();
  // With no title, Yes returns to the title box; No prints without a title.
  if (txtTitle->toPlainText().isEmpty() &&
      MessageDlg(QLatin1String(kNoTitleQuestion), mtConfirmation, mbYesNo) == mrYes) {
    txtTitle->setFocus();
    return;
  }
  RvSystem1.Orientation = orientation() == 1 ? poLandscape : poPortrait;
  RvSystem1.MarginLeft = 0;  // the report's own left margin places the columns
  // The callback runs the sections in page order and is cleared once Execute returns.
  RvSystem1.OnPrint = [this](TReportWriter& w) {
    printTitle(w);
    printHeader(w);
    printBody(w);
    printFooter(w);
  };
  RvSystem1.Execute();
  RvSystem1.OnPrint = nullptr;
}
