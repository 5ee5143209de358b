// "Cash Receipt/Disbursement": the entry dialog of one check receipt or
// disbursement (a PCRD row), and the add, edit and delete steps that the
// product's receipts list and the Check Receipts window share.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "platform/ui/form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDataSet;
class TDBCurrencyEdit;
class TDBDateEdit;

inline constexpr int kPaymentEditHelpContext = 3021;
// How the receipts lists show a check's amount (a refund with a minus sign).
inline constexpr const char* kReceiptAmountFormat = "$###,###,##0.00";
inline constexpr const char* kAddingReceipt = "Adding New Receipt/Disbursement";
inline constexpr const char* kModifyReceipt = "Modify Receipt/Disbursement";
inline constexpr const char* kNoRecordsToEdit = "No records to edit, use add first.";
inline constexpr const char* kDeleteSelectedReceipt = "Delete Selected\r\rAre You Sure?";
inline constexpr const char* kReceiptsNotAvailable =
    "Check Receipts/Disbursements not available for\rthe product type selected";

class TfmPaymentEdit : public TForm {
  Q_OBJECT

 public:
  explicit TfmPaymentEdit(QWidget* owner = nullptr);

  QLabel* Heading = nullptr;
  TDBDateEdit* DateReceived = nullptr;
  QLineEdit* EditCheckNo = nullptr;
  TDBCurrencyEdit* PaymentAmount = nullptr;
  TDBCurrencyEdit* EditCommissionAmt = nullptr;
  TDBDateEdit* EditDateSent = nullptr;
  QLineEdit* EditSentTo = nullptr;
  QToolButton* EditSentToButton = nullptr;
  QComboBox* CBHowSent = nullptr;
  QPushButton *SaveBtn = nullptr, *CancelBtn = nullptr;

  void EditSentToButtonClick();
  // Save: the amounts and dates must read as such, then OnSave writes the
  // row; a refused value or a failed write keeps the dialog open with
  // everything typed.
  void SaveBtnClick();
  std::function<bool()> OnSave;

 protected:
  void FormCreate() override;
};

// The product a receipt belongs to.
struct TReceiptProduct {
  QString Number;
  int32_t ClientID = 0;
  int16_t DependentID = 0;
  int16_t SequenceNo = 0;
  int FileType = 0;
};

// Runs the entry dialog on a PCRD table: mode 1 appends a receipt of the
// product, mode 2 changes the table's current row, both on Save while the
// dialog is open: a failed save is shown and the dialog stays open with what
// was typed. True when a row was saved.
bool EditReceipt(QWidget* owner, TDataSet& table, int mode, const TReceiptProduct& product,
                 const QString& heading);
// The receipt rows as the lists show them: "Date Recv." and "Date Sent" as
// mm/dd/yyyy, "Last Changed" as mm/dd/yyyy hh:nn, amounts with a leading
// minus for a refund. Run once the table is open (the fields keep the
// formats while it is reopened).
void SetReceiptFieldFormats(TDataSet& rows);
// Asks and deletes the table's current row; true when deleted.
bool DeleteReceipt(TDataSet& table);
// Lays the rows of a PCRD table out as "Check Receipts and Disbursements"
// under a sub-title and previews it, or writes it to a PDF file.
void PrintReceipts(TDataSet& table, const QString& subTitle, const QString& pdfFile = QString());
