#include "app/wiring.h"

#include "backup/backup_commands.h"
#include "backup/zip/zip_commands.h"
#include "clients/activities/activity_commands.h"
#include "clients/agent_setup/agent_setup_dialog.h"
#include "clients/client_commands.h"
#include "core/tools/tool_commands.h"
#include "core/zipcodes/zip_edit_window.h"
#include "correspondence/correspondence_commands.h"
#include "correspondence/email/email_windows.h"
#include "correspondence/imaging/imaging_commands.h"
#include "correspondence/letters/letter_commands.h"
#include "correspondence/wordproc/wordproc_window.h"
#include "products/editors/register_editors.h"
#include "products/holdings/holding_editors.h"
#include "products/product_commands.h"
#include "products/splits/splits_commands.h"
#include "reports/lists/list_commands.h"
#include "reports/report_commands.h"
#include "reports/updates/update_commands.h"
#include "reports/upload/upload_commands.h"

#include <QTableWidget>
#include <QTabWidget>

#include "clients/activities/calendar_window.h"
#include "clients/client_window.h"
#include "clients/move/client_move.h"
#include "clients/purge/client_purge_window.h"
#include "clients/summary/client_summary.h"
#include "clients/tags/tag_update.h"
#include "core/main/main_window.h"
#include "core/reflists/lookup_edit_dialog.h"
#include "correspondence/dialer/dial_string.h"
#include "correspondence/email/client_links.h"
#include "correspondence/dialer/dialer_form.h"
#include "correspondence/letters/quick_write_window.h"
#include "correspondence/member_labels/member_list_dialog.h"
#include "correspondence/mailing/lead_edit_window.h"
#include "correspondence/notes/merge_fields.h"
#include "correspondence/notes/notes_services.h"
#include "platform/db/dataset.h"
#include "products/directories/agent_rep_window.h"

namespace {

// Tag of the TAGS reference list.
constexpr int kTagsList = 9;
// Column of the dependents grid that holds the telephone.
constexpr int kDependentPhoneColumn = 2;

// The number "Dial Preferred Phone" dials: on the dependents page the
// selected dependent's telephone, everywhere else (and when the household
// has no dependent) the client's preferred phone.
QString preferredPhoneOf(TfmClient& w) {
  if (w.TNclient && w.TNclient->currentIndex() == cpDependents && w.DependentList &&
      w.DependentList->rowCount() > 0) {
    const int row = w.DependentList->currentRow() < 0 ? 0 : w.DependentList->currentRow();
    if (const QTableWidgetItem* item = w.DependentList->item(row, kDependentPhoneColumn)) return item->text();
    return QString();
  }
  if (!w.DBclient.Active()) return QString();
  TField* phone = w.DBclient.FindField(QStringLiteral("PreferredPhone"));
  return phone ? phone->AsString() : QString();
}

}  // namespace

void WireSubsystems(TfmMain& main) {
  (void)main;  // the hooks reach the shared state through fmMain when they run

  // Notes editors: pickers, category defaults, the letter library and
  // merge fields.
  InstallNotesServices();

  // Reference-list pickers.
  SetReferencePicker([](QWidget* owner, int tag, QString& item) { return PickReferenceEntry(owner, tag, item); });
  TfmLeadEdit::PickTag = [](QWidget* owner) {
    QString entry;
    return PickReferenceEntry(owner, kTagsList, entry) ? entry : QString();
  };

  // Client window commands carried out by the correspondence windows.
  SetClientWindowCommand(QStringLiteral("QuickWrite1"),
                         [](TfmClient& w) { RunQuickWrite(&w, w.DBclient, w.DBdepend); });
  SetClientWindowCommand(QStringLiteral("DialPreferredPhone1"),
                         [](TfmClient& w) { ShowDialer(&w, BuildDialString(preferredPhoneOf(w))); });
  // The activity calendar's "&Dial".
  SetCalendarDialer([](QWidget* owner, const QString& number) { ShowDialer(owner, BuildDialString(number)); });

  // Household commands of the client window: move, purge, tags, summary,
  // member labels and envelopes.
  SetClientMove(RunClientMove);
  SetClientPurge(RunClientPurgeWindow);
  SetClientWindowCommand(QStringLiteral("GlobalUpdateTags1"), [](TfmClient& w) { ShowTagUpdate(&w); });
  SetClientWindowCommand(QStringLiteral("ClientSummary1"), [](TfmClient& w) { ShowClientSummary(w); });
  SetClientWindowCommand(QStringLiteral("ClientLabels1"), [](TfmClient& w) { ShowMemberList(w, false); });
  SetClientWindowCommand(QStringLiteral("ClientEnvelopes1"), [](TfmClient& w) { ShowMemberList(w, true); });
  // Client window outward links: maps, reverse lookup, mail (with the notes'
  // "Send Note As E-Mail"), LaserApp, client import and export.
  WireClientOutwardLinks();
}

void RegisterAllCommands(TfmMain& main) {
  RegisterClientCommands(main);
  RegisterActivityCommands(main);
  RegisterToolCommands(main);
  RegisterCorrespondenceCommands(main);
  RegisterImagingCommands(main);
  RegisterUpdateCommands(main);
  RegisterAgentSetupCommand(main);
  RegisterZipCodeCommands(main);
  RegisterProductCommands(main);
  RegisterProductEditors(main);
  RegisterHoldingEditors(main);
  RegisterSplitsAndTrackingCommands(main);
  RegisterReportCommands(main);
  RegisterListReportCommands(main);
  RegisterLetterCommands(main);
  RegisterBackupMediaCommands(main);
  RegisterUploadCommands(main);
  RegisterBackupCommands(main);
  RegisterEmailCommands(main);
  RegisterWordProcessorCommands(main);
  // Hooks the subsystems leave for each other.
  WireSubsystems(main);
}
