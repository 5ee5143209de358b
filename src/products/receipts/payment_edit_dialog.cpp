/*
 * Edits one cash receipt or disbursement row in a modal dialog, and also formats, deletes and
 * prints such rows. EditReceipt fills the boxes from today's date (mode 1) or from the current row
 * (any other mode). It then sets OnSave to write the boxes back and returns whether the user
 * saved. Save first checks that the dates and amounts parse, then calls OnSave, and closes with OK
 * only when both succeed. PrintReceipts prints or saves a PDF and afterwards returns the cursor to
 * the row it was on.
 */
#include "products/receipts/payment_edit_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/main/main_window.h"
#include "core/reflists/lookup_edit_dialog.h"
#include "platform/db/table.h"
#include "platform/format/format.h"
#include "platform/report/report_system.h"
#include "platform/report/table_printer.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"
#include "products/dialog_rows.h"
#include "products/report_parts.h"

TfmPaymentEdit::TfmPaymentEdit(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmPaymentEdit"));
  SetCaption(QStringLiteral("Cash Receipt/Disbursement"));
  HelpContext = kPaymentEditHelpContext;
  auto* lay = new QVBoxLayout(this);
  Heading = Named(new QLabel(this), "Heading", QStringLiteral("Heading"));
  QFont bold = Heading->font();
  bold.setBold(true);
  Heading->setFont(bold);
  Heading->setAlignment(Qt::AlignCenter);
  lay->addWidget(Heading);
  auto* g = new QGridLayout;
  int r = 0;
  auto row = [&](QWidget* w, const char* name, const char* caption) { AddLabelledRow(g, r, w, name, caption); };
  row(DateReceived = new TDBDateEdit(this), "DateReceived", "Date Received");
  row(EditCheckNo = new QLineEdit(this), "EditCheckNo", "Check/Cert. #");
  EditCheckNo->setMaxLength(20);
  row(PaymentAmount = new TDBCurrencyEdit(this), "PaymentAmount", "Amount");
  PaymentAmount->setMaxLength(18);
  row(EditCommissionAmt = new TDBCurrencyEdit(this), "EditCommissionAmt", "Commission $");
  row(EditDateSent = new TDBDateEdit(this), "EditDateSent", "Date Sent");
  // The Sent To text and its "..." pick button share one grid cell; Alt+Down in the text presses
  // the button.
  auto* sentTo = new QWidget(this);
  auto* sl = new QHBoxLayout(sentTo);
  sl->setContentsMargins(0, 0, 0, 0);
  EditSentTo = new QLineEdit(sentTo);
  EditSentTo->setMaxLength(40);
  EditSentToButton = Named(new QToolButton(sentTo), "EditSentToButton", QStringLiteral("Select from company list"));
  EditSentToButton->setText(QStringLiteral("..."));
  EditSentToButton->setToolTip(QStringLiteral("Slect from company list\r\n(Alt-Down arrow)"));
  PressOnAltDown(EditSentTo, EditSentToButton);
  sl->addWidget(EditSentTo, 1);
  sl->addWidget(EditSentToButton);
  Named(EditSentTo, "EditSentTo", QStringLiteral("Sent To"));
  auto* sentLabel = new QLabel(QStringLiteral("Sent To"), this);
  sentLabel->setBuddy(EditSentTo);
  g->addWidget(sentLabel, r, 0);
  g->addWidget(sentTo, r++, 1);
  row(CBHowSent = new QComboBox(this), "CBHowSent", "How Sent");
  lay->addLayout(g);
  // Returns the Save button and stores the Cancel button in CancelBtn.
  SaveBtn = AddOkCancelRow(this, lay, "&Save", "SaveBtn", &CancelBtn);
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(EditSentToButton, &QToolButton::clicked, this, [this] { EditSentToButtonClick(); });
}

void TfmPaymentEdit::SaveBtnClick() {
  // Each box must hold what it is for; the first that does not gets the
  // message and the focus.
  const std::pair<QWidget*, std::function<void()>> checks[] = {
      {DateReceived, [this] { TDBDateEdit::ParseDate(DateReceived->text()); }},
      {PaymentAmount, [this] { TDBCurrencyEdit::ParseAmount(PaymentAmount->text()); }},
      {EditCommissionAmt, [this] { TDBCurrencyEdit::ParseAmount(EditCommissionAmt->text()); }},
      {EditDateSent, [this] { TDBDateEdit::ParseDate(EditDateSent->text()); }},
  };
  // Each check discards its result, so a bad box must show up as a failure inside DataGuard, which
  // returns false. Check number and Sent To are free text and are not checked.
  for (const auto& [box, check] : checks)
    if (!DataGuard(check)) {
      box->setFocus();
      return;
    }
  // With no OnSave set, the dialog closes with OK and writes nothing. If OnSave fails, the dialog
  // stays open so the user can correct the boxes.
  if (OnSave && !OnSave()) return;
  SetModalResult(mrOk);
}

