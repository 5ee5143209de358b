// "Word Processing": a free-standing editor for letters and other documents
// kept as rich-text or plain-text files in the user's document folder
// ([Directories] Document). A single-instance child window of the main
// window (File > Word Processing, Ctrl+W), global instance fmWordp.
#pragma once

#include <QPointer>
#include <functional>
#include <optional>

#include "platform/ui/form.h"

class QAction;
class QActionGroup;
class QComboBox;
class QMenu;
class QMenuBar;
class QPrinter;
class QSpinBox;
class TIniFile;
class TRichEditPanel;
class TFormStorage;
class TTimerEvent;
class TfmMain;

inline constexpr int kWordProcessorHelpContext = 4120;
inline constexpr const char* kWordProcessingUntitled = "Word Processing - (Untitled)";


class TfmWordp : public TForm {
  Q_OBJECT
 public:
  explicit TfmWordp(QWidget* owner = nullptr);
  ~TfmWordp() override;

  TIniFile* Ini = nullptr;  // fmMain's user settings file when left unset
  TRichEditPanel* wpMemo1 = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QSpinBox* ZoomEdit = nullptr;
  QComboBox* AlignmentCombo = nullptr;  // "Left", "Centered", "Right", "Justified"
  QString FileName;          // empty while untitled
  QString PagePrefix;        // " Page ", "* Page " once changed
  bool PlainTextMode = false;
  QString DocumentFolder;

  // File dialogs (tests replace them): the chosen path, empty on Cancel.
  std::function<QString()> AskOpenFileName;
  std::function<QString()> AskSaveFileName;

  QAction* Action(const QString& name) const;

  // The save-changes prompt: true when the operation may go on.
  bool SaveChangesPrompt();
  void New1Click();
  void Close1Click();
  void Open1Click();
  bool OpenFile(const QString& path);
  void Save1Click();
  void SaveAs1Click();
  bool SaveAsFile(const QString& path);
  // Prints the document merged with a person's row of LCLIENT; false when the
  // person is not found. The pop-up menu's "&Merge Print" asks for the person.
  bool MergePrint(int clientId, int dependentId, QPrinter* printer);
  void MergePrint1Click();
  void UpdateStatus();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  void FormDeactivate() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose(TCloseAction& action) override;

 private:
  void buildMenus();
  void resetDocument();
  void setCaptionForFile();
  bool saveTo(const QString& path);
  void markChanged(bool changed);
  void applyDefaults();
  TIniFile* ini() const;
  TTimerEvent* timer_ = nullptr;
  TFormStorage* storage_ = nullptr;
};

extern TfmWordp* fmWordp;

// File > Word Processing and its tool button.
void RegisterWordProcessorCommands(TfmMain& main);
