/*
 * Settings dialogs over the user's settings file. TfmDialerSetup edits the [Dialer Settings] keys
 * read by the dialer and BuildDialString. It opens one reused TfmDialPrefix for any of the three
 * code lists, choosing the list through its Tag. TfmFaxSetup reads and writes [FaxSetup] keys.
 * Every load and save goes through DialerSettings and does nothing when that returns null. Each
 * dialog sets mrOk only after its writes succeed.
 */
#include "correspondence/dialer/dialer_setup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/main/main_window.h"
#include "platform/format/format.h"
#include "platform/ui/control_names.h"
#include "platform/ui/dialogs.h"
#include "platform/win/ini_file.h"

namespace {

const QString kDialer = QStringLiteral("Dialer Settings");
const QString kFax = QStringLiteral("FaxSetup");
constexpr int kDialerHelp = 4001;

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
  return Named(new QPushButton(caption, parent), name, caption);
}

// A maxLength of 0 or less keeps the line edit's own limit.
QLineEdit* Edit(QWidget* parent, const char* name, const QString& caption, int maxLength = 0) {
  auto* e = Named(new QLineEdit(parent), name, caption);
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

}  // namespace

// Null when there is no main window or it has no user settings; every caller then returns without
// reading or writing.
TIniFile* DialerSettings() { return fmMain ? fmMain->UserIni() : nullptr; }

// --- One list of codes -----------------------------------------------------------

QString TfmDialPrefix::SectionOf(int tag) {
  // Only 1 and 2 have sections of their own; 0 and any other tag fall to [Local Prefixes].
  switch (tag) {
    case 1: return QStringLiteral("Local Area Prefixes");
    case 2: return QStringLiteral("Local Area Codes");
    default: return QStringLiteral("Local Prefixes");
  }
}

TfmDialPrefix::TfmDialPrefix(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmDialPrefix"));
  SetCaption(QStringLiteral("Local Dial Prefixes"));
  auto* lay = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("&Prefix"), this);
  PrefixEdit = Edit(this, "PrefixEdit", QStringLiteral("Prefix"), 3);
  // Digits only, at most three; with the length limit of 3, a complete entry is exactly three
  // digits.
  PrefixEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), PrefixEdit));
  label->setBuddy(PrefixEdit);
  AddBtn = Button(this, "AddBtn", QStringLiteral("&Add"));
  AddBtn->setEnabled(false);
  row->addWidget(label);
  row->addWidget(PrefixEdit);
  row->addWidget(AddBtn);
  lay->addLayout(row);
  cPrefixList = Named(new QListWidget(this), "cPrefixList", QStringLiteral("Codes"));
  // The list keeps itself sorted, so added codes move into place and Save writes them in sorted
  // order.
  cPrefixList->setSortingEnabled(true);
  cPrefixList->installEventFilter(this);
  lay->addWidget(cPrefixList);
  auto* buttons = new QHBoxLayout;
  DeleteBtn = Button(this, "DeleteBtn", QStringLiteral("&Delete"));
  SaveBtn = Button(this, "SaveBtn", QStringLiteral("&Save"));
  CloseBtn = MakeModalButton(this, QStringLiteral("&Close"), mrCancel, false, true);
  Named(CloseBtn, "CloseBtn", QStringLiteral("Close"));
  for (QPushButton* b : {DeleteBtn, SaveBtn, CloseBtn}) buttons->addWidget(b);
  lay->addLayout(buttons);
  connect(PrefixEdit, &QLineEdit::textChanged, this,
          [this](const QString& t) { AddBtn->setEnabled(t.size() == 3); });
  connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
}

void TfmDialPrefix::FormActivate() {
  // Tag is set by TfmDialerSetup before each ShowModal. The list is rebuilt from the file, so
  // unsaved additions or deletions are dropped on every activation.
  section_ = SectionOf(Tag);
  cPrefixList->clear();
  if (TIniFile* ini = DialerSettings())
    for (const QString& key : ini->ReadSection(section_)) cPrefixList->addItem(ini->ReadString(section_, key, QString()));
}

void TfmDialPrefix::AddBtnClick() {
  // Repeats the three-digit check for calls that do not come through the enabled button.
  if (PrefixEdit->text().size() != 3) return;
  cPrefixList->addItem(PrefixEdit->text());  // a code may stand twice
  PrefixEdit->clear();
  AddBtn->setEnabled(false);
}

