#include "correspondence/wordproc/wordproc_window.h"

#include <QActionGroup>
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
#include "core/dialogs/select_dt_format_dialog.h"
#include "core/main/main_window.h"
#include "correspondence/notes/merge_fields.h"
#include "correspondence/notes/notes_defaults.h"
#include "correspondence/notes/notes_dialogs.h"
#include "platform/db/table.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/control_names.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/timer_list.h"
#include "platform/win/ini_file.h"

TfmWordp* fmWordp = nullptr;

namespace {
const QString kCategory = QStringLiteral("WordProcessing");
const QString kCaptionPrefix = QStringLiteral("Word Processing - ");
const QString kPagePrefix = QStringLiteral(" Page ");
const QString kChangedPagePrefix = QStringLiteral("* Page ");
}  // namespace

std::optional<QString> PickDateTimeStamp(QWidget* owner) {
  TfmSelectDTFormat* f = CreateForm<TfmSelectDTFormat>(owner);
  const bool ok = f->ShowModal() == mrOk;
  const QString text = f->SelectedText();
  f->Free();
  if (!ok || text.isEmpty()) return std::nullopt;
  return text;
}

void ChooseFont(TRichEditPanel& editor, QWidget* owner) {
  if (editor.isReadOnly()) return;
  QTextCursor c = editor.WPT->textCursor();
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, c.charFormat().font(), owner, QStringLiteral("Font"));
  if (!ok) return;
  QTextCharFormat f;
  f.setFont(font);
  c.mergeCharFormat(f);
  editor.WPT->mergeCurrentCharFormat(f);
}

TfmWordp::TfmWordp(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmWordp"));
  SetCaption(QLatin1String(kWordProcessingUntitled));
  HelpContext = kWordProcessorHelpContext;
  PagePrefix = kPagePrefix;
  wpMemo1 = Named(new TRichEditPanel(this), "wpMemo1", QStringLiteral("Document"));
  wpMemo1->pickMergeField = [this] { return PickMergeField(this); };
  wpMemo1->pickDateTimeText = [this] { return PickDateTimeStamp(this); };
  // Pages shown as on paper at 98 %, no word wrap, Arial 12.
  RichDocument blank;
  blank.setDefaultFont(QFont(QStringLiteral("Arial"), 12));
  wpMemo1->setDocument(blank);
  wpMemo1->WPT->setLineWrapMode(QTextEdit::NoWrap);
  wpMemo1->setZoom(98);
  AskOpenFileName = [this] {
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
  buildMenus();
  auto* bar2 = new QToolBar(this);
  bar2->setObjectName(QStringLiteral("WPToolPanel2"));
  bar2->addAction(Action(QStringLiteral("Exit1")));
  bar2->addAction(QStringLiteral("Date/Time"), this, [this] { wpMemo1->InsertDateTimeButtonClick(); })
      ->setObjectName(QStringLiteral("InsertDateTimeBtn"));
  bar2->addAction(Action(QStringLiteral("PageSetup1")));
  bar2->addWidget(new QLabel(QStringLiteral("Zoom"), bar2));
  ZoomEdit = Named(new QSpinBox(bar2), "ZoomEdit", QStringLiteral("Zoom"));
  ZoomEdit->setRange(10, 500);
  ZoomEdit->setSuffix(QStringLiteral(" %"));
  ZoomEdit->setValue(wpMemo1->zoom());
  bar2->addWidget(ZoomEdit);
  connect(ZoomEdit, qOverload<int>(&QSpinBox::valueChanged), this, [this](int z) { wpMemo1->setZoom(z); });
  connect(wpMemo1->ZoomInAction, &QAction::triggered, this, [this] { ZoomEdit->setValue(wpMemo1->zoom()); });
  connect(wpMemo1->ZoomOutAction, &QAction::triggered, this, [this] { ZoomEdit->setValue(wpMemo1->zoom()); });
  auto* v = new QVBoxLayout(this);
  v->setMenuBar(MainMenu1);
  v->addWidget(bar2);
  v->addWidget(wpMemo1, 1);
  connect(wpMemo1, &TRichEditPanel::modificationChanged, this, [this](bool m) { markChanged(m); });
  // Runs after the panel's own refresh, which writes the page without the
  // change mark.
  connect(wpMemo1->WPT, &QTextEdit::cursorPositionChanged, this, [this] { UpdateStatus(); });
  wpMemo1->setContextMenuPolicy(Qt::NoContextMenu);
  wpMemo1->WPT->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(wpMemo1->WPT, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    QMenu m(this);
    m.addAction(QStringLiteral("&Bold"), wpMemo1->WPT, &TRichEdit::toggleBold);
    m.addAction(QStringLiteral("I&talic"), wpMemo1->WPT, &TRichEdit::toggleItalic);
    m.addAction(QStringLiteral("&Underline"), wpMemo1->WPT, &TRichEdit::toggleUnderline);
    m.addSeparator();
    for (const char* n : {"Cut1", "Copy1", "Paste1", "SelectAll1", "PageBreak1", "DateAndTime1", "MailMergeField1",
                          "Font1", "Paragraph1", "PageSetup1", "Defaults1"})
      m.addAction(Action(QLatin1String(n)));
    m.addAction(QStringLiteral("&Merge Print"), this, [this] { MergePrint1Click(); });
    m.exec(wpMemo1->WPT->mapToGlobal(p));
  });
  resize(820, 640);
}

