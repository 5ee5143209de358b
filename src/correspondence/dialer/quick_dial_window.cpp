/*
 * A window over the QDIAL phone book: a grid and navigator browse the entries, the Number box
 * holds the current entry's number for the Dial button, and a rich-text panel shows that entry's
 * note. rowChanged copies the number and note from the current row whenever the data source
 * scrolls or changes, and the loading_ flag keeps those loads from being taken as user typing.
 * Typing in the note puts the row into edit, and BeforePost writes the panel's RTF into the Notes
 * field. FormCreate opens the table and creates the form storage that FormShow restores and
 * FormClose saves, so FormCreate has to run before the other two.
 */
#include "correspondence/dialer/quick_dial_window.h"

#include <QMenu>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "correspondence/dialer/dialer_form.h"
#include "platform/db/db_error.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_navigator.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"

// The single open quick-dial window, or null; the destructor clears it only while it still points
// at the window being destroyed.
TfmQuickDial* fmQuickDial = nullptr;

TfmQuickDial::TfmQuickDial(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmQuickDial"));
  SetCaption(QStringLiteral("Quick Dial"));
  HelpContext = 4102;
  auto* lay = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* numberLabel = new QLabel(QStringLiteral("Number"), this);
  cNumber = new QLineEdit(this);
  cNumber->setObjectName(QStringLiteral("cNumber"));
  cNumber->setAccessibleName(QStringLiteral("Number"));
  numberLabel->setBuddy(cNumber);
  DialBtn = new QPushButton(QStringLiteral("&Dial"), this);
  DialBtn->setObjectName(QStringLiteral("DialBtn"));
  DialBtn->setAccessibleName(QStringLiteral("Dial"));
  CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  CloseBtn->setAccessibleName(QStringLiteral("Close"));
  top->addWidget(numberLabel);
  top->addWidget(cNumber, 1);
  top->addWidget(DialBtn);
  top->addWidget(CloseBtn);
  lay->addLayout(top);

  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  auto* gridBox = new QWidget(Splitter1);
  auto* gridLay = new QVBoxLayout(gridBox);
  gridLay->setContentsMargins(0, 0, 0, 0);
  auto* gridLabel = new QLabel(QStringLiteral("&Quick Dial Numbers"), gridBox);
  DBGrid1 = new TDBGrid(gridBox);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setAccessibleName(QStringLiteral("Quick Dial Numbers"));
  gridLabel->setBuddy(DBGrid1);
  DBNavigator1 = new TDBNavigator(gridBox);
  DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
  DBNavigator1->setAccessibleName(QStringLiteral("Navigator"));
  gridLay->addWidget(gridLabel);
  gridLay->addWidget(DBGrid1, 1);
  gridLay->addWidget(DBNavigator1);
  NotesPanel = new TRichEditPanel(Splitter1);
  NotesPanel->setObjectName(QStringLiteral("NotesPanel"));
  NotesPanel->setAccessibleName(QStringLiteral("Notes"));
  // A phone book's note: a short tool bar, and a pop-up menu of the font and
  // the page setup.
  NotesPanel->showToolsOnly({"PrintWPToolButton", "PrinterSetupWPToolButton", "FitWidthSBtn", "FitHeightSBtn",
                             "ZoomInSBtn", "ZoomOutSBtn", "BoldWPToolButton", "ItalicWPToolButton",
                             "UnderlineWPToolButton", "AlignLeftWPToolButton", "AlignCenterWPToolButton",
                             "AlignFullWPToolButton", "AlignRightWPToolButton", "CopyWPToolButton", "CutWPToolButton",
                             "PasteWPToolButton", "SelectAllWPToolButton"});
  NotesPanel->PopupMenu1->clear();
  NotesPanel->PopupMenu1->addAction(NotesPanel->commandAction(QStringLiteral("Font1"), QStringLiteral("Change &Font"),
                                                              NotesPanel->PopupMenu1));
  NotesPanel->PopupMenu1->addAction(NotesPanel->commandAction(QStringLiteral("PageSetup1"), QStringLiteral("Page &Setup"),
                                                              NotesPanel->PopupMenu1));
  lay->addWidget(Splitter1, 1);

  // Ties DBqdial to the QDIAL table of dbKLDS with DSqdial as its source; the grid and navigator
  // are then bound to the same DSqdial, so all three follow one current row.
  DeclareTables({{DBqdial, "dbKLDS", "QDIAL", {.source = &DSqdial}}});
  DBGrid1->setDataSource(&DSqdial);
  DBNavigator1->setDataSource(&DSqdial);

  connect(DialBtn, &QPushButton::clicked, this, [this] { DialBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });
  // Both a move to another row and a change of the whole data set re-sync the Number box and the
  // note.
  connect(&DSqdial, &TDataSource::scrolled, this, [this] { rowChanged(); });
  connect(&DSqdial, &TDataSource::dataSetChanged, this, [this] { rowChanged(); });
  // Typing in the note puts the entry into edit; the note is stored with the
  // entry's post.
  connect(NotesPanel, &TRichEditPanel::modificationChanged, this, [this](bool modified) {
    // A cleared modified flag, a load made by rowChanged (loading_ set) or a closed table must not
    // start an edit.
    if (!modified || loading_ || !DBqdial.Active()) return;
    try {
      // Only a browsing table that has a row goes into edit: in edit or insert the row is already
      // being changed, and an empty table has no row to edit.
      if (DBqdial.State() == dsBrowse && !DBqdial.IsEmpty()) DBqdial.Edit();
    } catch (const EDatabaseError& e) {
      MessageDlg(e.Message(), mtError, mbOK);
    }
  });
  // The note is written only when the panel was changed, so posting a row whose note was not
  // touched leaves its Notes field as it was; the RTF bytes go in as Latin-1, matching the
  // toLatin1 in rowChanged.
  DBqdial.BeforePost = [this](TDataSet& ds) {
    if (NotesPanel->isModified()) ds.FieldByName(QStringLiteral("Notes"))->setAsString(QString::fromLatin1(NotesPanel->rtf()));
  };
  // Clearing the flag after a post lets the next keystroke in the note raise modificationChanged
  // again and put the row back into edit.
  DBqdial.AfterPost = [this](TDataSet&) { NotesPanel->setModified(false); };
  // A cancel reloads the row, so the panel drops the note typed since the edit began.
  DBqdial.AfterCancel = [this](TDataSet&) { rowChanged(); };
  resize(520, 460);
}

