#include "reports/report_commands.h"

#include "core/main/main_window.h"
#include "reports/audit/commission_audit_window.h"
#include "reports/commission/annuity_commission_window.h"
#include "reports/commission/policy_commission_window.h"
#include "reports/definitions/report_editor_window.h"
#include "reports/export/data_export_dialog.h"
#include "reports/query/query_tool_window.h"

void RegisterReportCommands(TfmMain& main) {
  // Reports > Commissions > Policy / Annuity, Reports > Commission Audit.
  main.RegisterModal(QStringLiteral("PolicyCommission"),
                     [](QWidget* owner) -> TForm* { return CreateForm<TfmCommRpt>(owner); });
  main.RegisterModal(QStringLiteral("AnnuityCommission"),
                     [](QWidget* owner) -> TForm* { return CreateForm<TfmACommRpt>(owner); });
  main.RegisterModal(QStringLiteral("CommAudit1"),
                     [](QWidget* owner) -> TForm* { return CreateForm<TfmRptPmts>(owner); });
  // Setup > Report Setup.
  main.RegisterModal(QStringLiteral("ReportTitles1"),
                     [](QWidget* owner) -> TForm* { return CreateForm<TfmRptEdit>(owner); });
  // Utilities > Export Data (refused by the menu's guard while a window is open).
  main.RegisterModal(QStringLiteral("ExportData1"),
                     [](QWidget* owner) -> TForm* { return CreateForm<TfmExport>(owner); });
  // Utilities > Query Tool.
  RegisterQueryToolCommand(main);
}
