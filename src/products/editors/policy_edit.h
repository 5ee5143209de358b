// "Policy Information": the modal editor of one POLICY row of the Product
// Control Center (kind 1). The centre binds DSpolicy to its own table with
// the row in edit state, sets EditMode and posts or cancels after the
// editor closes; the editor posts the row itself only when the policy
// number is changed (the payments and receipts follow the new number).
#pragma once

#include <QString>

#include "products/editors/sales_editor.h"

class QToolButton;

inline constexpr int kPolicyEditHelpContext = 1700;
inline constexpr const char* kPolicyEditCaption = "Policy Information";
inline constexpr const char* kEnterNewPolicyNo = "Enter New Policy #";
inline constexpr const char* kPolicyNoPrompt = "POlicy #";
inline constexpr const char* kApplyChanges = "Apply changes?";

class TfmPolicyEdit;
extern TfmPolicyEdit* fmPolicyEdit;

class TfmPolicyEdit : public editors::TSalesEditor {
  Q_OBJECT
 public:
  explicit TfmPolicyEdit(QWidget* owner = nullptr);
  ~TfmPolicyEdit() override;

  TDataSource DSpolicy;

  QTabWidget* TNpolicy = nullptr;
  QWidget* PanelGeneral = nullptr;
  QWidget* PanelMore = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  editors::TFieldNotes* Riders = nullptr;
  editors::TFieldNotes* Comments = nullptr;

  // The payment-mode rule on the row (leaving Modal Premium, Mode or
  // Additional Sum).
  void db_modal_premiumExit();
  // Change policy number.
  void SpeedButton1Click();
  // Rewrites the policy number of the payments and policy receipts (one
  // transaction). Values are bound, never pasted into the statements.
  static void UpdatePolicyNumber(const QString& oldNumber, const QString& newNumber);
  void DSpolicyStateChange();
  void PanelDblClick(QWidget* panel);

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void TNpolicyChange(int page);
};
