// Importing rows from a text file (with its schema file) into a mailing list
// or into the clients, by a mapping file that pairs the file's fields with
// the table's columns; and the editors of schema and mapping files.
#pragma once

#include <QStringList>
#include <functional>
#include <vector>

#include "platform/ui/form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TTable;
class TTextFile;

// One line of a mapping file: target = source[,mask].
struct TImportMapping {
  QString Line, Target, Source, Mask;
};
// Reads a mapping file (lines cut to 64 characters; target, source and mask
// each cut to 20). An unreadable file gives no mappings.
std::vector<TImportMapping> LoadMappingFile(const QString& path);
// Applies a mask the import way: "$text" is a constant, "X" drops a
// character, other characters fill blanks and "-" is inserted where missing.
QString ApplyImportMask(const QString& value, const QString& mask);
// The value of one mapping for a row of the text file; throws EDatabaseError
// when a source names no field of the file.
QString BuildImportValue(const TTextFile& file, int row, const TImportMapping& m);

// The columns a mapping may fill: 0 a mailing list, 1 the clients.
const QStringList& ImportTargets(int tag);

// What a client import writes. With `lclient` the import mirrors each
// client into the linear table itself; without it the client table's own
// after-post step does (the client window's table).
struct TClientImportTargets {
  TTable& client;
  TTable& clientid;
  TTable& cnote;
  TTable* lclient = nullptr;
};

// The imports proper; `progress` gets (rows done, rows in all) after each
// row and returns false to stop. They return the rows posted.
//
// A list import writes its rows in batches of kImportBatchRows, each one
// transaction: a batch reaches the disk whole or not at all (a crash loses
// the batch under way, never part of it), and a stop keeps the batches
// done, the one under way included. A batch whose commit fails is lost
// whole, uncounted, and ends the import with the engine's message. Each
// commit is synced to the disk (journal and table file), and those syncs,
// not the rows, cost most of a small batch: a few thousand rows a batch
// keep an import near the speed of one long transaction while a batch still
// holds the table for a fraction of a second.
inline constexpr int kImportBatchRows = 2500;
int ImportMassMailRows(const TTextFile& file, const std::vector<TImportMapping>& maps, TTable& list,
                       const std::function<bool(int, int)>& progress = {});
int ImportClients(const TTextFile& file, const std::vector<TImportMapping>& maps, TClientImportTargets& to,
                  const std::function<bool(int, int)>& progress = {});

// "Mass Mailing Import" (Tag 0) or "Client Import" (Tag 1).
class TfmMMImport : public TForm {
  Q_OBJECT
 public:
  explicit TfmMMImport(QWidget* owner = nullptr);
  // Asks for the import file (or takes `chosen`); true when its schema and
  // mapping files lie beside it. Messages: "Schema File Not Found",
  // "Field Mapping File Not Found".
  bool SelectImportFile(const QString& chosen = QString());
  QString ImportFile;
  // Where the rows go: the open list (Tag 0) or the clients (Tag 1).
  TTable* ListTable = nullptr;
  std::function<TClientImportTargets()> ClientTargets;
  int Imported = 0;

  QLabel* FromLabel = nullptr;
  QLabel* ToLabel = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  void OKBtnClick();

 protected:
  void FormShow() override;
};

// "Schema File Editor".
class TfmSchemaEdit : public TForm {
  Q_OBJECT
 public:
  explicit TfmSchemaEdit(QWidget* owner = nullptr);
  QLineEdit *PathEdit = nullptr, *FileNameEdit = nullptr, *DelimiterEdit = nullptr, *SeparatorEdit = nullptr,
            *CharSetEdit = nullptr;
  QComboBox* FileTypeCombo = nullptr;
  QTableWidget* FieldGrid = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QTableWidget* TestGrid = nullptr;
  // Reads a schema file into the controls; writes them back to
  // Path/File Name.SCH.
  bool OpenSchema(const QString& path);
  bool SaveSchema();
  // Field rows: name, type, size, decimals.
  void SetRow(int row, const QString& name, const QString& type, const QString& size, const QString& decs);
  void AppendBtnClick();
  void InsertBtnClick();
  void EditBtnClick();
  void DeleteBtnClick();

 protected:
  void FormShow() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool editRow(int row, int tag);
  bool showTest();
  int shownPage_ = 0;  // the tab shown before the current change
};

// The field dialog of the schema editor: Tag 1 Add, 2 Edit, 3 Insert.
class TfmSchemaFieldEdit : public TForm {
  Q_OBJECT
 public:
  explicit TfmSchemaFieldEdit(QWidget* owner = nullptr);
  QLineEdit* NameEdit = nullptr;
  QComboBox* TypeCombo = nullptr;
  QLineEdit* SizeEdit = nullptr;
  QLineEdit* DecimalsEdit = nullptr;

 protected:
  void FormShow() override;
};

// "Mapping Table Editor".
class TfmMapEdit : public TForm {
  Q_OBJECT
 public:
  explicit TfmMapEdit(QWidget* owner = nullptr);
  QString SchemaFileName;
  QListWidget* TargetList = nullptr;
  QLabel* TargetLabel = nullptr;  // "&Mass Mailing Fields" or, for Tag 1, "Cl&ient Fields"
  QListWidget* ImportList = nullptr;
  QListWidget* MapList = nullptr;
  QPushButton *AddBtn = nullptr, *RemoveBtn = nullptr, *EditBtn = nullptr, *SaveBtn = nullptr;
  QString MappingFileName() const;
  void AddBtnClick();
  void RemoveBtnClick();
  void EditBtnClick();
  bool SaveBtnClick();

 protected:
  void FormShow() override;
};

// "Schema and Mapping File Editor": the launcher of the two editors.
class TfmSchemaMain : public TForm {
  Q_OBJECT
 public:
  explicit TfmSchemaMain(QWidget* owner = nullptr);
  QPushButton* SchemaBtn = nullptr;
  QPushButton* MappingBtn = nullptr;
  // Opens the mapping editor for a schema file (asked when empty).
  void MappingBtnClick(const QString& schemaFile = QString());
};
