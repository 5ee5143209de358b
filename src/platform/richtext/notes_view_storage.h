// A notes panel's view settings as an item a window's storage keeps: the
// ruler (shown, numbers, units), the status bar, the tool panel, word wrap,
// layout mode and zoom, under "<prefix>WordWrap", "<prefix>Zoom", ...
//
//   KeepNotesView(*FormStorage1, Notes->Panel);                // one panel
//   KeepNotesView(*FormStorage1, RidersPanel, "Riders_");      // two in a window
#pragma once

#include <QPointer>
#include <QString>

#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/form_storage.h"

inline void KeepNotesView(TFormStorage& storage, TRichEditPanel* panel, const QString& prefix = QString()) {
  QPointer<TRichEditPanel> p(panel);
  storage.Keep(
      TKept::NotesView, prefix.isEmpty() ? QStringLiteral("Notes") : prefix, panel,
      [p, prefix](TFormStorage& s) {
        if (p) p->saveViewState(s, prefix);
      },
      [p, prefix](TFormStorage& s) {
        if (p) p->restoreViewState(s, prefix);
      });
}
