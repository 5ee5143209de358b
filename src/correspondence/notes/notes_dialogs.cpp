/*
 * Three modal dialogs of the notes editors and the functions that show them. TfmWPSetup edits one
 * category's font and margins in the user settings file: FormShow selects the category, fills the
 * font list and loads the stored values, choosing another category reloads the fields, and Save
 * writes all six keys under the current category. TfmMergeFields lists the merge fields, and
 * PickMergeField returns the chosen entry's number and name. TfmWPProp edits a RichDocument's
 * title, comment and subject, which EditDocumentProperties writes back only on OK. Each show
 * function creates its dialog, shows it modally and frees it.
 */
#include "correspondence/notes/notes_dialogs.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/main/main_window.h"
#include "platform/ui/button_row.h"
#include "platform/ui/control_names.h"
#include "correspondence/notes/merge_fields.h"
#include "correspondence/notes/notes_defaults.h"
#include "platform/richtext/rich_document.h"
#include "platform/win/ini_file.h"

namespace {
QLineEdit* maskedEdit(QWidget* parent, const char* name, const QString& label, const char* pattern) {
  auto* e = Named(new QLineEdit(parent), name, label);
  // The validator limits what can be typed; the font size allows up to two digits, so an empty
  // field or "0" can still be saved.
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QLatin1String(pattern)), e));
  return e;
}
// A margin in inches: one digit, the point and three decimals; the point is
// the mask's own, so "1250" typed reads 1.250.
QLineEdit* marginEdit(QWidget* parent, const char* name, const QString& label) {
  auto* e = Named(new QLineEdit(parent), name, label);
  // Each 9 requires a digit, so the field holds one whole inch and three decimals.
  e->setInputMask(QStringLiteral("9.999"));
  return e;
}
}  // namespace

// ------------------------------------------------------------ TfmWPSetup

TfmWPSetup::TfmWPSetup(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmWPSetup"));
  SetCaption(QStringLiteral("Word Processing Defaults"));
  HelpContext = 4017;
  CategoryList = Named(new QComboBox(this), "CategoryList", "Choose Category");
  CategoryList->addItems(NotesCategories());
  FontList = Named(new QComboBox(this), "FontList", "Font Name");
  FontSize = maskedEdit(this, "FontSize", "Font Size", "\\d{0,2}");
  LM = marginEdit(this, "LM", "Left Margin");
  RM = marginEdit(this, "RM", "Right Margin");
  TM = marginEdit(this, "TM", "Top Margin");
  BM = marginEdit(this, "BM", "Bottom Margin");
  BitBtnOk = Named(new QPushButton(QStringLiteral("&Save"), this), "BitBtnOk", "Save");
  BitBtnCancel = Named(MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true),
                       "BitBtnCancel", "Cancel");
  connect(BitBtnOk, &QPushButton::clicked, this, &TfmWPSetup::BitBtnOkClick);
  // activated fires only on a user's choice, not when FormShow sets the index, so FormShow loads
  // the category itself.
  connect(CategoryList, qOverload<int>(&QComboBox::activated), this, [this] { CategoryListChange(); });

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Choose Category"), CategoryList);
  form->addRow(QStringLiteral("Font Name"), FontList);
  form->addRow(QStringLiteral("Font Size"), FontSize);
  form->addRow(QStringLiteral("Left Margin"), LM);
  form->addRow(QStringLiteral("Right Margin"), RM);
  form->addRow(QStringLiteral("Top Margin"), TM);
  form->addRow(QStringLiteral("Bottom Margin"), BM);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtnOk);
  buttons->addWidget(BitBtnCancel);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addLayout(buttons);
}

// Falls back to the main window's user settings file. With neither, the fields stay unloaded, and
// Save writes nothing but still closes with OK.
TIniFile* TfmWPSetup::ini() const { return Ini ? Ini : (fmMain ? fmMain->UserIni() : nullptr); }

void TfmWPSetup::FormShow() {
  // Category must be set before showing, as ShowWPSetup does; an unknown name leaves no row
  // selected, but LoadCategory still reads that section.
  CategoryList->setCurrentIndex(int(CategoryList->findText(Category)));
  QStringList fonts = QFontDatabase::families();
  // The Windows core faces are metric-compatible aliases here (Liberation);
  // stored settings name them, so they are offered as installed.
  for (const char* alias : {"Arial", "Times New Roman", "Courier New"})
    if (!fonts.contains(QLatin1String(alias), Qt::CaseInsensitive)) fonts << QLatin1String(alias);
  // Sorted after the aliases are added, so they sit in alphabetical order with the installed
  // families.
  fonts.sort(Qt::CaseInsensitive);
  FontList->clear();
  FontList->addItems(fonts);
  LoadCategory();
}