// Fills How Sent from MAILLIST's Name column in table order. A read error ends the loop inside
// DataGuard and keeps whatever was already added.
void TfmPaymentEdit::FormCreate() {
  TTable ways;
  DeclareTables({{ways, "dbKLDS", "MAILLIST"}});
  DataGuard([&] {
    ways.Open();
    for (ways.First(); !ways.Eof(); ways.Next()) {
      CBHowSent->addItem(ways.FieldByName(QStringLiteral("Name"))->AsString());
      // Keeps the window responsive while a long list is read.
      QApplication::processEvents();
    }
    ways.Close();
  });
  // Selects the first way of sending, or nothing when the list is empty.
  CBHowSent->setCurrentIndex(CBHowSent->count() > 0 ? 0 : -1);
}

void TfmPaymentEdit::EditSentToButtonClick() {
  QString company;
  // Only a completed pick replaces the text; otherwise the box keeps what was typed.
  if (PickReferenceEntry(this, 1, company)) EditSentTo->setText(company);
}

namespace {

// A blank box or an invalid date clears the field instead of storing a date.
void setDate(TField* f, TDBDateEdit* e) {
  const QDate d = e->IsBlank() ? QDate() : e->Date();
  if (d.isValid())
    f->setAsDate(d);
  else
    f->Clear();
}

}  // namespace

bool EditReceipt(QWidget* owner, TDataSet& table, int mode, const TReceiptProduct& product, const QString& heading) {
  // Only mode 2 checks for rows. Every mode other than 1 loads the current row's fields below.
  if (mode == 2 && table.IsEmpty()) {
    MessageDlg(QString::fromLatin1(kNoRecordsToEdit), mtWarning, mbOK);
    return false;
  }
  TfmPaymentEdit* f = CreateForm<TfmPaymentEdit>(owner);
  f->Tag = mode;
  auto field = [&table](const char* name) { return table.FieldByName(QLatin1String(name)); };
  if (mode == 1) {
    f->SetCaption(QString::fromLatin1(kAddingReceipt));
    // A new entry defaults both dates to today. The other boxes start empty, and How Sent keeps
    // the selection set in FormCreate.
    f->DateReceived->setDate(QDate::currentDate());
    f->EditDateSent->setDate(QDate::currentDate());
  } else {
    f->SetCaption(QString::fromLatin1(kModifyReceipt));
    f->DateReceived->setDate(field("DateRecv")->AsDate());
    f->EditCheckNo->setText(field("CheckNo")->AsString());
    f->PaymentAmount->setValue(field("Amount")->AsFloat());
    f->EditCommissionAmt->setValue(field("CommissionAmt")->AsFloat());
    f->EditSentTo->setText(field("SentTo")->AsString());
    f->EditDateSent->setDate(field("DateSent")->AsDate());
    // A way of sending no longer among the choices leaves the choice empty.
    f->CBHowSent->setCurrentIndex(f->CBHowSent->findText(field("SendMethod")->AsString(), Qt::MatchFixedString));
  }
  f->Heading->setText(heading);
  // The lambda captures table, mode, product and f by reference. This holds because it runs only
  // from Save while ShowModal is running, and f is freed after that.
  f->OnSave = [&] {
    return DataGuard([&] {
      try {
        // Mode 1 appends a new row stamped with the product's keys, Posted set to false, and the
        // login name, which is empty when there is no main window. Other modes edit the current
        // row.
        if (mode == 1) {
          table.Append();
          field("Number")->setAsString(product.Number);
          field("ClientID")->setAsInteger(product.ClientID);
          field("DependentID")->setAsInteger(product.DependentID);
          field("SequenceNo")->setAsInteger(product.SequenceNo);
          field("FileType")->setAsInteger(product.FileType);
          field("Posted")->setAsBoolean(false);
          field("UserName")->setAsString(fmMain ? fmMain->State.UserLogin : QString());
        } else {
          table.Edit();
        }
        setDate(field("DateRecv"), f->DateReceived);
        field("CheckNo")->setAsString(f->EditCheckNo->text());
        // What the boxes show (typed or formatted), as checked on Save.
        field("Amount")->setAsFloat(TDBCurrencyEdit::ParseAmount(f->PaymentAmount->text()));
        field("CommissionAmt")->setAsFloat(TDBCurrencyEdit::ParseAmount(f->EditCommissionAmt->text()));
        // DateEntered is reset to the current time on every save, including edits.
        field("DateEntered")->setAsDateTime(QDateTime::currentDateTime());
        field("SentTo")->setAsString(f->EditSentTo->text());
        setDate(field("DateSent"), f->EditDateSent);
        field("SendMethod")->setAsString(f->CBHowSent->currentText());
        table.Post();
      } catch (...) {
        // A failed write cancels the half-filled row so the table is not left in edit or insert
        // state. The rethrow lets DataGuard report it and return false, which keeps the dialog
        // open.
        if (table.State() == dsEdit || table.State() == dsInsert) table.Cancel();
        throw;
      }
    });
  };
  // The result is mrOk only when SaveBtnClick sets it.
  const bool saved = f->ShowModal() == mrOk;
  f->Free();
  return saved;
}

