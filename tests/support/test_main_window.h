// The main window of window tests, without its start-up: the tests' own
// folders stand in for the databases. Header-only, like data_folders.h: it
// needs the core library, which only the tests of core and the subsystems
// after it link.
//
//   main = OpenTestMain();            // shown, main menus on
//   RegisterZipCodeCommands(*main);
//   SettleEvents();
//   ...
//   CloseTestMain(main);              // child windows first, then the frame
#pragma once

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/main/main_window.h"
#include "platform/ui/form_storage.h"

// Runs what is queued: posted events and deferred deletes.
inline void SettleEvents() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

// A shown main window with its stored placement off (every test starts from
// the defaults) and its start-up timer stopped; menus enables the main menus
// as the end of start-up does.
inline TfmMain* OpenTestMain(bool menus = true) {
  auto* main = new TfmMain;
  main->FormStorage1->SetActive(false);
  main->show();
  main->SystemInitializationTimer->SetEnabled(false);
  if (menus) main->EnableMainMenus(true);
  return main;
}

// Closes every child window, then deletes the main window.
inline void CloseTestMain(TfmMain*& main) {
  for (QMdiSubWindow* s : main->MdiArea()->subWindowList()) s->close();
  SettleEvents();
  delete main;
  main = nullptr;
  SettleEvents();
}
