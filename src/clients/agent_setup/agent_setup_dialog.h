// Agent > Setup: the one agent record and the folders of the installation.
// Saving writes the folders into the settings files and points the data
// databases at them at once.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/ui/form.h"

class QLineEdit;
class QPushButton;
class QTabWidget;
class TAppState;
class TDataSource;
class TTable;
class TfmMain;

inline constexpr int kAgentSetupHelpContext = 7140;

// Two settings that point at one folder where they must not.
class EDuplicateFolders : public std::runtime_error {
 public:
  explicit EDuplicateFolders(const QString& msg) : std::runtime_error(msg.toStdString()), message_(msg) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

// A folder that the user asked for could not be made.
class EUserFolderCreate : public std::runtime_error {
 public:
  explicit EUserFolderCreate(const QString& msg) : std::runtime_error(msg.toStdString()), message_(msg) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

inline constexpr const char* kDuplicateFolders = "Data and Mass Mailing folders cannot \rbe set to the same location";
inline constexpr const char* kErrorCreatingFolder = "Error creating new folder";

// One folder box: its component name, label, the key it shows and saves,
// the question asked when the folder is missing, and its hint.
struct TFolderSetting {
  const char* box;
  const char* label;
  const char* key;           // [Directories] key
  const char* missingFirst;  // first line of the question
  const char* missingSecond;
  const char* hint;
};
// The twelve boxes in the order of the dialog (the user folder first).
const std::vector<TFolderSetting>& FolderSettings();

class TfmAgentSetup : public TForm {
  Q_OBJECT
 public:
  // state: where the settings files and databases are (the main window's
  // when not given).
  explicit TfmAgentSetup(QWidget* owner = nullptr, TAppState* state = nullptr);
  ~TfmAgentSetup() override;

  QTabWidget* PageControl1 = nullptr;
  QWidget* AgentTab = nullptr;
  QWidget* FolderTab = nullptr;
  QWidget* ButtonPanel = nullptr;
  QPushButton* SaveBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  std::unique_ptr<TTable> DBagent;
  std::unique_ptr<TDataSource> DSagent;

  // The folder box of a component name ("DataFolder").
  QLineEdit* Folder(const QString& box) const;

  // Makes one folder (one level: the parent must exist); false when it
  // could not be made. Replaceable for tests.
  static std::function<bool(const QString& folder)> CreateFolder;

  void SaveBtnClick();
  void CancelBtnClick();
  void ButtonPanelDblClick();
  // The check before the agent row is posted (throws EDuplicateFolders or
  // EUserFolderCreate).
  void DBagentBeforePost();

 protected:
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  TAppState* state_;
  std::vector<QLineEdit*> boxes_;  // in FolderSettings() order
};

// Connects Agent > Setup.
void RegisterAgentSetupCommand(TfmMain& main);