void SetReceiptFieldFormats(TDataSet& rows) {
  // FindField lets rows without these columns be skipped quietly.
  for (const char* date : {"DateRecv", "DateSent"})
    if (TField* f = rows.FindField(QLatin1String(date))) f->setDisplayFormat(QStringLiteral("mm/dd/yyyy"));
  if (TField* f = rows.FindField(QStringLiteral("DateEntered")))
    f->setDisplayFormat(QStringLiteral("mm/dd/yyyy hh:nn"));
  if (TField* f = rows.FindField(QStringLiteral("Amount"))) f->setDisplayFormat(QLatin1String(kReceiptAmountFormat));
}

bool DeleteReceipt(TDataSet& table) {
  // Returns true only when the user confirms and the delete succeeds. An empty table returns false
  // without asking.
  if (table.IsEmpty()) return false;
  if (MessageDlg(QString::fromLatin1(kDeleteSelectedReceipt), mtConfirmation, mbYesNo) != mrYes) return false;
  return DataGuard([&table] { table.Delete(); });
}

void PrintReceipts(TDataSet& table, const QString& subTitle, const QString& pdfFile) {
  TReportSystem ReportSystem1;
  ReportSystem1.Title = QStringLiteral("Check Receipts and Disbursements");
  ReportSystem1.Orientation = poLandscape;
  ReportSystem1.MarginTop = ReportSystem1.MarginBottom = ReportSystem1.MarginLeft = ReportSystem1.MarginRight = 0.5;
  // The page header is the dated title, a blank line, then the subtitle in regular weight, centred
  // on the middle of the page.
  ReportSystem1.OnPrintHeader = [&](TReportWriter& w) {
    PrintDatedTitleLine(w, ReportSystem1.Title);
    w.NewLine();
    w.NewLine();
    w.SetBold(false);
    w.PrintCenter(subTitle, w.PageWidth() / 2);
    w.NewLine();
    w.NewLine();
  };
  TTablePrinter printer;
  printer.Left = 0.5;
  printer.CellMargin = 0.05;
  printer.HeadingShade = 5;
  printer.DataSet = &table;
  // This currency format is used only for the Amount and Commission columns.
  const QString money = QStringLiteral("$###,###,###.00");
  printer.AddField(QStringLiteral("DateRecv"), 1.0).Heading = QStringLiteral("Date Received");
  printer.AddField(QStringLiteral("CheckNo"), 1.3).Heading = QStringLiteral("Check/Cert. #");
  printer.AddField(QStringLiteral("Amount"), 0.8, pjRight, money, true).Heading = QStringLiteral("Amount");
  printer.AddField(QStringLiteral("CommissionAmt"), 0.8, pjRight, money, true).Heading = QStringLiteral("Commission");
  printer.AddField(QStringLiteral("SentTo"), 2.0).Heading = QStringLiteral("Sent To");
  printer.AddField(QStringLiteral("DateSent"), 1.0).Heading = QStringLiteral("Date Sent");
  printer.AddField(QStringLiteral("SendMethod"), 1.5).Heading = QStringLiteral("How Sent");
  printer.AddField(QStringLiteral("DateEntered"), 1.4).Heading = QStringLiteral("Date Entered");
  ReportSystem1.OnPrint = [&](TReportWriter& w) {
    w.SetFont(QStringLiteral("Arial"), 10);
    printer.Execute(w);
  };
  // Printing may move the cursor, so the row is bookmarked and the bound controls are frozen. The
  // cursor returns to the bookmark only if that row still exists.
  const TBookmark here = table.GetBookmark();
  table.DisableControls();
  // An empty file name sends the report through the report system. Otherwise a PDF is written, but
  // only if Generate succeeds.
  if (pdfFile.isEmpty())
    ReportSystem1.Execute();
  else if (ReportSystem1.Generate())
    ReportSystem1.SaveToPdf(pdfFile);
  if (here.valid && table.BookmarkValid(here)) table.GotoBookmark(here);
  table.EnableControls();
}
