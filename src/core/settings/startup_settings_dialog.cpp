/*
 * Builds the Startup Settings dialog, a checklist of eight windows whose AutoStart flags live in
 * the user settings file. kItems pairs each caption with its settings section. The constructor
 * adds the captions in that order, and FormCreate builds Sections from the same table. FormShow
 * then reads each section's AutoStart flag into the matching check box, and SaveBtnClick writes
 * the boxes back. Rows and sections line up only by index.
 */
#include "core/settings/startup_settings_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/control_names.h"
#include "platform/ui/form_storage.h"
#include "platform/win/ini_file.h"

namespace {

// Each entry holds the caption shown, then the settings section that holds its AutoStart flag.
// Array order ties list row i to Sections[i].
const char* const kItems[][2] = {
    {"Client Information", "ClientWindow"},
    {"Product Control Center", "ControlCenterWindow"},
    {"Activity Calendar", "ContactManagerWindow"},
    {"Activity Reminder", "ActivityReminderWindow"},
    {"Word Processor", "WordProcessorWindow"},
    {"Quick Dial", "QuickDialWindow"},
    {"Agent Notes", "AgentNotesWindow"},
    {"Mass Mailing", "MassMailingWindow"},
};

}  // namespace

TfmStartup::TfmStartup(QWidget* owner, TIniFile* userIni) : TForm(owner), userIni_(userIni) {
  setObjectName(QStringLiteral("fmStartup"));
  SetCaption(QStringLiteral("Startup Settings"));
  HelpContext = kStartupSettingsHelp;
  auto* layout = new QVBoxLayout(this);
  const QString text = QStringLiteral("Select windows which open automatically on startup");
  Label1 = Named(new QLabel(text, this), "Label1", text);
  layout->addWidget(Label1);
  AutoStartListBox = Named(new QListWidget(this), "AutoStartListBox", text);
  Label1->setBuddy(AutoStartListBox);
  for (const auto& item : kItems) {
    auto* i = new QListWidgetItem(QString::fromLatin1(item[0]), AutoStartListBox);
    i->setFlags(i->flags() | Qt::ItemIsUserCheckable);
    i->setCheckState(Qt::Unchecked);
  }
  layout->addWidget(AutoStartListBox);
  auto* btns = new QHBoxLayout;
  btns->addStretch();
  SaveBtn = Named(MakeModalButton(this, QStringLiteral("&Save"), mrOk, true), "SaveBtn", QStringLiteral("&Save"));
  CancelBtn = Named(MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true), "CancelBtn",
                    QStringLiteral("&Cancel"));
  btns->addWidget(SaveBtn);
  btns->addWidget(CancelBtn);
  layout->addLayout(btns);
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed-size dialog
}

void TfmStartup::FormCreate() {
  FormStorage1 = new TFormStorage(this, QStringLiteral("Testing"));
  FormStorage1->SetActive(true);
  // Cleared first, so a second FormCreate does not append a duplicate set of sections.
  Sections.clear();
  for (const auto& item : kItems) Sections << QString::fromLatin1(item[1]);
}

void TfmStartup::FormShow() {
  for (int i = 0; i < Sections.size(); ++i) {
    // A missing flag, or no settings file at all, shows the row unchecked.
    const bool on = userIni_ && userIni_->ReadBool(Sections[i], QStringLiteral("AutoStart"), false);
    AutoStartListBox->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
}

void TfmStartup::SaveBtnClick() {
  // Without a settings file, Save writes nothing.
  if (!userIni_) return;
  for (int i = 0; i < Sections.size(); ++i)
    userIni_->WriteBool(Sections[i], QStringLiteral("AutoStart"),
                        AutoStartListBox->item(i)->checkState() == Qt::Checked);
}
