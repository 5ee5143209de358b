// The split editors of one agent's commission split: "Policy Commission
// Information" (TfmPcommEdit), "Annuity Commission Information"
// (TfmAcommEdit) and "Stock/Fund Commission Information" (TfmScommEdit). Each
// edits the commission list's current row through DScomm; the list posts it
// (OK) or cancels it. Save can keep the split as a library template, Library
// applies one (commission_library.h).
#pragma once

#include "core/helpers/common_texts.h"

#include <QHash>
#include <QVariantList>
#include <cstdint>

#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QPushButton;
class QTabWidget;
class QToolButton;
class TDBLookupComboBox;

inline constexpr const char* kSaveToLibrary = "Save To Library?";

class TfmCommEdit : public TRecordForm {
  Q_OBJECT

 public:
  // kind: 1 policy, 2 annuity, 3 stock/fund.
  TfmCommEdit(int kind, QWidget* owner);

  int Kind() const { return kind_; }
  // The key of a new split (the product being edited).
  int32_t ClientID = 0;
  int16_t DependentID = 0;
  int16_t SequenceNo = 0;

  TDataSource DScomm;        // bound by the opener to the list's table
  TTable DBcomagent;         // COMAGENT: the agent names
  TDataSource DScomagent;
  TTable DBcommlib;          // the kind's library table
  TDataSource DScommlib;

  QTabWidget* PageControl1 = nullptr;
  TDBLookupComboBox* AgentCombo = nullptr;
  QToolButton* AgentListBtn = nullptr;
  QPushButton *CommLibBtn = nullptr, *SaveBtn = nullptr, *CancelBtn = nullptr, *HelpBtn = nullptr;
  // The data-aware control of a field (by field name).
  QWidget* Control(const QString& field) const { return controls_.value(field); }

  void SaveBtnClick();
  void CancelBtnClick();
  void CommLibBtnClick();
  void AgentListBtnClick();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose(TCloseAction& action) override;

 private:
  QWidget* ratePage(const char* caption, const char* groupCaption, const char* prefix, bool yearsLabel);
  QWidget* addEdit(QWidget* parent, class QGridLayout* g, int row, int col, const QString& field,
                   const QString& label, int kind = 0);
  // Writes pending typing into the fields; false when a value was refused.
  bool flushControls();
  bool SplitChanged() const;
  int kind_;
  QVariantList snapshot_;
  bool started_ = false;
  QHash<QString, QWidget*> controls_;
};

class TfmPcommEdit : public TfmCommEdit {
  Q_OBJECT
 public:
  explicit TfmPcommEdit(QWidget* owner = nullptr) : TfmCommEdit(1, owner) {}
};
class TfmAcommEdit : public TfmCommEdit {
  Q_OBJECT
 public:
  explicit TfmAcommEdit(QWidget* owner = nullptr) : TfmCommEdit(2, owner) {}
};
class TfmScommEdit : public TfmCommEdit {
  Q_OBJECT
 public:
  explicit TfmScommEdit(QWidget* owner = nullptr) : TfmCommEdit(3, owner) {}
};