void TfmDialPrefix::DeleteBtnClick() {
  QListWidgetItem* item = cPrefixList->currentItem();
  // A current item that is not selected is not deleted, and the user must confirm.
  if (!item || !item->isSelected()) return;
  if (MessageDlg(QStringLiteral("Delete selected, are you sure?"), mtConfirmation, mbYesNo) != mrYes) return;
  // Removes the entry from the list only; the file changes on Save.
  delete item;
}

void TfmDialPrefix::SaveBtnClick() {
  TIniFile* ini = DialerSettings();
  if (!ini) return;
  // When Save runs before any activation, the section is taken from Tag here.
  if (section_.isEmpty()) section_ = SectionOf(Tag);
  // The old section is erased and each entry is rewritten under keys "0", "1", ... in list order,
  // so three entries become keys 0, 1, 2 whatever their old keys were. Writing stops at the first
  // failure, leaving only the entries before it, and the file's LastError is shown.
  bool ok = ini->EraseSection(section_);
  for (int i = 0; ok && i < cPrefixList->count(); ++i)
    ok = ini->WriteString(section_, QString::number(i), cPrefixList->item(i)->text());
  if (!ok) MessageDlg(ini->LastError(), mtError, mbOK);
}

bool TfmDialPrefix::eventFilter(QObject* watched, QEvent* e) {
  if (watched == cPrefixList && e->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
    DeleteBtnClick();
    // Consumed, so Delete on the list does nothing beyond DeleteBtnClick.
    return true;
  }
  return TForm::eventFilter(watched, e);
}

// --- Dialer Setup ------------------------------------------------------------------

TfmDialerSetup::TfmDialerSetup(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmDialerSetup"));
  SetCaption(QStringLiteral("Dialer Setup"));
  HelpContext = kDialerHelp;
  auto* lay = new QVBoxLayout(this);
  auto* ports = Named(new QGroupBox(QStringLiteral("Communications &Port"), this), "PortRadioGroup",
                      QStringLiteral("Communications Port"));
  auto* portRow = new QHBoxLayout(ports);
  // PortRadio[i] stands for COM port i + 1, so the four buttons give ports 1 to 4.
  for (int i = 0; i < 4; ++i) {
    const QString caption = QStringLiteral(" COM&%1").arg(i + 1);
    PortRadio[i] = new QRadioButton(caption, ports);
    PortRadio[i]->setObjectName(QStringLiteral("PortRadio%1").arg(i + 1));
    PortRadio[i]->setAccessibleName(QStringLiteral("COM%1").arg(i + 1));
    portRow->addWidget(PortRadio[i]);
  }
  lay->addWidget(ports);
  auto* form = new QFormLayout;
  // The 64-character limits match the length BuildDialString keeps of the dial prefix and suffix.
  InitEdit = Edit(this, "InitEdit", QStringLiteral("Modem Initialization String"), 64);
  // No length limit here; BuildDialString compares only the first three characters.
  AreaCodeEdit = Edit(this, "AreaCodeEdit", QStringLiteral("Your Area Code"));
  PrefixEdit = Edit(this, "PrefixEdit", QStringLiteral("Dial Prefix"), 64);
  SuffixEdit = Edit(this, "SuffixEdit", QStringLiteral("Dial Suffix"), 64);
  form->addRow(QStringLiteral("&Modem Initialization String"), InitEdit);
  form->addRow(QStringLiteral("Your &Area Code"), AreaCodeEdit);
  form->addRow(QStringLiteral("Dial &Prefix"), PrefixEdit);
  form->addRow(QStringLiteral("Dial S&uffix"), SuffixEdit);
  lay->addLayout(form);
  auto* lists = new QHBoxLayout;
  LocalPrefixBtn = Button(this, "LocalPrefixBtn", QStringLiteral("&Local Prefixes"));
  LocalAreaPrefixBtn = Button(this, "LocalAreaPrefixBtn", QStringLiteral("Local Area Prefixes"));
  LocalAreaCodeBtn = Button(this, "LocalAreaCodeBtn", QStringLiteral("Local Area Codes"));
  for (QPushButton* b : {LocalPrefixBtn, LocalAreaPrefixBtn, LocalAreaCodeBtn}) lists->addWidget(b);
  lay->addLayout(lists);
  auto* buttons = new QHBoxLayout;
  SaveBtn = Button(this, "SaveBtn", QStringLiteral("&Save"));
  CancelBtn = MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true);
  Named(CancelBtn, "CancelBtn", QStringLiteral("Cancel"));
  HelpBtn = Button(this, "HelpBtn", QStringLiteral("&Help"));
  buttons->addStretch();
  for (QPushButton* b : {SaveBtn, CancelBtn, HelpBtn}) buttons->addWidget(b);
  lay->addLayout(buttons);
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(HelpBtn, &QPushButton::clicked, this, [] { InvokeHelp(kDialerHelp); });
  connect(LocalPrefixBtn, &QPushButton::clicked, this, [this] { ListBtnClick(0); });
  connect(LocalAreaPrefixBtn, &QPushButton::clicked, this, [this] { ListBtnClick(1); });
  connect(LocalAreaCodeBtn, &QPushButton::clicked, this, [this] { ListBtnClick(2); });
  // One list editor, owned by this window, serves all three lists.
  DialPrefix = CreateForm<TfmDialPrefix>(this);
}

