// "Data Export": whole tables of one database written as CSV files or as
// dBASE, FoxPro or Paradox tables, one file per chosen table.
#pragma once

#include <functional>

#include "platform/ui/form.h"

class QListWidget;
class QPushButton;
class QRadioButton;

inline constexpr int kDataExportHelpContext = 11330;
inline constexpr const char* kExportConfirm = "About to export selected table(s)\r\rContinue?";

enum TExportType { etCsv = 0, etDBase = 1, etFoxPro = 2, etParadox = 3 };

class TfmExport : public TForm {
  Q_OBJECT
 public:
  explicit TfmExport(QWidget* owner = nullptr);

  QRadioButton* DataSourceButtons[5] = {};      // Client Base ... Mass Mailing
  QListWidget* TableListBox = nullptr;
  QRadioButton* ExportTypeButtons[4] = {};      // by TExportType
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // The "Save As" question: (initial folder, default extension, filter) ->
  // the chosen file, empty for Cancel. Tests replace it.
  std::function<QString(const QString& folder, const QString& extension, const QString& filter)> SaveDialog1;

  // The database whose tables are listed.
  QString Alias() const { return alias_; }
  void FillTableList(const QString& alias);
  void DataSourceClick(int item);
  void OKBtnClick();
  // Exports one list entry; false when the run must stop (a message was shown).
  bool ExportTable(int index);
  int ExportType() const;

 protected:
  void FormShow() override;

 private:
  QString alias_ = QStringLiteral("dbKLDS");
};
