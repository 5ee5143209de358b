/*
 * Registers the main window's global-update menu commands, each opening its dialog modally.
 */
#include "reports/updates/update_commands.h"

#include <QToolButton>

#include "core/main/main_window.h"
#include "reports/updates/global_update_dialog.h"
#include "reports/updates/iclass_update_dialog.h"
#include "reports/updates/unit_value_dialog.h"

// Each registration stores a factory, so a new dialog is built every time its command runs; the
// by-CUSIP and investment-class commands each have their own form.
void RegisterUpdateCommands(TfmMain& main) {
  // One dialog serves the three commands; the item's Tag is its mode.
  for (const char* item : {"InterestRates1", "PriceShare1", "Dividends1"})
    main.RegisterModal(QLatin1String(item), [](QWidget* owner) { return CreateForm<TfmGlobalUpdate>(owner); });
  main.RegisterModal(QStringLiteral("GlobalUpdateByCusip"),
                     [](QWidget* owner) { return CreateForm<TfmGlobalUpdateCFQ>(owner); });
  main.RegisterModal(QStringLiteral("InvestmentClasses1"),
                     [](QWidget* owner) { return CreateForm<TfmIClassUpdate>(owner); });
}
