/*
 * A document editor window built around one rich-text panel, wpMemo1, plus a second tool bar for
 * alignment and zoom. The constructor creates the panel before buildMenus, which adds the Document
 * menu and then the shared document menus; the tool bars then borrow actions from those menus by
 * name. New, Close, Open and closing the window all pass through SaveChangesPrompt. Every
 * successful save or load clears the panel's modified flag and calls markChanged, which swaps
 * PagePrefix and rewrites the status bar's page panel. A shared timer and the caret's moves both
 * drive UpdateStatus.
 */
#include "correspondence/wordproc/wordproc_window.h"

#include "correspondence/wordproc/document_menus.h"

#include <QActionGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextCursor>
#include <QToolBar>
#include <QVBoxLayout>

#include "clients/lookup/client_lookup.h"
#include "core/main/main_window.h"
#include "correspondence/notes/merge_fields.h"
#include "correspondence/notes/notes_defaults.h"
#include "correspondence/notes/notes_dialogs.h"
#include "platform/db/table.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/richtext/tool_pictures.h"
#include "platform/ui/menu_item.h"
#include "platform/ui/control_names.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/timer_list.h"
#include "platform/win/ini_file.h"

// The single window instance. RegisterWordProcessorCommands hands it to the main window by
// reference, and the destructor clears it only while it still points at the object going away.
TfmWordp* fmWordp = nullptr;

namespace {
const QString kCategory = QStringLiteral("WordProcessing");
const QString kCaptionPrefix = QStringLiteral("Word Processing - ");
const QString kPagePrefix = QStringLiteral(" Page ");
// The leading asterisk in the page panel marks unsaved changes.
const QString kChangedPagePrefix = QStringLiteral("* Page ");
}  // namespace

