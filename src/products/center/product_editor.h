// The protocol between the Product Control Center and the product editors.
//
// The centre numbers, inserts, posts, cancels and deletes product rows; an
// editor only edits the current row of the centre's table of its kind
// through its product data source, and closes with OK (keep) or any other
// result (discard). Each kind's editor registers a factory:
//
//   SetProductEditor(pkPolicy, [](TfmProductE1& centre) {
//     return CreateForm<TfmPolicyEdit>(&centre);
//   });
//
// A kind without an editor cannot be created or opened from the centre.
#pragma once

#include <QList>
#include <functional>

#include "platform/ui/form.h"

class QWidget;
class TDataSource;
class TTable;
class TfmProductE1;

class TProductEditor : public TRecordForm {
  Q_OBJECT
 public:
  using TRecordForm::TRecordForm;
  // The product data source (DSpolicy, DSannuity, ...): the centre points
  // it at its own table, already in edit state, before showing the editor.
  virtual TDataSource* ProductSource() = 0;
  // The annuity editor's deposit source and its own deposit table: the
  // centre points the first at the second.
  virtual TDataSource* DepositSource() { return nullptr; }
  virtual TTable* DepositTable() { return nullptr; }
  // Sub-account buttons of the variable contracts, disabled for a new one.
  virtual QList<QWidget*> SubAccountButtons() { return {}; }
};

using TProductEditorFactory = std::function<TProductEditor*(TfmProductE1& centre)>;
// Registers (or with an empty factory removes) the editor of a kind.
void SetProductEditor(int kind, TProductEditorFactory factory);
bool HasProductEditor(int kind);
TProductEditor* CreateProductEditor(int kind, TfmProductE1& centre);
