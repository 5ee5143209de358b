// Utilities > Data Dictionary: the tables of four databases with their field
// and index names.
#pragma once

#include "platform/db/table.h"
#include "platform/ui/form.h"

class QListWidget;
class QPushButton;
class TReportWriter;

inline constexpr int kTableDefsHelp = 11321;

class TfmTableDefs : public TForm {
  Q_OBJECT

 public:
  explicit TfmTableDefs(QWidget* owner = nullptr);

  QListWidget* DatabaseListbox = nullptr;  // "&Databases", sorted
  QListWidget* TableListbox = nullptr;     // "&Tables", sorted
  QListWidget* FieldListbox = nullptr;     // "&Fields"
  QListWidget* IndexListbox = nullptr;     // "&Indexes"
  QPushButton* PrintBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  TTable DBtemplate;

  void DatabaseListboxClick();
  void TableListboxClick();
  // The structure of the chosen table (fields with their declared types,
  // then indexes with their fields), as Print puts it on paper.
  QStringList StructureLines();
  void PrintStructure(TReportWriter& w);
  void PrintBtnClick();
};