TfmWordp::TfmWordp(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmWordp"));
  SetCaption(QLatin1String(kWordProcessingUntitled));
  HelpContext = kWordProcessorHelpContext;
  PagePrefix = kPagePrefix;
  wpMemo1 = Named(new TRichEditPanel(this), "wpMemo1", QStringLiteral("Document"));
  wpMemo1->Category = kCategory;
  // Pages shown as on paper at 100 %, no word wrap, Arial 12.
  RichDocument blank;
  blank.setDefaultFont(QFont(QStringLiteral("Arial"), 12));
  wpMemo1->setDocument(blank);
  wpMemo1->WordWrap1Click();  // word wrap off
  wpMemo1->setLayoutMode(TLayoutMode::Layout);
  wpMemo1->setZoom(100);
  AskOpenFileName = [this] {
    // DocumentFolder is read each time the dialog opens, not when the lambda is made, so it picks
    // up the folder that FormCreate loads later.
    QFileDialog dlg(this, QStringLiteral("Open"), DocumentFolder,
                    QStringLiteral("Rich Text (*.RTF *.rtf);;Text (*.TXT *.txt);;All Files (*)"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(QStringLiteral("RTF"));
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
  };
  AskSaveFileName = [this] {
    QFileDialog dlg(this, QStringLiteral("Save"), DocumentFolder,
                    QStringLiteral("Rich Text (*.RTF *.rtf);;Plain Text (*.TXT *.txt);;All Files (*)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("RTF"));
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
  };
  // This call must follow the panel's creation, since the menus wrap its commands. It must also
  // come before the tool loops below, which look up their actions by name in the menu bar.
  buildMenus();
  // The first tool panel also holds the document's own commands (new,
  // open, save, close) and bullets, numbering, indent, borders and links.
  QToolBar* bar1 = wpMemo1->WPToolPanel1;
  auto addTool = [bar1](QAction* a, const QString& caption, QAction* before) {
    bar1->insertAction(before, a);
    if (QWidget* w = bar1->widgetForAction(a)) {
      w->setObjectName(a->objectName() + QStringLiteral("Tool"));
      w->setAccessibleName(caption);
      w->setToolTip(caption);
    }
  };
  // The tooltip is the menu caption without its mnemonic and ellipsis, so "&Open..." becomes
  // "Open". Each tool goes in before NormalAction, so the four keep this order ahead of it.
  for (const char* name : {"New1", "Open1", "Save1", "Close1"}) {
    QString caption = Action(QLatin1String(name))->text();
    caption.remove(QLatin1Char('&')).remove(QStringLiteral("..."));
    addTool(Action(QLatin1String(name)), caption, wpMemo1->NormalAction);
  }
  // Bullets and numbering land before the date-and-time tool; indent, borders and hyperlink land
  // before zoom in.
  for (const char* name : {"BulletsSBtn", "NumberingSBtn"})
    addTool(wpMemo1->Command(QLatin1String(name)), wpMemo1->Command(QLatin1String(name))->text(),
            wpMemo1->InsertDateTimeAction);
  for (const char* name : {"IndentSBtn", "BordersSBtn", "HyperlinkSBtn"})
    addTool(wpMemo1->Command(QLatin1String(name)), wpMemo1->Command(QLatin1String(name))->text(), wpMemo1->ZoomInAction);
  // The second tool bar, placed in the window's own layout, holds Exit, the date-and-time button,
  // Page Setup, the alignment combo and the zoom box.
  auto* bar2 = new QToolBar(this);
  bar2->setObjectName(QStringLiteral("WPToolPanel2"));
  bar2->setToolButtonStyle(Qt::ToolButtonIconOnly);
  bar2->setIconSize(bar1->iconSize());
  // The icons are set on the Document menu's actions, so they show in the menu as well as on this
  // bar.
  Action(QStringLiteral("Exit1"))->setIcon(ToolPicture(QStringLiteral("application-exit")));
  Action(QStringLiteral("PageSetup1"))->setIcon(ToolPicture(QStringLiteral("document-page-setup")));
  bar2->setAccessibleName(QStringLiteral("Tool Panel 2"));
  bar2->addAction(Action(QStringLiteral("Exit1")));
  bar2->addAction(wpMemo1->commandAction(QStringLiteral("InsertDateTimeButton"), QStringLiteral("Insert Current Date And Time"), bar2));
  bar2->addAction(Action(QStringLiteral("PageSetup1")));
  AlignmentCombo = Named(new QComboBox(bar2), "AlignmentCombo", QStringLiteral("Alignment"));
  AlignmentCombo->addItems({QStringLiteral("Left"), QStringLiteral("Centered"), QStringLiteral("Right"), QStringLiteral("Justified")});
  bar2->addWidget(AlignmentCombo);
  // activated fires only on a user's choice. The index picks the panel's alignment command from
  // the array below, which follows the combo's item order, and focus then returns to the editor.
  connect(AlignmentCombo, &QComboBox::activated, this, [this](int i) {
    static const char* const tools[] = {"AlignLeftWPToolButton", "AlignCenterWPToolButton", "AlignRightWPToolButton",
                                        "AlignFullWPToolButton"};
    wpMemo1->Command(QLatin1String(tools[i]))->trigger();
    wpMemo1->WPT->setFocus();
  });
  connect(wpMemo1->WPT, &QTextEdit::cursorPositionChanged, this, [this] {
    // Only the horizontal bits count, and anything not centred, right or justified shows as Left.
    // Text that is right-aligned and vertically centred masks to AlignRight, which is index 2.
    const Qt::Alignment a = wpMemo1->WPT->alignment() & Qt::AlignHorizontal_Mask;
    // Keeps the combo's signals quiet while it is set to follow the caret.
    const QSignalBlocker block(AlignmentCombo);
    AlignmentCombo->setCurrentIndex(a == Qt::AlignHCenter ? 1 : a == Qt::AlignRight ? 2 : a == Qt::AlignJustify ? 3 : 0);
  });
  bar2->addWidget(new QLabel(QStringLiteral("Zoom"), bar2));
  ZoomEdit = Named(new QSpinBox(bar2), "ZoomEdit", QStringLiteral("Zoom"));
  // setValue clamps values outside 10 to 500, including a zoom that the panel reports back.
  ZoomEdit->setRange(10, 500);
  ZoomEdit->setSuffix(QStringLiteral(" %"));
  ZoomEdit->setValue(wpMemo1->zoom());
  bar2->addWidget(ZoomEdit);
  connect(ZoomEdit, qOverload<int>(&QSpinBox::valueChanged), this, [this](int z) { wpMemo1->setZoom(z); });
  // The link runs both ways. setValue with an unchanged value emits no valueChanged, so a zoom
  // echoed back does not set the panel again.
  connect(wpMemo1, &TRichEditPanel::zoomChanged, ZoomEdit, &QSpinBox::setValue);
  auto* v = new QVBoxLayout(this);
  v->setMenuBar(MainMenu1);
  v->addWidget(bar2);
  v->addWidget(wpMemo1, 1);
  // Every flip of the panel's modified flag swaps the status prefix between " Page " and "* Page
  // ".
  connect(wpMemo1, &TRichEditPanel::modificationChanged, this, [this](bool m) { markChanged(m); });
  // Runs after the panel's own refresh, which writes the page without the
  // change mark.
  connect(wpMemo1->WPT, &QTextEdit::cursorPositionChanged, this, [this] { UpdateStatus(); });
  // The pop-up menu's Merge Print asks for the person to merge with.
  disconnect(wpMemo1->Command(QStringLiteral("MergePrint1")), &QAction::triggered, wpMemo1, nullptr);
  connect(wpMemo1->Command(QStringLiteral("MergePrint1")), &QAction::triggered, this, [this] { MergePrint1Click(); });
  resize(820, 640);
}

TfmWordp::~TfmWordp() {
  if (fmWordp == this) fmWordp = nullptr;
}

// The window's own Ini wins, then the main window's user settings. The result is null when neither
// exists, and every caller then skips its read.
TIniFile* TfmWordp::ini() const { return Ini ? Ini : (fmMain ? fmMain->UserIni() : nullptr); }

// Searches the menu bar's descendants by object name and returns null when none matches.
QAction* TfmWordp::Action(const QString& name) const { return MainMenu1->findChild<QAction*>(name); }

void TfmWordp::buildMenus() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  // The window's own commands.
  auto item = [this](QMenu* m, const char* name, const QString& caption, auto slot, const QKeySequence& key = {}) {
    return AddWindowMenuItem(m, this, name, caption, slot, key);
  };
  TRichEditPanel* p = wpMemo1;
  // The Document menu comes first, and AddDocumentMenus appends its menus after it.
  QMenu* doc = MainMenu1->addMenu(QStringLiteral("&Document"));
  item(doc, "New1", QStringLiteral("&New"), [this] { New1Click(); }, QKeySequence(QStringLiteral("Ctrl+N")));
  item(doc, "Open1", QStringLiteral("&Open..."), [this] { Open1Click(); }, QKeySequence(QStringLiteral("Ctrl+O")));
  item(doc, "Close1", QStringLiteral("&Close"), [this] { Close1Click(); });
  item(doc, "Save1", QStringLiteral("&Save"), [this] { Save1Click(); }, QKeySequence(QStringLiteral("Ctrl+S")));
  item(doc, "SaveAs1", QStringLiteral("Save &As..."), [this] { SaveAs1Click(); });
  doc->addSeparator();
  item(doc, "Properties1", QStringLiteral("Proper&ties..."), [this] {
    // The document counts as changed only when the dialog reports an edit.
    if (EditDocumentProperties(this, wpMemo1->document())) wpMemo1->setModified(true);
  });
  p->addCommandItems(doc, this, {{"PageSetup1", "PageSetup1", "Page Set&up..."},
                                 {"PrinterSetup1", "PrinterSetupWPToolButton", "Printer S&etup..."},
                                 {"Print1", "PrintWPToolButton", "&Print"},
                                 {"PrintPageRange1", "PrintPageRange1", "Print Page &Range"}});
  doc->addSeparator();
  item(doc, "Exit1", QStringLiteral("E&xit Word Processing"), [this] { Close(); });

  const TDocumentMenus menus = AddDocumentMenus(*p, MainMenu1, this, TDocumentWindow::WordProcessor);
  // Insert > File starts in the document folder as it stands at each use.
  connect(menus.insert, &QMenu::aboutToShow, this, [this, p] {
    // Without a settings file, the panel keeps the folder it had.
    if (TIniFile* f = ini()) p->documentFolder = f->ReadString(QStringLiteral("Directories"), QStringLiteral("Document"), QString());
  });
  // Change Case sits at the end of Format, owned by that menu, and no code here enables it.
  QAction* changeCase = new QAction(QStringLiteral("&Change Case..."), menus.format);
  changeCase->setObjectName(QStringLiteral("ChangeCase1"));
  changeCase->setEnabled(false);
  menus.format->addAction(changeCase);
}

void TfmWordp::FormCreate() {
  // Without a settings file, DocumentFolder keeps its previous value (empty for a new window), and
  // the panel gets the same value.
  if (TIniFile* f = ini()) DocumentFolder = f->ReadString(QStringLiteral("Directories"), QStringLiteral("Document"), QString());
  wpMemo1->documentFolder = DocumentFolder;
  if (fmMain && fmMain->RxTimerList1) {
    // The timer comes by name from the main window's shared list. Without it, the status follows
    // only caret moves, activation and changes.
    timer_ = fmMain->RxTimerList1->Find(QStringLiteral("WPTimer1"));
    if (timer_) {
      timer_->SetOnTimer([this] { UpdateStatus(); }, this);
      timer_->SetEnabled(true);
    }
  }
  // The View menu's checks (each restored as the user's click, so the
  // editor follows) and the zoom.
  storage_ = new TFormStorage(this, QStringLiteral("WordProcessorWindow"));
  // Names with no action in the menu bar are skipped rather than stored.
  for (const char* n : {"Ruler1", "ShowNumbers1", "Inches1", "Centimeters1", "StatusBarShow1", "StatusBarHide1",
                        "ToolbarShow1", "ToolbarHide1", "WordWrap1", "Normal1", "Layout1", "FullLayout1", "PageGap1",
                        "ManualPageBreak1"})
    if (QAction* a = Action(QLatin1String(n))) storage_->KeepCheck(a, QLatin1String(n));
  storage_->KeepText(ZoomEdit, QStringLiteral("Zoom"));
  // Storage is switched on only after every check and the zoom are registered.
  storage_->SetActive(true);
}

void TfmWordp::applyDefaults() {
  if (TIniFile* f = ini()) ApplyWPDefaults(*wpMemo1, *f, kCategory);
}

void TfmWordp::FormShow() {
  // Defaults are applied before the modified flag is cleared, so they do not count as an edit.
  applyDefaults();
  wpMemo1->setModified(false);
  markChanged(false);
  wpMemo1->WPT->setFocus();
}

void TfmWordp::FormActivate() {
  // The status timer runs only while the window is active; deactivation and close stop it.
  if (timer_) timer_->SetEnabled(true);
  wpMemo1->WPT->setFocus();
  UpdateStatus();
}

void TfmWordp::FormDeactivate() {
  if (timer_) timer_->SetEnabled(false);
}

// Closing goes on only when the prompt allows it. A cancelled save dialog or a failed save keeps
// the window open.
void TfmWordp::FormCloseQuery(bool& canClose) { canClose = SaveChangesPrompt(); }

void TfmWordp::FormClose(TCloseAction&) {
  if (timer_) timer_->SetEnabled(false);
}

void TfmWordp::UpdateStatus() {
  // The panel fills its status panels first, and panel 12 is then overwritten with the prefix and
  // the caret's page: "* Page 3" for unsaved changes on page three. If that panel is missing, the
  // text stays as the panel wrote it.
  wpMemo1->StatusBarTimer();
  if (QLabel* l = wpMemo1->statusPanel(12)) l->setText(PagePrefix + QString::number(wpMemo1->caretPage()));
}

void TfmWordp::markChanged(bool changed) {
  PagePrefix = changed ? kChangedPagePrefix : kPagePrefix;
  UpdateStatus();
}

void TfmWordp::setCaptionForFile() {
  // An untitled document gets the fixed untitled caption; otherwise the caption is the prefix plus
  // FileName exactly as stored.
  SetCaption(FileName.isEmpty() ? QLatin1String(kWordProcessingUntitled) : kCaptionPrefix + FileName);
}

bool TfmWordp::saveTo(const QString& path) {
  // On failure only the error is shown, and FileName, the caption and the modified flag stay as
  // they were.
  QString error;
  if (!wpMemo1->document().saveToFile(path, &error)) {
    MessageDlg(error, mtError, mbOK);
    return false;
  }
  wpMemo1->setModified(false);
  FileName = path;
  setCaptionForFile();
  markChanged(false);
  return true;
}

bool TfmWordp::SaveChangesPrompt() {
  // An unmodified document and a No answer both let the operation go on, and No discards the
  // edits. False comes only from a cancelled save dialog, or from a save that fails or leaves the
  // document modified.
  if (!wpMemo1->isModified()) return true;
  if (MessageDlg(QStringLiteral("Save Changes?"), mtConfirmation, mbYesNo) != mrYes) return true;
  QString path = FileName;
  if (path.isEmpty()) {
    path = AskSaveFileName();
    if (path.isEmpty()) return false;
  }
  return saveTo(path) && !wpMemo1->isModified();
}

void TfmWordp::resetDocument() {
  // Once OpenFile sets PlainTextMode, it is applied again to every fresh document, and nothing in
  // this window turns it off.
  RichDocument blank;
  blank.setDefaultFont(QFont(QStringLiteral("Arial"), 12));
  wpMemo1->setDocument(blank);
  if (PlainTextMode) wpMemo1->WPT->setAcceptRichText(false);
}

void TfmWordp::New1Click() {
  if (!SaveChangesPrompt()) return;
  resetDocument();
  FileName.clear();
  setCaptionForFile();
  applyDefaults();
  wpMemo1->setModified(false);
  markChanged(false);
  wpMemo1->WPT->setFocus();
}

// Closing a document leaves the window open with a new untitled one, through the same prompt.
void TfmWordp::Close1Click() { New1Click(); }

void TfmWordp::Open1Click() {
  const QString path = AskOpenFileName();
  if (path.isEmpty()) return;
  OpenFile(path);
}

bool TfmWordp::OpenFile(const QString& path) {
  // The name and caption change before the file is read, and the editor is emptied first.
  if (!SaveChangesPrompt()) return false;
  FileName = path;
  setCaptionForFile();
  markChanged(false);
  resetDocument();
  // Only a suffix other than RTF, compared without case, raises the question: "a.txt" asks, but
  // "a.Rtf" does not.
  if (QFileInfo(path).suffix().compare(QLatin1String("RTF"), Qt::CaseInsensitive) != 0 &&
      MessageDlgCaption(QStringLiteral("Loading file"), QStringLiteral("Switch off RTF formatting"), mtConfirmation, mbYesNo) == mrYes) {
    PlainTextMode = true;
    wpMemo1->WPT->setAcceptRichText(false);
  }
  RichDocument doc;
  QString error;
  if (!doc.loadFromFile(path, &error)) {
    MessageDlg(error.isEmpty() ? QStringLiteral("Unable to read %1").arg(path) : error, mtError, mbOK);
    return false;
  }
  if (PlainTextMode) {
    // In plain-text mode the formatting is dropped, and the file's page setup is saved around the
    // conversion and put back.
    const TPageSetup page = doc.page;
    doc.setPlainText(doc.toPlainText());
    doc.page = page;
  }
  wpMemo1->setDocument(doc);
  QTextCursor c = wpMemo1->WPT->textCursor();
  c.movePosition(QTextCursor::Start);
  wpMemo1->WPT->setTextCursor(c);
  wpMemo1->setModified(false);
  markChanged(false);
  wpMemo1->WPT->setFocus();
  return true;
}

void TfmWordp::Save1Click() {
  QString path = FileName;
  // An untitled document asks for a name, and Cancel saves nothing.
  if (path.isEmpty()) path = AskSaveFileName();
  if (path.isEmpty()) return;
  saveTo(path);
}

bool TfmWordp::SaveAsFile(const QString& path) {
  // Saves through the panel's SaveAs rather than saveTo, so no error dialog is shown here, and
  // false leaves the name and flag unchanged.
  if (!wpMemo1->SaveAs(path)) return false;
  wpMemo1->setModified(false);
  FileName = path;
  setCaptionForFile();
  markChanged(false);
  return true;
}

void TfmWordp::SaveAs1Click() {
  const QString path = AskSaveFileName();
  if (!path.isEmpty()) SaveAsFile(path);
}

bool TfmWordp::MergePrint(int clientId, int dependentId, QPrinter* printer) {
  TTable person;
  // The person is looked up in LCLIENT by client and dependent number, and the row found feeds the
  // merge fields while printing.
  DeclareTables({{person, "dbKLDS", "LCLIENT"}});
  person.Open();
  if (!person.FindKey({clientId, dependentId})) {
    MessageDlg(QStringLiteral("Unable to locate client record"), mtWarning, mbOK);
    return false;
  }
  wpMemo1->setMergeRow(&person, TMergeRowKind::Person);
  wpMemo1->print(printer, 1, PageRanges(), true);
  wpMemo1->mergeText = nullptr;
  return true;
}

void TfmWordp::MergePrint1Click() {
  auto* lookup = CreateForm<TfmClientLookup>(this);
  // A lookup closed with OK but no client (ID 0) counts as a cancel. The IDs are copied before the
  // form is freed.
  const bool ok = lookup->ShowModal() == mrOk && lookup->ClientID != 0;
  const int clientId = lookup->ClientID;
  const int dependentId = lookup->DependentID;
  lookup->Free();
  if (!ok) return;
  const auto& dialog = RichEditServices().printDialog;
  // Nothing prints when no print dialog service is registered or the user cancels the dialog.
  if (!dialog || !dialog(wpMemo1->printer(), this)) return;
  MergePrint(clientId, dependentId, wpMemo1->printer());
}

void RegisterWordProcessorCommands(TfmMain& main) {
  // Registers the window under WordProcessing1, with fmWordp as its instance slot and a factory
  // that parents it to the main window.
  main.RegisterChildWindow<TfmWordp>(QStringLiteral("WordProcessing1"), fmWordp,
                                     [&main] { return CreateForm<TfmWordp>(&main); });
}
