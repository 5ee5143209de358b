// The commission library: named templates of commission splits, one table
// per product family (PCOMML policies, ACOMML annuities, SCOMML stocks and
// funds), keyed by Description. A split editor saves its split as a template
// and applies a template chosen in the library list TfmCommLibList.
#pragma once

#include <QStringList>

#include "platform/db/data_source.h"
#include "platform/ui/form.h"

class QListWidget;
class QPushButton;
class TDataSet;
class TTable;

inline constexpr int kCommLibListHelpContext = 3011;
inline constexpr const char* kDeleteSelectedSureLib = "Delete selected, are you sure?";

// The library table of a commission kind (1 policy, 2 annuity, 3 stock/fund).
QString CommLibraryTableName(int kind);
// The non-key fields a template carries for a kind, in table order.
const QStringList& CommTemplateFields(int kind);

// Copies the template row's values into the split row being edited (in
// insert or edit state); the split's key stays as it is.
void TemplateToData(int kind, const TDataSet& templ, TDataSet& split);
// Copies the split being edited into the library's current row (just added
// under its name), posts it and writes the table to disk.
void DataToTemplate(int kind, const TDataSet& split, TTable& library);

// "Commission Library List": a modal picker of the templates of the library
// table bound to DSpcomml. On OK the table stands on the chosen template.
class TfmCommLibList : public TForm {
  Q_OBJECT

 public:
  explicit TfmCommLibList(QWidget* owner = nullptr);

  TDataSource DSpcomml;
  QListWidget* TemplateList = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr, *DeleteBtn = nullptr;

  void OKBtnClick();
  void DeleteBtnClick();

 protected:
  void FormShow() override;

 private:
  bool locate(const QString& name);
};