TfmDialerSetup::~TfmDialerSetup() = default;

void TfmDialerSetup::FormActivate() { LoadSettings(); }

void TfmDialerSetup::LoadSettings() {
  const TIniFile* ini = DialerSettings();
  if (!ini) return;
  const int port = ini->ReadInteger(kDialer, QStringLiteral("Port"), 1);
  // A stored port outside 1..4 leaves the radio buttons as they were; with none checked, Save then
  // writes port 1.
  if (port >= 1 && port <= 4) PortRadio[port - 1]->setChecked(true);
  // Same key and default init string that TDialerForm uses when the key is missing.
  InitEdit->setText(ini->ReadString(kDialer, QStringLiteral("Initialization String"), QStringLiteral("ATS11=55")));
  AreaCodeEdit->setText(ini->ReadString(kDialer, QStringLiteral("Area Code"), QString()));
  PrefixEdit->setText(ini->ReadString(kDialer, QStringLiteral("Dial Prefix"), QString()));
  SuffixEdit->setText(ini->ReadString(kDialer, QStringLiteral("Dial Suffix"), QString()));
}

void TfmDialerSetup::SaveBtnClick() {
  TIniFile* ini = DialerSettings();
  if (!ini) return;
  int item = 0;
  // The last checked button wins; with none checked, item stays 0 and port 1 is saved.
  for (int i = 0; i < 4; ++i)
    if (PortRadio[i]->isChecked()) item = i;
  // && stops at the first failed write. Keys before it are already saved, and the dialog stays
  // open showing LastError.
  const bool ok = ini->WriteInteger(kDialer, QStringLiteral("Port"), item + 1) &&
                  ini->WriteString(kDialer, QStringLiteral("Initialization String"), InitEdit->text()) &&
                  ini->WriteString(kDialer, QStringLiteral("Area Code"), AreaCodeEdit->text()) &&
                  ini->WriteString(kDialer, QStringLiteral("Dial Prefix"), PrefixEdit->text()) &&
                  ini->WriteString(kDialer, QStringLiteral("Dial Suffix"), SuffixEdit->text());
  if (!ok) {
    MessageDlg(ini->LastError(), mtError, mbOK);
    return;
  }
  SetModalResult(mrOk);
}

// Reloading after the list editor also replaces any unsaved edits in this window with the stored
// values.
void TfmDialerSetup::ListBtnClick(int tag) {
  // Indexed by tag, so only 0..2 are valid; the three buttons pass exactly these.
  static const char* const kCaptions[] = {"Local Dial Prefixes", "Local Area Dial Prefixes", "Local Area Codes"};
  // FormActivate of the list editor reads Tag to pick the section, so it is set before ShowModal.
  DialPrefix->Tag = tag;
  DialPrefix->SetCaption(QLatin1String(kCaptions[tag]));
  DialPrefix->ShowModal();
  // Back from the list: the controls show the stored values again.
  LoadSettings();
}

// --- Fax Setup -----------------------------------------------------------------------

