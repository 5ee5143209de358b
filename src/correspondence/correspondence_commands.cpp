#include "correspondence/correspondence_commands.h"

#include "core/main/main_window.h"
#include "correspondence/dialer/dialer_setup.h"
#include "correspondence/dialer/quick_dial_window.h"
#include "correspondence/mailing/lead_edit_window.h"

void RegisterCorrespondenceCommands(TfmMain& main) {
  // File > Mass Mailing and its tool button.
  main.RegisterChildWindow<TfmLeadEdit>(QStringLiteral("MassMailing2"), fmLeadEdit,
                                        [&main] { return CreateForm<TfmLeadEdit>(&main); });
  // Agent > Quick Dial and its tool button.
  main.RegisterChildWindow<TfmQuickDial>(QStringLiteral("QuickDial1"), fmQuickDial,
                                         [&main] { return CreateForm<TfmQuickDial>(&main); });
  // Setup > Autodial Setup, Setup > Fax Setup.
  main.RegisterModal(QStringLiteral("AutodialSetup1"),
                     [](QWidget* owner) { return CreateForm<TfmDialerSetup>(owner); });
  main.RegisterModal(QStringLiteral("FaxSetup1"), [](QWidget* owner) { return CreateForm<TfmFaxSetup>(owner); });
}
