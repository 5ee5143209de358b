// The company directory: insurers and fund companies that products name.
#pragma once

#include <memory>

#include "platform/ui/form.h"

class QLineEdit;
class QPushButton;
class QTabWidget;
class TDBNavigator;
class TDataSource;
class TFormStorage;
class TTable;
class TZipLookup;

inline constexpr int kCompanyEditHelpContext = 7120;

class TfmCompanyEdit : public TForm {
  Q_OBJECT
 public:
  explicit TfmCompanyEdit(QWidget* owner = nullptr);
  ~TfmCompanyEdit() override;

  QTabWidget* PageControl1 = nullptr;
  QWidget* PanelGeneral = nullptr;
  QWidget* PanelMore = nullptr;
  QLineEdit* SearchEdit = nullptr;
  QPushButton* CloseBtn = nullptr;
  TDBNavigator* DBNavigator1 = nullptr;
  std::unique_ptr<TTable> DBcompany;
  std::unique_ptr<TDataSource> DScompany;
  std::unique_ptr<TZipLookup> Zips;
  TFormStorage* FormStorage1 = nullptr;

  void SearchEditChange();
  // The scaling prompt of a double-click on either panel.
  void PanelDblClick();

 protected:
  void FormCreate() override;
  void FormClose(TCloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
};

extern TfmCompanyEdit* fmCompanyEdit;