TfmWordp::~TfmWordp() {
  if (fmWordp == this) fmWordp = nullptr;
}

TIniFile* TfmWordp::ini() const { return Ini ? Ini : (fmMain ? fmMain->UserIni() : nullptr); }

QAction* TfmWordp::Action(const QString& name) const { return MainMenu1->findChild<QAction*>(name); }

void TfmWordp::buildMenus() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  auto item = [this](QMenu* m, const char* name, const QString& caption, auto slot, const QKeySequence& key = {}) {
    QAction* a = m->addAction(caption);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) {
      a->setShortcut(key);
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      addAction(a);
    }
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  auto check = [](QAction* a, bool on) {
    a->setCheckable(true);
    a->setChecked(on);
    return a;
  };
  TRichEditPanel* p = wpMemo1;
  QMenu* doc = MainMenu1->addMenu(QStringLiteral("&Document"));
  item(doc, "New1", QStringLiteral("&New"), [this] { New1Click(); }, QKeySequence(QStringLiteral("Ctrl+N")));
  item(doc, "Open1", QStringLiteral("&Open..."), [this] { Open1Click(); }, QKeySequence(QStringLiteral("Ctrl+O")));
  item(doc, "Close1", QStringLiteral("&Close"), [this] { Close1Click(); });
  item(doc, "Save1", QStringLiteral("&Save"), [this] { Save1Click(); }, QKeySequence(QStringLiteral("Ctrl+S")));
  item(doc, "SaveAs1", QStringLiteral("Save &As..."), [this] { SaveAs1Click(); });
  doc->addSeparator();
  item(doc, "Properties1", QStringLiteral("Proper&ties..."), [this] {
    if (EditDocumentProperties(this, wpMemo1->document())) wpMemo1->setModified(true);
  });
  item(doc, "PageSetup1", QStringLiteral("Page Set&up..."), [p] { p->PageSetup1Click(); });
  item(doc, "PrinterSetup1", QStringLiteral("Printer S&etup..."), [this] {
    QPrintDialog dlg(wpMemo1->printer(), this);
    dlg.exec();
  });
  item(doc, "Print1", QStringLiteral("&Print"), [p] { p->PrintWPToolButtonClick(); });
  item(doc, "PrintPageRange1", QStringLiteral("Print Page &Range"), [p] { p->PrintPageRange1Click(); });
  doc->addSeparator();
  item(doc, "Exit1", QStringLiteral("E&xit Word Processing"), [this] { Close(); });

  QMenu* edit = MainMenu1->addMenu(QStringLiteral("&Edit"));
  item(edit, "Undo1", QStringLiteral("&Undo"), [p] { p->UndoWPToolButtonClick(); });
  item(edit, "Cut1", QStringLiteral("Cu&t"), [p] { p->Cut1Click(); }, QKeySequence(QStringLiteral("Ctrl+X")));
  item(edit, "Copy1", QStringLiteral("&Copy"), [p] { p->Copy1Click(); }, QKeySequence(QStringLiteral("Ctrl+C")));
  item(edit, "Paste1", QStringLiteral("&Paste"), [p] { p->Paste1Click(); }, QKeySequence(QStringLiteral("Ctrl+V")));
  item(edit, "SelectAll1", QStringLiteral("Select &All"), [p] { p->SelectAll1Click(); }, QKeySequence(QStringLiteral("Ctrl+A")));
  item(edit, "ClearAll1", QStringLiteral("Clear A&ll"), [p] { p->WPT->clear(); });
  item(edit, "ClearTabs1", QStringLiteral("Clear Ta&bs"), [p] { p->ClearTabsAll1Click(); });
  item(edit, "Find1", QStringLiteral("&Find..."), [p] { p->Find1Click(); }, QKeySequence(QStringLiteral("Ctrl+F")));
  item(edit, "FindNext1", QStringLiteral("Find &Next"), [p] { p->FindNext1Click(); }, QKeySequence(QStringLiteral("Ctrl+L")));
  item(edit, "Replace1", QStringLiteral("R&eplace..."), [p] { p->Replace1Click(); }, QKeySequence(QStringLiteral("Ctrl+R")));
  item(edit, "Defaults1", QStringLiteral("&Defaults..."), [this] { ShowWPSetup(this, kCategory, ini()); });

  QMenu* view = MainMenu1->addMenu(QStringLiteral("&View"));
  QMenu* style = view->addMenu(QStringLiteral("St&yle"));
  styleGroup_ = new QActionGroup(this);
  const std::pair<const char*, const char*> styles[] = {{"Normal1", "&Normal"},       {"Layout1", "&Layout"},
                                                        {"FullLayout1", "&Full Layout"}, {"PageGap1", "&Page Gap"},
                                                        {"ManualPageBreak1", "&Manual Page Break"}};
  for (const auto& [name, caption] : styles) {
    QAction* a = check(item(style, name, QLatin1String(caption), [] {}), QLatin1String(name) == QLatin1String("Layout1"));
    styleGroup_->addAction(a);
  }
  check(item(view, "Ruler1", QStringLiteral("&Ruler"), [this, p] { p->RulerShowClick(Action(QStringLiteral("Ruler1"))->isChecked()); }), true);
  QMenu* units = view->addMenu(QStringLiteral("Ruler &Units"));
  auto* unitGroup = new QActionGroup(this);
  unitGroup->addAction(check(item(units, "Inches1", QStringLiteral("&Inches"), [p] { p->Inches1Click(); }), true));
  unitGroup->addAction(check(item(units, "Centimeters1", QStringLiteral("&Centimeters"), [p] { p->Centimeters1Click(); }), false));
  check(item(units, "ShowNumbers1", QStringLiteral("Show &Numbers"), [p] { p->ShowNumbers1Click(); }), true);
  QMenu* toolbar = view->addMenu(QStringLiteral("&Toolbar"));
  auto* toolGroup = new QActionGroup(this);
  toolGroup->addAction(check(item(toolbar, "ToolbarShow1", QStringLiteral("&Show"), [p] { p->ToolbarShowClick(true); }), true));
  toolGroup->addAction(check(item(toolbar, "ToolbarHide1", QStringLiteral("&Hide"), [p] { p->ToolbarShowClick(false); }), false));
  QMenu* status = view->addMenu(QStringLiteral("&Status Bar"));
  auto* statusGroup = new QActionGroup(this);
  statusGroup->addAction(check(item(status, "StatusBarShow1", QStringLiteral("&Show"), [p] { p->StatusBarShowClick(true); }), true));
  statusGroup->addAction(check(item(status, "StatusBarHide1", QStringLiteral("&Hide"), [p] { p->StatusBarShowClick(false); }), false));
  check(item(view, "WordWrap1", QStringLiteral("&Word Wrap"), [p] { p->WordWrap1Click(); }), false);

  QMenu* insert = MainMenu1->addMenu(QStringLiteral("&Insert"));
  item(insert, "PageBreak1", QStringLiteral("Page &Break"), [p] { p->InsertPageBreak1Click(); });
  item(insert, "DateAndTime1", QStringLiteral("&Date and Time..."), [p] { p->DateAndTime1Click(); });
  item(insert, "Table1", QStringLiteral("&Table"), [p] { p->InsertTableAction->trigger(); });
  item(insert, "Symbol1", QStringLiteral("&Symbol..."), [p] { p->InsertSymbol1Click(); });
  item(insert, "InsertFile1", QStringLiteral("&File..."), [this, p] {
    if (TIniFile* f = ini()) p->documentFolder = f->ReadString(QStringLiteral("Directories"), QStringLiteral("Document"), QString());
    p->InsertFile1Click();
  });
  QMenu* picture = insert->addMenu(QStringLiteral("&Picture"));
  item(picture, "LinkToFile1", QStringLiteral("&Link To File..."), [p] { p->InsertPicture1Click(); });
  item(picture, "EmbedInText1", QStringLiteral("&Embed in text..."), [p] { p->InsertPicture1Click(); });
  item(insert, "MailMergeField1", QStringLiteral("&Mail Merge Field..."), [this] { MailMergeField1Click(); });

  QMenu* format = MainMenu1->addMenu(QStringLiteral("F&ormat"));
  item(format, "Font1", QStringLiteral("&Font..."), [this, p] { ChooseFont(*p, this); }, QKeySequence(Qt::Key_F9));
  item(format, "Paragraph1", QStringLiteral("&Paragraph..."), [p] { p->FormatParagraph1Click(); }, QKeySequence(Qt::Key_F8));
  item(format, "Tabs1", QStringLiteral("&Tabs..."), [p] { p->FormatTabs1Click(); });
  item(format, "Bullets1", QStringLiteral("&Bullets..."), [p] { p->Bullets1Click(); });
  QAction* changeCase = item(format, "ChangeCase1", QStringLiteral("&Change Case..."), [] {});
  changeCase->setEnabled(false);

  QMenu* tools = MainMenu1->addMenu(QStringLiteral("&Tools"));
  item(tools, "CheckSpelling1", QStringLiteral("Check &Spelling..."), [p] { p->CNoteSpellCheckClick(); }, QKeySequence(Qt::Key_F7));
  item(tools, "WordCount1", QStringLiteral("&Word Count..."), [this] { WordCount1Click(); });
}

