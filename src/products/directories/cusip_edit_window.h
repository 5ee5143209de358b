// The CUSIP editor: the list of funds, edited in a grid, and the fund picker
// of the stock editor and the sub-account dialogs.
//
//   auto* f = CreateForm<TfmCusipEdit>(this);
//   f->SelCUSIP = current; f->SelFundCode = fund;      // optional start row
//   if (f->ShowModal() == mrOk) { cusip = f->SelCUSIP; fund = f->SelFundCode; }
//   f->Free();
#pragma once

#include <memory>

#include "platform/ui/form.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TDBGrid;
class TDBNavigator;
class TDataSource;
class TFormStorage;
class TTable;

inline constexpr int kCusipEditHelpContext = 7130;
inline constexpr int kTxTypeEditHelpContext = 7131;

class TfmCusipEdit : public TForm {
  Q_OBJECT
 public:
  explicit TfmCusipEdit(QWidget* owner = nullptr);
  ~TfmCusipEdit() override;

  QString SelCUSIP;     // at most 9 characters
  QString SelFundCode;  // at most 7 characters

  QComboBox* SearchByCombo = nullptr;
  QLineEdit* SearchForEdit = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  TDBNavigator* DBNavigator1 = nullptr;
  QWidget* ButtonPanel = nullptr;
  QPushButton* SelectBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  std::unique_ptr<TTable> DBcusip;
  std::unique_ptr<TDataSource> DScusip;
  TFormStorage* FormStorage1 = nullptr;

  void SearchByChange();
  void SearchForChange();
  void SelectBtnClick();
  // Select and Close share the right-hand panel, one above the other.
  void ButtonPanelResize();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
};

// The transaction types (RECCODE of dbSHARED) in a grid.
class TfmTxTypeEdit : public TForm {
  Q_OBJECT
 public:
  explicit TfmTxTypeEdit(QWidget* owner = nullptr);
  ~TfmTxTypeEdit() override;

  TDBGrid* DBGrid1 = nullptr;
  TDBNavigator* DBNavigator1 = nullptr;
  QPushButton* CloseBtn = nullptr;
  std::unique_ptr<TTable> DBreccode;
  std::unique_ptr<TDataSource> DSreccode;
  TFormStorage* FormStorage1 = nullptr;

 protected:
  void FormCreate() override;
  void FormClose(TCloseAction& action) override;
};
