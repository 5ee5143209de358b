/*
 * Fills the shared rich-edit services table with this module's dialogs and data, so editor panels
 * reach the date-time and merge-field pickers, the defaults dialog, the document folder, the
 * category defaults, the letter library and merge-field text only through that table.
 * InstallNotesServices has to run before any panel calls one of these hooks. The lambdas look up
 * fmMain's user settings each time they run. With no main window or no settings file they return
 * an empty folder or apply nothing.
 */
#include "correspondence/notes/notes_services.h"

#include <QCheckBox>

#include "core/dialogs/select_dt_format_dialog.h"
#include "core/main/main_window.h"
#include "correspondence/letters/quick_write_window.h"
#include "correspondence/notes/merge_fields.h"
#include "correspondence/notes/notes_defaults.h"
#include "correspondence/notes/notes_dialogs.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/win/ini_file.h"

std::optional<QString> PickDateTimeStamp(QWidget* owner) {
  TfmSelectDTFormat* f = CreateForm<TfmSelectDTFormat>(owner);
  const bool ok = f->ShowModal() == mrOk;
  // The text is read before Free, since the form is gone afterwards; a cancelled dialog and an
  // empty selection both give nothing.
  const QString text = f->SelectedText();
  f->Free();
  if (!ok || text.isEmpty()) return std::nullopt;
  return text;
}

void InstallNotesServices() {
  TRichEditServices& s = RichEditServices();
  s.pickDateTime = PickDateTimeStamp;
  s.pickMergeField = PickMergeField;
  s.editDefaults = [](QWidget* owner, const QString& category) { ShowWPSetup(owner, category); };
  s.documentFolder = [] {
    return fmMain && fmMain->UserIni()
               ? fmMain->UserIni()->ReadString(QStringLiteral("Directories"), QStringLiteral("Document"), QString())
               : QString();
  };
  s.applyDefaults = [](TRichEditPanel& panel, const QString& category) {
    if (fmMain && fmMain->UserIni()) ApplyWPDefaults(panel, *fmMain->UserIni(), category);
  };
  s.selectDocument = [](QWidget* owner) -> std::optional<TSelectedDocument> {
    auto* dlg = CreateForm<TfmQWSelect>(owner);
    std::optional<TSelectedDocument> chosen;
    // Only on OK is the chosen letter taken, as RTF together with the auto-merge flag; the dialog
    // is freed either way.
    if (dlg->ShowModal() == mrOk) chosen = TSelectedDocument{dlg->WPStore1.toRtf(), dlg->AutoMerge->isChecked()};
    dlg->Free();
    return chosen;
  };
  s.mergeFieldText = [](const TDataSet* row, TMergeRowKind kind, int number, const QString& name) {
    switch (kind) {
      case TMergeRowKind::Person: return MergeFieldText(row, mmClient, number, name);
      case TMergeRowKind::ListRow: return MassMailMergeFieldText(row, mmMassMail, number, name);
      case TMergeRowKind::None: break;
    }
    // Reached for the None kind or any value the switch does not list: the field is merged with no
    // row, in the mmNoRow mode.
    return MergeFieldText(nullptr, mmNoRow, number, name);
  };
}