TfmFaxSetup::TfmFaxSetup(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmFaxSetup"));
  SetCaption(QStringLiteral("Fax Setup"));
  HelpContext = 4103;
  auto* lay = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  StationIDEdit = Edit(this, "StationIDEdit", QStringLiteral("Station ID"), 20);
  HeaderEdit = Edit(this, "HeaderEdit", QStringLiteral("Fax header"));
  DialAttemptsEdit = Edit(this, "DialAttemptsEdit", QStringLiteral("Dial attempts"));
  RetryWaitEdit = Edit(this, "RetryWaitEdit", QStringLiteral("Retry wait"));
  ClassCombo = Named(new QComboBox(this), "ClassCombo", QStringLiteral("Fax class"));
  // The index is what OKBtnClick stores under Class: 0 for auto detect through 3 for class 2.0.
  ClassCombo->addItems({"auto detect", "class 1", "class 2", "class 2.0"});
  form->addRow(QStringLiteral("Station &ID:"), StationIDEdit);
  form->addRow(QStringLiteral("Fax &header:"), HeaderEdit);
  form->addRow(QStringLiteral("Dial a&ttempts:"), DialAttemptsEdit);
  form->addRow(QStringLiteral("Retry &wait:"), RetryWaitEdit);
  form->addRow(QStringLiteral("Fax c&lass"), ClassCombo);  // C is Cancel's
  lay->addLayout(form);
  EnhancedTextCheckBox = Named(new QCheckBox(QStringLiteral("Use Enhanced Text for Fax Headers and Cover Page"), this),
                               "EnhancedTextCheckBox", QStringLiteral("Use Enhanced Text for Fax Headers and Cover Page"));
  lay->addWidget(EnhancedTextCheckBox);
  auto* buttons = new QHBoxLayout;
  OKBtn = Button(this, "OKBtn", QStringLiteral("&OK"));
  OKBtn->setDefault(true);
  CancelBtn = MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true);
  Named(CancelBtn, "CancelBtn", QStringLiteral("Cancel"));
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  lay->addLayout(buttons);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
}

// Loaded once at creation, not on each activation as in the dialer setup. Defaults are 3 dial
// attempts, 60 retry wait and class 0.
void TfmFaxSetup::FormCreate() {
  const TIniFile* ini = DialerSettings();
  if (!ini) return;
  StationIDEdit->setText(ini->ReadString(kFax, QStringLiteral("StationID"), QString()));
  HeaderEdit->setText(ini->ReadString(kFax, QStringLiteral("Header"), QString()));
  DialAttemptsEdit->setText(QString::number(ini->ReadInteger(kFax, QStringLiteral("DialAttempts"), 3)));
  RetryWaitEdit->setText(QString::number(ini->ReadInteger(kFax, QStringLiteral("RetryWait"), 60)));
  EnhancedTextCheckBox->setChecked(ini->ReadBool(kFax, QStringLiteral("UseEnhancedText"), false));
  // qBound keeps a stored class inside the combo's four items; 7 selects class 2.0 and -1 selects
  // auto detect.
  ClassCombo->setCurrentIndex(qBound(0, ini->ReadInteger(kFax, QStringLiteral("Class"), 0), 3));
}

void TfmFaxSetup::OKBtnClick() {
  TIniFile* ini = DialerSettings();
  if (!ini) return;
  // Keys are written in order; a number that does not convert stops there
  // with its message, and the window stays open to correct it.
  ini->WriteString(kFax, QStringLiteral("StationID"), StationIDEdit->text());
  ini->WriteString(kFax, QStringLiteral("Header"), HeaderEdit->text());
  bool ok = false;
  // Surrounding spaces are trimmed, so " 5 " gives 5, while "5x" or an empty box fails.
  const int attempts = DialAttemptsEdit->text().trimmed().toInt(&ok);
  if (!ok) {
    MessageDlg(QStringLiteral("'%1' is not a valid integer value").arg(DialAttemptsEdit->text()), mtError, mbOK);
    return;
  }
  ini->WriteInteger(kFax, QStringLiteral("DialAttempts"), attempts);
  const int wait = RetryWaitEdit->text().trimmed().toInt(&ok);
  if (!ok) {
    MessageDlg(QStringLiteral("'%1' is not a valid integer value").arg(RetryWaitEdit->text()), mtError, mbOK);
    return;
  }
  ini->WriteInteger(kFax, QStringLiteral("RetryWait"), wait);
  ini->WriteBool(kFax, QStringLiteral("UseEnhancedText"), EnhancedTextCheckBox->isChecked());
  // The combo index, 0..3, is stored as it stands.
  ini->WriteInteger(kFax, QStringLiteral("Class"), ClassCombo->currentIndex());
  SetModalResult(mrOk);
}
