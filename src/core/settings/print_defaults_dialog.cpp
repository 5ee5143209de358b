/*
 * Builds the Print Defaults dialog and moves its four values between the dialog and the user
 * settings file. The constructor lays out two identical font groups through fontGroup. FormCreate
 * fills both lists, from the printer's fonts or from the installed families when none were given,
 * and selects the saved name and size from [Labels] and [Envelopes]. OKBtnClick writes these back.
 * With a null settings file, the dialog shows Arial and 10 and writes nothing on OK.
 */
#include "core/settings/print_defaults_dialog.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/ui/button_row.h"
#include "platform/ui/control_names.h"
#include "platform/win/ini_file.h"

namespace {

// Hands the new list and spin box back through the reference parameters, so the caller's members
// point at them.
QGroupBox* fontGroup(QWidget* parent, const QString& caption, const char* groupName, const char* listName,
                     const char* sizeName, QComboBox*& list, QSpinBox*& size) {
  auto* g = Named(new QGroupBox(caption, parent), groupName, caption);
  auto* form = new QFormLayout(g);
  list = Named(new QComboBox(g), listName, caption + QStringLiteral(" font"));
  size = Named(new QSpinBox(g), sizeName, caption + QStringLiteral(" font size"));
  size->setRange(4, 36);  // at most two digits
  form->addRow(QStringLiteral("Font"), list);
  form->addRow(QStringLiteral("Size"), size);
  return g;
}

}  // namespace

TfmIniPrintSetup::TfmIniPrintSetup(QWidget* owner, TIniFile* userIni, const QStringList& printerFonts)
    : TForm(owner), userIni_(userIni), fonts_(printerFonts) {
  setObjectName(QStringLiteral("fmIniPrintSetup"));
  SetCaption(QStringLiteral("Print Defaults"));
  HelpContext = kPrintDefaultsHelp;
  auto* layout = new QVBoxLayout(this);
  GroupBox1 = fontGroup(this, QStringLiteral("&Labels"), "GroupBox1", "LabelFontList", "LabelFontSize", LabelFontList,
                        LabelFontSize);
  GroupBox2 = fontGroup(this, QStringLiteral("&Envelopes"), "GroupBox2", "EnvelopeFontList", "EnvelopeFontSize",
                        EnvelopeFontList, EnvelopeFontSize);
  layout->addWidget(GroupBox1);
  layout->addWidget(GroupBox2);
  AddOkCancelButtons(this, layout, OKBtn, CancelBtn);
  OKBtn->setToolTip(QStringLiteral("Save Changes & Exit"));
  CancelBtn->setToolTip(QStringLiteral("Cancel Changes & Exit"));
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
}

void TfmIniPrintSetup::FormCreate() {
  QStringList fonts = fonts_.isEmpty() ? QFontDatabase::families() : fonts_;
  fonts.sort(Qt::CaseInsensitive);
  // Sorted without regard to case, then exact repeats are dropped. Names that differ only in case
  // both stay.
  fonts.removeDuplicates();
  auto fill = [&](QComboBox* list, QSpinBox* size, const QString& section) {
    list->addItems(fonts);
    const QString name = userIni_ ? userIni_->ReadString(section, QStringLiteral("FontName"), QStringLiteral("Arial"))
                                  : QStringLiteral("Arial");
    // A font the printer lacks is not selected.
    list->setCurrentIndex(list->findText(name, Qt::MatchFixedString));
    // A stored size outside 4 to 36 is clamped by the spin box, so for example 40 shows as 36.
    size->setValue(userIni_ ? userIni_->ReadInteger(section, QStringLiteral("FontSize"), 10) : 10);
  };
  fill(LabelFontList, LabelFontSize, QStringLiteral("Labels"));
  fill(EnvelopeFontList, EnvelopeFontSize, QStringLiteral("Envelopes"));
}

void TfmIniPrintSetup::OKBtnClick() {
  if (!userIni_) return;
  // A name is written only when one is selected, so a saved font the printer lacks survives an OK.
  // Sizes are always written.
  if (LabelFontList->currentIndex() >= 0)
    userIni_->WriteString(QStringLiteral("Labels"), QStringLiteral("FontName"), LabelFontList->currentText());
  if (EnvelopeFontList->currentIndex() >= 0)
    userIni_->WriteString(QStringLiteral("Envelopes"), QStringLiteral("FontName"), EnvelopeFontList->currentText());
  userIni_->WriteInteger(QStringLiteral("Labels"), QStringLiteral("FontSize"), LabelFontSize->value());
  userIni_->WriteInteger(QStringLiteral("Envelopes"), QStringLiteral("FontSize"), EnvelopeFontSize->value());
}