void TfmWordp::FormCreate() {
  if (TIniFile* f = ini()) DocumentFolder = f->ReadString(QStringLiteral("Directories"), QStringLiteral("Document"), QString());
  wpMemo1->documentFolder = DocumentFolder;
  if (fmMain && fmMain->RxTimerList1) {
    timer_ = fmMain->RxTimerList1->Find(QStringLiteral("WPTimer1"));
    if (timer_) {
      timer_->SetOnTimer([this] { UpdateStatus(); }, this);
      timer_->SetEnabled(true);
    }
  }
  storage_ = new TFormStorage(this, QStringLiteral("WordProcessorWindow"));
  storage_->OnRestorePlacement = [this] {
    for (const char* n : {"Ruler1", "ShowNumbers1", "Inches1", "Centimeters1", "StatusBarShow1", "StatusBarHide1",
                          "ToolbarShow1", "ToolbarHide1", "WordWrap1", "Normal1", "Layout1", "FullLayout1", "PageGap1",
                          "ManualPageBreak1"}) {
      QAction* a = Action(QLatin1String(n));
      if (a && storage_->ValueExists(QLatin1String(n)) && storage_->ReadBool(QLatin1String(n)) != a->isChecked()) a->trigger();
    }
    ZoomEdit->setValue(storage_->ReadInteger(QStringLiteral("Zoom"), wpMemo1->zoom()));
  };
  storage_->OnSavePlacement = [this] {
    for (QAction* a : MainMenu1->findChildren<QAction*>())
      if (a->isCheckable() && !a->objectName().isEmpty()) storage_->WriteInteger(a->objectName(), a->isChecked() ? 1 : 0);
    storage_->WriteInteger(QStringLiteral("Zoom"), wpMemo1->zoom());
  };
  storage_->SetActive(true);
}