void TfmWPSetup::LoadCategory() {
  TIniFile* f = ini();
  if (!f) return;
  FontList->setCurrentIndex(
      FontList->findText(f->ReadString(Category, "FontName", "Arial"), Qt::MatchFixedString));
  FontSize->setText(f->ReadString(Category, "FontSize", "10"));
  LM->setText(f->ReadString(Category, "LeftMargin", "1.0"));
  RM->setText(f->ReadString(Category, "RightMargin", "1.0"));
  TM->setText(f->ReadString(Category, "TopMargin", "1.0"));
  BM->setText(f->ReadString(Category, "BottomMargin", "1.0"));
}

void TfmWPSetup::CategoryListChange() {
  // Category follows the combo, so Save writes to the section now shown; unsaved edits to the
  // previous category are lost in the reload.
  Category = CategoryList->currentText();
  LoadCategory();
}

void TfmWPSetup::BitBtnOkClick() {
  if (TIniFile* f = ini()) {
    // Values are stored as typed; margins keep the mask's form, such as "1.250", which MarginTwips
    // reads later.
    f->WriteString(Category, "FontName", FontList->currentText());
    f->WriteString(Category, "FontSize", FontSize->text());
    f->WriteString(Category, "LeftMargin", LM->text());
    f->WriteString(Category, "RightMargin", RM->text());
    f->WriteString(Category, "TopMargin", TM->text());
    f->WriteString(Category, "BottomMargin", BM->text());
  }
  SetModalResult(mrOk);
}

void ShowWPSetup(QWidget* owner, const QString& category, TIniFile* ini) {
  auto* dlg = CreateForm<TfmWPSetup>(owner);
  dlg->Category = category;
  dlg->Ini = ini;
  dlg->ShowModal();
  dlg->Free();
}

// ------------------------------------------------------------ TfmMergeFields

TfmMergeFields::TfmMergeFields(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmMergeFields"));
  SetCaption(QStringLiteral("Merge Fields"));
  ListBox1 = Named(new QListWidget(this), "ListBox1", "Merge Fields");
  ListBox1->addItems(MergeFieldNames());
  OKBtn = Named(new QPushButton(QStringLiteral("&OK"), this), "OKBtn", "OK");
  OKBtn->setDefault(true);
  CancelBtn = Named(MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true), "CancelBtn", "Cancel");
  connect(OKBtn, &QPushButton::clicked, this, &TfmMergeFields::OKBtnClick);
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { OKBtnClick(); });
  auto* v = new QVBoxLayout(this);
  v->addWidget(ListBox1);
  auto* b = new QHBoxLayout;
  b->addStretch(1);
  b->addWidget(OKBtn);
  b->addWidget(CancelBtn);
  v->addLayout(b);
  resize(260, 380);
}

void TfmMergeFields::OKBtnClick() {
  const int row = ListBox1->currentRow();
  // The current row can exist without being selected, for example after a Ctrl-click deselects it;
  // then the dialog stays open.
  if (row < 0 || !ListBox1->currentItem()->isSelected()) return;  // nothing chosen: stay open
  MergeFieldIndex = row;
  MergeFieldName = ListBox1->item(row)->text();
  SetModalResult(mrOk);
}

std::optional<std::pair<int, QString>> PickMergeField(QWidget* owner) {
  auto* dlg = CreateForm<TfmMergeFields>(owner);
  std::optional<std::pair<int, QString>> result;
  if (dlg->ShowModal() == mrOk && dlg->MergeFieldIndex >= 0)
    result = std::make_pair(dlg->MergeFieldIndex + 1, dlg->MergeFieldName);
  dlg->Free();
  return result;
}

// ------------------------------------------------------------ TfmWPProp

TfmWPProp::TfmWPProp(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmWPProp"));
  SetCaption(QStringLiteral("Document Properties"));
  Title = Named(new QLineEdit(this), "Title", "Title");
  Comment = Named(new QLineEdit(this), "Comment", "Comment");
  Subject = Named(new QLineEdit(this), "Subject", "Subject");
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Title"), Title);
  form->addRow(QStringLiteral("Comment"), Comment);
  form->addRow(QStringLiteral("Subject"), Subject);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  AddOkCancelButtons(this, v, OKBtn, CancelBtn);
}

bool EditDocumentProperties(QWidget* owner, RichDocument& doc) {
  auto* dlg = CreateForm<TfmWPProp>(owner);
  // The fields start with the document's values, and the document is changed only when the user
  // confirms with OK.
  dlg->Title->setText(doc.title);
  dlg->Comment->setText(doc.comment);
  dlg->Subject->setText(doc.subject);
  const bool ok = dlg->ShowModal() == mrOk;
  if (ok) {
    doc.title = dlg->Title->text();
    doc.comment = dlg->Comment->text();
    doc.subject = dlg->Subject->text();
  }
  dlg->Free();
  return ok;
}
