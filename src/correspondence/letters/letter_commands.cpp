/*
 * Registers the label and envelope style commands as modal dialogs and the three batch queue
 * commands as child windows of the main window. Each window is built on demand by a factory lambda
 * that is handed to the main window.
 */
#include "correspondence/letters/letter_commands.h"

#include "core/main/main_window.h"
#include "correspondence/labels/style_windows.h"
#include "correspondence/queues/queue_windows.h"

void RegisterLetterCommands(TfmMain& main) {
  // Setup > Label Styles and Envelope Styles (and their tool buttons).
  main.RegisterModal(QStringLiteral("LabelStyles1"), [](QWidget* owner) { return CreateForm<TfmLabelStyles>(owner); });
  main.RegisterModal(QStringLiteral("EnvelopeStyles1"),
                     [](QWidget* owner) { return CreateForm<TfmEnvelopestyles>(owner); });
  // File > Batch Queues > Letters, Labels and Envelopes: single-instance children.
  TfmMain* frame = &main;
  // Each factory captures the frame pointer by value, so the lambda stays usable after this
  // function returns and parents each new queue window to the main window.
  main.RegisterChildWindow<TfmLetterq>(QStringLiteral("Letters1"), fmLetterq,
                                       [frame] { return CreateForm<TfmLetterq>(frame); });
  main.RegisterChildWindow<TfmLabelq>(QStringLiteral("Labels1"), fmLabelq,
                                      [frame] { return CreateForm<TfmLabelq>(frame); });
  main.RegisterChildWindow<TfmEnvelopeq>(QStringLiteral("Envelopes1"), fmEnvelopeq,
                                         [frame] { return CreateForm<TfmEnvelopeq>(frame); });
}
