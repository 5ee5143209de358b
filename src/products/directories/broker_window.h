// The broker-dealer record (BROKERS of dbSYS, made here on first use).
#pragma once

#include <memory>

#include "platform/ui/form.h"

class QPushButton;
class TDBEdit;
class TDataSource;
class TFormStorage;
class TTable;

// Help topic number that the constructor assigns to HelpContext.
inline constexpr int kBrokerListHelpContext = 7122;

class TfmBrokerList : public TForm {
  Q_OBJECT
 public:
  explicit TfmBrokerList(QWidget* owner = nullptr);
  ~TfmBrokerList() override;

  // Gets the focus when the window is shown.
  TDBEdit* DBEditNumber = nullptr;
  // URLBtnClick moves the focus here before it changes the URL.
  TDBEdit* DBEditURL = nullptr;
  QPushButton* URLBtn = nullptr;
  QPushButton* SaveBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  std::unique_ptr<TTable> DBbrokers;
  std::unique_ptr<TDataSource> DSbrokers;
  TFormStorage* FormStorage1 = nullptr;

  void URLBtnClick();
  void SaveBtnClick();
  void CancelBtnClick();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose(TCloseAction& action) override;

 private:
  // True while the open table is in edit or insert state; this decides which buttons are enabled.
  bool editing() const;
  void updateButtons();
};
