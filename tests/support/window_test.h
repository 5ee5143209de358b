// The fixture of a child-window test: its own data folders, the scripted
// message boxes and the test main window with the commands that open the
// window. A test makes its tables, then starts the main window:
//
//   class ZipEditTest : public WindowTest {
//     void SetUp() override {
//       data.make({"ZIPCODE"});
//       StartMain(RegisterZipCodeCommands);
//     }
//   };
//   ClickItem("ZipCodeEditor1");     // the menu item, then its window settles
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "support/data_folders.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/test_main_window.h"

class WindowTest : public ::testing::Test {
 protected:
  void StartMain(const std::function<void(TfmMain&)>& registerCommands) {
    main = OpenTestMain();
    registerCommands(*main);
    SettleEvents();
  }
  void TearDown() override {
    if (main) CloseTestMain(main);
  }
  void ClickItem(const char* item) {
    main->Click(item);
    SettleEvents();
  }

  TempDir tmp;
  TDataFolders data{tmp};
  ScriptedDialogs msgs;
  TfmMain* main = nullptr;
};