TfmQuickDial::~TfmQuickDial() {
  if (fmQuickDial == this) fmQuickDial = nullptr;
}

void TfmQuickDial::FormCreate() {
  try {
    // A failed open is reported and the window still opens; rowChanged then sees the table
    // inactive and leaves the controls empty.
    DBqdial.Open();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
  // Notes are shown in the panel below, not in the grid.
  DBGrid1->setColumnVisible(QStringLiteral("Notes"), false);
  FormStorage1 = new TFormStorage(this, QStringLiteral("QuickDialWindow"));
  // The notes panel's height is kept under "NotesHeight", so the splitter's division comes back on
  // the next open.
  FormStorage1->KeepSize(NotesPanel, Qt::Vertical, QStringLiteral("NotesHeight"));
  // The first sync, as the table may already be on a row before any scroll signal arrives.
  rowChanged();
}

void TfmQuickDial::FormShow() {
  // FormStorage1 exists only after FormCreate; the check keeps a show without it from
  // dereferencing null.
  if (FormStorage1) {
    FormStorage1->RestorePlacement();
  }
}

void TfmQuickDial::rowChanged() {
  // While the row is in edit or insert, the controls hold the user's input and must not be
  // overwritten from the record.
  if (!DBqdial.Active() || DBqdial.State() == dsEdit || DBqdial.State() == dsInsert) {
    // A row being inserted starts with an empty note; loading_ is set around the load so that
    // clearing it does not trigger an edit.
    if (DBqdial.State() == dsInsert && !loading_) {
      loading_ = true;
      NotesPanel->loadRtf(QByteArray());
      NotesPanel->setModified(false);
      loading_ = false;
    }
    return;
  }
  loading_ = true;
  // On an empty table both the number and the note are cleared rather than read from a row that
  // does not exist.
  const bool empty = DBqdial.IsEmpty();
  cNumber->setText(empty ? QString() : DBqdial.FieldByName(QStringLiteral("Number"))->AsString());
  NotesPanel->loadRtf(empty ? QByteArray() : DBqdial.FieldByName(QStringLiteral("Notes"))->AsString().toLatin1());
  NotesPanel->setModified(false);
  loading_ = false;
}

void TfmQuickDial::DialBtnClick() {
  ShowDialer(this, cNumber->text());
  // Focus returns to the Number box so another number can be typed right after dialling.
  cNumber->setFocus();
}

void TfmQuickDial::FormClose(TCloseAction& action) {
  Q_UNUSED(action);
  if (FormStorage1) {
    // The placement is saved before the table is closed, matching the restore in FormShow.
    FormStorage1->SavePlacement();
  }
  DBqdial.Close();
}