void TfmWordp::applyDefaults() {
  if (TIniFile* f = ini()) ApplyWPDefaults(*wpMemo1, *f, kCategory);
}

void TfmWordp::FormShow() {
  applyDefaults();
  wpMemo1->setModified(false);
  markChanged(false);
  wpMemo1->WPT->setFocus();
}

void TfmWordp::FormActivate() {
  if (timer_) timer_->SetEnabled(true);
  wpMemo1->WPT->setFocus();
  UpdateStatus();
}

void TfmWordp::FormDeactivate() {
  if (timer_) timer_->SetEnabled(false);
}

void TfmWordp::FormCloseQuery(bool& canClose) { canClose = SaveChangesPrompt(); }

void TfmWordp::FormClose(TCloseAction&) {
  if (timer_) timer_->SetEnabled(false);
}

void TfmWordp::UpdateStatus() {
  wpMemo1->StatusBarTimer();
  if (QLabel* l = wpMemo1->statusPanel(12)) l->setText(PagePrefix + QString::number(wpMemo1->caretPage()));
}

void TfmWordp::markChanged(bool changed) {
  PagePrefix = changed ? kChangedPagePrefix : kPagePrefix;
  UpdateStatus();
}

void TfmWordp::setCaptionForFile() {
  SetCaption(FileName.isEmpty() ? QLatin1String(kWordProcessingUntitled) : kCaptionPrefix + FileName);
}

