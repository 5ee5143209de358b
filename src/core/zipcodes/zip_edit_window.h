// The Zip Codes window: the shared ZIP code table in a grid, sorted by ZIP
// code or city, with an incremental search and a navigator for changes.
#pragma once

#include <memory>

#include "platform/ui/form.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TDBGrid;
class TDBNavigator;
class TDataSource;
class TFormStorage;
class TTable;
class TfmMain;

inline constexpr int kZipEditHelpContext = 7110;

class TfmZipEdit : public TForm {
  Q_OBJECT
 public:
  explicit TfmZipEdit(QWidget* owner = nullptr);
  ~TfmZipEdit() override;

  QComboBox* cSort = nullptr;
  QLineEdit* cSearchValue = nullptr;
  QPushButton* cCloseBtn = nullptr;
  QPushButton* UpdateBtn = nullptr;  // hidden, no action
  TDBGrid* db_zip_grid = nullptr;
  TDBNavigator* DBNavigator = nullptr;
  std::unique_ptr<TTable> DBzip;
  std::unique_ptr<TDataSource> DSzip;
  TFormStorage* FormStorage1 = nullptr;

  void cSortChange();
  void cSearchValueChange();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  void DBzipBeforePost();
};

extern TfmZipEdit* fmZipEdit;

// Connects File > Zip Codes and its tool button.
void RegisterZipCodeCommands(TfmMain& main);
