// The windows through which a user finds a person:
//
//   TfmClientLookup   "Select "           modal contact picker over LCLIENT
//   TfmClientList     "Client List"       non-modal list of clients or
//                                          dependents (the client window's List)
//   TfmClientSoundex  "Phonetic Search"   modal phonetic search by name or
//                                          company over CLIENT and DEPEND
//   TfmFindLastName   "Find"              last, first name and middle initial
//   TfmClientPhoneList "Select Phone Number "  a phone list the caller fills
//
//   auto* dlg = CreateForm<TfmClientLookup>(owner);
//   dlg->Edit1->setText(currentName);            // optional
//   if (dlg->ShowModal() == mrOk) use(dlg->ClientID, dlg->DependentID);
//   dlg->Free();
#pragma once

#include <QString>
#include <cstdint>

#include "clients/contact_key.h"
#include "platform/db/data_source.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TDBGrid;
class TFormStorage;

// The sort choices of the contact lookup (EditSortBy, index 0 to 6) and the
// LCLIENT column of each.
const QStringList& LookupSortCaptions();
const QStringList& LookupSortFields();

// The statement of the contact lookup for a sort choice (0 to 6).
QStringList LookupSql(int sortIndex);

class TfmClientLookup : public TForm {
  Q_OBJECT
 public:
  explicit TfmClientLookup(QWidget* owner = nullptr);
  ~TfmClientLookup() override;

  // The picked person after OK (0 at creation).
  int32_t ClientID = 0;
  int16_t DependentID = 0;

  TQuery qClient;  // over LCLIENT (dbKLDS); callers may replace its SQL before showing
  // The standard list is LCLIENT itself in the order of the sort choice, so
  // that the lookup opens at once however many contacts there are; a
  // caller's own statement (CustomSql) runs through qClient.
  TTable tClient;
  TDataSource DSclient;
  // The rows the grid shows (tClient, or qClient for a caller's statement).
  TDataSet& Contacts() { return CustomSql ? static_cast<TDataSet&>(qClient) : tClient; }
  TDBGrid* ContactGrid = nullptr;
  QLineEdit* Edit1 = nullptr;       // "&Search", hint "Last,First"
  QComboBox* EditSortBy = nullptr;  // LookupSortCaptions()
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // Set by callers that replaced qClient's text: FormShow opens it as it is
  // instead of building the statement from the sort choice.
  bool CustomSql = false;

  void EditSortByClick();
  void Edit1Change();
  void OKBtnClick();
  void ContactGridDblClick();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  void openQuery();
  TFormStorage* storage_ = nullptr;
};

// The client list's sort choices (SortBy, index 0 to 8).
const QStringList& ClientListSortNames();

class TfmClientList : public TForm {
  Q_OBJECT
 public:
  explicit TfmClientList(QWidget* owner = nullptr);
  ~TfmClientList() override;

  TTable DBclient;  // CLIENT
  TTable DBdepend;  // DEPEND
  TDataSource DSclient;
  TDataSource DSdepend;
  TDBGrid* Grid = nullptr;
  QRadioButton* ClientsRadio = nullptr;     // " C&lients"
  QRadioButton* DependentsRadio = nullptr;  // " &Dependents"
  QButtonGroup* RadioGroup1 = nullptr;      // 0 clients, 1 dependents
  QLineEdit* SearchText = nullptr;          // "&Search"
  QComboBox* SortBy = nullptr;              // "Sort B&y"
  QPushButton* SelectBtn = nullptr;         // "S&elect"
  QPushButton* CloseBtn = nullptr;          // "&Close"

  bool ShowingDependents() const;
  TTable& GridTable();
  void SortByChange();
  void RadioGroup1Click();
  void SearchTextChange();
  void SelectBtnClick();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  // The grid's columns; with sortFirst, the sort order's columns go to the
  // front (another order chosen), else they stay as the user left them.
  void showColumns(bool sortFirst);
  TFormStorage* storage_ = nullptr;
  bool changingSort_ = false;
};

extern TfmClientList* fmClientList;

// Phonetic search of one table: the rows of CLIENT or DEPEND (tableName)
// whose name or company code equals the Soundex of the value, as
// (text, key) pairs; text is "Last, First MI" for names, the company for
// companies.
struct TSoundexHit {
  QString text;
  TContactKey key;
};
std::vector<TSoundexHit> SoundexSearch(const QString& databaseName, const QString& tableName,
                                       const QString& value, bool byCompany);

class TfmClientSoundex : public TForm {
  Q_OBJECT
 public:
  explicit TfmClientSoundex(QWidget* owner = nullptr);

  QLineEdit* SearchValue = nullptr;  // "&Search Value"
  QRadioButton* SearchByName = nullptr;     // "&Name"
  QRadioButton* SearchByCompany = nullptr;  // "C&ompany"
  QPushButton* BitBtnShow = nullptr;        // "Display Matching Names"
  QListWidget* ResultList = nullptr;        // items carry a TContactKey (Qt::UserRole)
  QPushButton* OKBtn = nullptr;             // "&Go To"
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QString DatabaseName = QStringLiteral("dbKLDS");

  void SearchValueExit();
  // The key of the selected result (ClientID 0 when none).
  TContactKey SelectedKey() const;
};

class TfmFindLastName : public TForm {
  Q_OBJECT
 public:
  explicit TfmFindLastName(QWidget* owner = nullptr);
  QLineEdit* Edit1 = nullptr;  // "&Last Name"
  QLineEdit* Edit2 = nullptr;  // "&First Name"
  QLineEdit* Edit3 = nullptr;  // "&Middle Initial" (upper case)
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 protected:
  void FormShow() override;
};

class TfmClientPhoneList : public TForm {
  Q_OBJECT
 public:
  explicit TfmClientPhoneList(QWidget* owner = nullptr);
  ~TfmClientPhoneList() override;
  TMemTable tblPhoneList;  // PhoneType (10), PhoneNumber (12)
  TDataSource DSphoneList;
  TDBGrid* Grid = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
};