bool TfmWordp::saveTo(const QString& path) {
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

void TfmWordp::Close1Click() { New1Click(); }

void TfmWordp::Open1Click() {
  const QString path = AskOpenFileName();
  if (path.isEmpty()) return;
  OpenFile(path);
}

bool TfmWordp::OpenFile(const QString& path) {
  if (!SaveChangesPrompt()) return false;
  FileName = path;
  setCaptionForFile();
  markChanged(false);
  resetDocument();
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
  if (path.isEmpty()) path = AskSaveFileName();
  if (path.isEmpty()) return;
  saveTo(path);
}

bool TfmWordp::SaveAsFile(const QString& path) {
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

void TfmWordp::WordCount1Click() {
  MessageDlg(QStringLiteral("Number of words: %1").arg(wpMemo1->wordCount()), mtInformation, mbOK);
}

void TfmWordp::MailMergeField1Click() { wpMemo1->MailMergeField1Click(); }

bool TfmWordp::MergePrint(int clientId, int dependentId, QPrinter* printer) {
  TTable person;
  person.setDatabaseName(QStringLiteral("dbKLDS"));
  person.setTableName(QStringLiteral("LCLIENT"));
  person.Open();
  if (!person.FindKey({clientId, dependentId})) {
    MessageDlg(QStringLiteral("Unable to locate client record"), mtWarning, mbOK);
    return false;
  }
  wpMemo1->mergeText = [&person](int number, const QString& name) { return MergeFieldText(&person, mmClient, number, name); };
  wpMemo1->print(printer, 1, PageRanges(), true);
  wpMemo1->mergeText = nullptr;
  return true;
}

void TfmWordp::MergePrint1Click() {
  auto* lookup = CreateForm<TfmClientLookup>(this);
  const bool ok = lookup->ShowModal() == mrOk && lookup->ClientID != 0;
  const int clientId = lookup->ClientID;
  const int dependentId = lookup->DependentID;
  lookup->Free();
  if (!ok) return;
  QPrintDialog dlg(wpMemo1->printer(), this);
  if (dlg.exec() != QDialog::Accepted) return;
  MergePrint(clientId, dependentId, wpMemo1->printer());
}

void RegisterWordProcessorCommands(TfmMain& main) {
  main.RegisterChildWindow<TfmWordp>(QStringLiteral("WordProcessing1"), fmWordp,
                                     [&main] { return CreateForm<TfmWordp>(&main); });
}
