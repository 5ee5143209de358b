#include "correspondence/letters/letter_commands.h"

#include "core/main/main_window.h"
#include "correspondence/labels/style_windows.h"

void RegisterLetterCommands(TfmMain& main) {
  // Setup > Label Styles and Envelope Styles (and their tool buttons).
  main.RegisterModal(QStringLiteral("LabelStyles1"), [](QWidget* owner) { return CreateForm<TfmLabelStyles>(owner); });
  main.RegisterModal(QStringLiteral("EnvelopeStyles1"),
                     [](QWidget* owner) { return CreateForm<TfmEnvelopestyles>(owner); });
}
