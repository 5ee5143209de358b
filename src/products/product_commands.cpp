/*
 * Registers the product commands with the main window. Companies is a child window bound to
 * fmCompanyEdit and owned by the main window. The agent, broker, CUSIP and transaction type
 * editors are modal dialogs keyed by command name.
 */
#include "products/product_commands.h"

#include "core/main/main_window.h"
#include "products/center/product_center_window.h"
#include "products/directories/agent_rep_window.h"
#include "products/directories/broker_window.h"
#include "products/directories/company_window.h"
#include "products/directories/cusip_edit_window.h"

void RegisterProductCommands(TfmMain& main) {
  // File > Products Control Center (Ctrl+R), its tool button and the client
  // window's Products command.
  RegisterProductCenterCommands(main);
  // The lambda captures main by reference, so the main window must outlive the registration.
  main.RegisterChildWindow<TfmCompanyEdit>(QStringLiteral("Companies1"), fmCompanyEdit,
                                           [&main] { return CreateForm<TfmCompanyEdit>(&main); });
  // Each modal factory builds its form with whatever owner is passed in when the command runs.
  main.RegisterModal(QStringLiteral("AgentsEdit1"), [](QWidget* owner) { return CreateForm<TfmComAgentEdit>(owner); });
  main.RegisterModal(QStringLiteral("Brokers1"), [](QWidget* owner) { return CreateForm<TfmBrokerList>(owner); });
  main.RegisterModal(QStringLiteral("CUSIPEditor1"), [](QWidget* owner) { return CreateForm<TfmCusipEdit>(owner); });
  main.RegisterModal(QStringLiteral("TransactionTypes1"),
                     [](QWidget* owner) { return CreateForm<TfmTxTypeEdit>(owner); });
}
