// "Label Styles" and "Envelope Styles": the style tables in a grid with a
// navigator; OK makes the row under the cursor the current style.
#pragma once

#include <memory>

#include "platform/ui/form.h"

class QLabel;
class QPushButton;
class QWidget;
class TDBGrid;
class TDBNavigator;
class TDataSource;
class TFormStorage;
class TIniFile;
class TTable;

class TStyleWindow : public TForm {
  Q_OBJECT
 public:
  ~TStyleWindow() override;

  TIniFile* Ini = nullptr;  // fmMain's user settings file when left unset
  std::unique_ptr<TTable> Table;
  TDataSource* DataSource1 = nullptr;
  QLabel* TopPanel = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  TDBNavigator* DBNavigator1 = nullptr;
  QWidget* BottomPanel = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  void OKBtnClick();

 protected:
  struct Kind {
    const char* objectName;
    const char* caption;
    const char* table;
    const char* keyField;
    const char* section;  // of the user settings file
    const char* defaultStyle;
    int keyLength;
    const char* storageSection;
    int helpContext;
  };
  TStyleWindow(QWidget* owner, const Kind& kind);
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
  void resizeEvent(QResizeEvent* e) override;
  virtual void prepareTable() {}
  virtual QString selectedCaption() const = 0;
  TIniFile* ini() const;

  Kind kind_;
  TFormStorage* storage_ = nullptr;
};

class TfmLabelStyles : public TStyleWindow {
  Q_OBJECT
 public:
  explicit TfmLabelStyles(QWidget* owner = nullptr);

 protected:
  void prepareTable() override;
  QString selectedCaption() const override;
};

class TfmEnvelopestyles : public TStyleWindow {
  Q_OBJECT
 public:
  explicit TfmEnvelopestyles(QWidget* owner = nullptr);

 protected:
  QString selectedCaption() const override;
};
