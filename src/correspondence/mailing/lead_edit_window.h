// "Mass Mailing Information": keeps the mailing lists. A list is opened,
// created, closed or deleted from the menu; its rows are edited one at a
// time on the General tab with their notes on the Notes tab, and the whole
// list is browsed, searched and sorted on the List View tab.
#pragma once

#include <QStringList>

#include "core/zipcodes/zip_lookup.h"
#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TDBEdit;
class TDBDateEdit;
class TDBGrid;
class TDBText;
class TFormStorage;
class TRichEditPanel;

class TfmLeadEdit : public TForm {
  Q_OBJECT
 public:
  explicit TfmLeadEdit(QWidget* owner = nullptr);
  ~TfmLeadEdit() override;

  // The open list (closed and nameless when none is open).
  TTable DBlead;
  TDataSource DSlead;
  TZipLookup DBzip;  // ZIPCODE of dbSHARED, open while the window is
  QString BaseCaption;

  // --- list commands
  void New1Click();
  void Open1Click();
  void Close1Click();
  void Delete1Click();
  // Opens a list by name at its first row; false (message shown) on failure.
  bool OpenList(const QString& name);
  // --- row commands
  void AddBtnClick();
  void DeleteBtnClick();
  void FirstBtnClick();
  void NextBtnClick();
  void PriorBtnClick();
  void LastBtnClick();
  void FindBtnClick();
  void SaveBtnClick();
  void CancelBtnClick();
  void SearchEditChange(const QString& text);
  // Sort order: 0 Record ID, 1 Company, 2 Name, 3 Zip Code.
  void SortBy(int item);
  // Adds a tag word to the row's Tag (comma-separated, as the column holds).
  void AddTag(const QString& entry);
  void TagBtnClick();
  void DialHomeBtnClick();
  void DialOfficeBtnClick();
  void RouteMap1Click();
  void AreaMap1Click();
  void FindAddress1Click();
  void FindAddressFor(const QString& number);
  void PanelGeneralDblClick();
  // Import... : rows from a text file (asked when `file` is empty).
  void ImportCommand(const QString& file = QString());
  // Copies the current row (Client button) or every row into new clients.
  void XferToClientClick();
  void CopyAllToClient1Click();
  // The list outputs: 0 Reports, 1 Mail Merge, 2 Labels, 3 Envelopes, 4 Fax Merge.
  void ListOutputClick(int output);

  // Web pages of the map commands (shown by the shell; tests read them).
  QString RouteMapUrl() const;
  QString AreaMapUrl() const;
  static QString ReverseDirectoryUrl(const QString& number);

  // Controls by their component names.
  QMenuBar* MenuBar = nullptr;
  QMenu* MassMailingMenu = nullptr;
  QAction *New1 = nullptr, *Open1 = nullptr, *Close1 = nullptr, *Delete1 = nullptr, *Exit1 = nullptr;
  QAction* SortItems[2][4] = {};  // menu and sort button, items 0..3
  QToolButton* SortMenuRxSBtn = nullptr;
  QToolButton* MapSBtn = nullptr;
  QAction* PrintItems[5] = {};  // Print > Reports ... Fax Merge
  QAction *RouteMap1 = nullptr, *AreaMap1 = nullptr, *FindAddress1 = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QWidget* PanelGeneral = nullptr;
  QWidget* PanelButtons = nullptr;
  QList<QPushButton*> RowButtons;  // in their order on the panel
  QPushButton *AddBtn = nullptr, *DeleteBtn = nullptr, *FirstBtn = nullptr, *NextBtn = nullptr,
              *PriorBtn = nullptr, *LastBtn = nullptr, *FindBtn = nullptr, *ClientBtn = nullptr,
              *SaveBtn = nullptr, *CancelBtn = nullptr, *HelpBtn = nullptr;
  TDBEdit *db_last_name = nullptr, *db_first_name = nullptr, *db_mi = nullptr, *db_title = nullptr,
          *db_greeting = nullptr, *db_company = nullptr, *db_address1 = nullptr, *db_address2 = nullptr,
          *db_city = nullptr, *db_state = nullptr, *db_zip_code = nullptr, *db_plus_four = nullptr,
          *db_phone_home = nullptr, *db_phone_office = nullptr, *db_phone_fax = nullptr, *db_email = nullptr,
          *db_ssn = nullptr, *db_tag = nullptr;
  TDBDateEdit* db_dob = nullptr;
  TDBText* db_age = nullptr;
  TDBText* db_client_id = nullptr;
  QPushButton *TagBtn = nullptr, *DialHomeBtn = nullptr, *DialOfficeBtn = nullptr;
  TRichEditPanel* NotesPanel = nullptr;
  QAction* NotesSaveBtn = nullptr;    // "Save Changes" on the notes' tool panel
  QAction* NotesCancelBtn = nullptr;  // "Cancel Changes"
  QLineEdit* SearchEdit = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  // Picks an entry of the TAGS reference list; "" when none was chosen.
  // The reference-list editor is plugged in by whoever provides it.
  static std::function<QString(QWidget* owner)> PickTag;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  void FormDeactivate() override;
  void FormClose(TCloseAction& action) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool needList() const;
  void updateCaption();
  void updateButtons();
  void layoutRowButtons();
  void setFieldLook();
  void loadNotes();
  void storeNotes();
  void moveKeyColumnsFirst();
  void zipChanged();
  void dial(const QString& number);
  int sortItem_ = 2;
  bool loadingNotes_ = false;
};

extern TfmLeadEdit* fmLeadEdit;
