// The product editors whose pages are labelled fields, notes kept in the
// product row and the row's image containers, closed with Save or Cancel:
// the pages they build alike and what Save and Cancel do.
#pragma once

#include <QList>
#include <QString>

#include "platform/db/data_source.h"
#include "products/center/product_editor.h"

class QBoxLayout;
class QGridLayout;
class QPushButton;
class QTabWidget;
class TFormStorage;
class TImageContainerTab;

namespace editors {

class TFieldNotes;

class TNotesEditor : public TProductEditor {
  Q_OBJECT
 public:
  // `source` is the editor's product data source; it may be a member of the
  // derived editor not built yet (only its address is kept here).
  TNotesEditor(TDataSource& source, QWidget* owner);
  TDataSource* ProductSource() override { return &source_; }

  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;
  TImageContainerTab* Images = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  // Typed text reaches the row and the notes their fields; the editor
  // closes with OK unless the row refused a value (the edits stay).
  void OKBtnClick();
  // "Discard Changes?" first; No keeps the editor open.
  virtual void CancelBtnClick();

 protected:
  // A page of labelled fields: `grid` above a stretch.
  static QWidget* NewFieldPage(const char* name, QGridLayout*& grid);
  // A page holding a notes panel on a memo field of the row; Save stores it
  // and the editor's activation runs its status bar timer.
  TFieldNotes* AddNotesPage(QTabWidget* pages, const char* pageName, const QString& caption, const QString& field,
                            const QString& category, const QString& panelName);
  // The row's image containers on a page of their own.
  void AddImagePage(QTabWidget* pages, int productKind, const QString& caption);
  // "&Save" and "&Cancel" at the right of `row`; Save is enabled while the
  // row is edited.
  void AddSaveCancel(QWidget* parent, QBoxLayout* row);

  void FormActivate() override;
  void FormDeactivate() override;
  // The title bar's close box is a Cancel: "Discard Changes?" first.
  void FormCloseQuery(bool& canClose) override;

 private:
  TDataSource& source_;
  QList<TFieldNotes*> notes_;
};

}  // namespace editors
