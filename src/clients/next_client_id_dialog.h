// "Client ID": sets the client-number counter of CLIENTID by hand.
#pragma once

#include <memory>

#include "platform/ui/form.h"

class QLineEdit;
class QPushButton;
class TTable;

class TfmNextClientID : public TForm {
  Q_OBJECT
 public:
  // databaseName: the main data database (dbKLDS or a folder).
  explicit TfmNextClientID(const QString& databaseName, QWidget* owner = nullptr);
  ~TfmNextClientID() override;

  QLineEdit* db_lastclientid = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 protected:
  void FormClose(TCloseAction& action) override;

 private:
  void OKBtnClick();
  void CancelBtnClick();
  std::unique_ptr<TTable> DBclientid;
};
