// The reference-list editor and picker: shows one reference list (chosen by
// Tag, see reference_lists.h), lets the user pick an entry and add, rename,
// delete and print entries.
//
//   auto* f = CreateForm<TfmLookupEditFromBtn>(this);
//   f->Tag = 1;                                  // companies
//   if (f->ShowModal() == mrOk) field = f->SelectedItem();
//   if (f->ListChanged) reloadPickList();
//   f->Free();
#pragma once

#include <memory>

#include "platform/ui/form.h"

class QListWidget;
class QPushButton;
class TFormStorage;
class TReportSystem;
class TTable;

inline constexpr int kLookupEditHelpContext = 7100;

class TfmLookupEditFromBtn : public TForm {
  Q_OBJECT
 public:
  explicit TfmLookupEditFromBtn(QWidget* owner = nullptr);
  ~TfmLookupEditFromBtn() override;

  QListWidget* ListBox1 = nullptr;
  QPushButton* AddBtn = nullptr;
  QPushButton* EditBtn = nullptr;
  QPushButton* DeleteBtn = nullptr;
  QPushButton* PrintBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  QPushButton* SelectBtn = nullptr;
  std::unique_ptr<TTable> DBlookup;
  TFormStorage* FormStorage1 = nullptr;

  // 1 after any successful add, rename or delete.
  quint8 ListChanged = 0;

  // The selected entry ("" when none).
  QString SelectedItem() const;
  // Selects the entry with this text (case ignored); false when absent.
  bool SelectItem(const QString& text);

  void ListBox1Click();
  void AddBtnClick();
  void EditBtnClick();
  void DeleteBtnClick();
  void PrintBtnClick();

  // The print run of the last Print (for tests: generate instead of print).
  std::function<void(TReportSystem&)> OnPrintRun;

 protected:
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  QString column() const;
  void fillList();
  int insertSorted(const QString& text);
  bool locateSelected();
};

// The opener protocol in one call: shows the list of a Tag; on OK with an
// entry selected, entry receives it and true is returned. listChanged (when
// given) tells whether the list was changed.
bool PickReferenceEntry(QWidget* owner, int tag, QString& entry, bool* listChanged = nullptr);
