#include "products/holdings/holding_ui.h"

#include <QAction>
#include <QDir>
#include <QColorDialog>
#include <QEvent>
#include <QFontDialog>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QFile>

#include "core/main/main_window.h"
#include "platform/format/format.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/timer_list.h"
#include "core/reflists/lookup_edit_dialog.h"
#include "platform/ui/data_link.h"
#include "platform/ui/control_scaling.h"
#include "platform/ui/form.h"
#include "platform/ui/form_storage.h"

namespace holdings {


TDBComboBox* AddList(QWidget* page, QGridLayout* g, TDataSource* src, const char* field, const QString& label,
                     const QStringList& items, const QStringList& values, int row, int col) {
  auto* c = AddBox<TDBComboBox>(page, g, src, field, label, row, col);
  c->setStyle(csDropDownList);
  c->setItems(items);
  if (!values.isEmpty()) c->setValues(values);
  return c;
}

TDBLookupComboBox* AddLookup(QWidget* page, QGridLayout* g, TDataSource* src, const char* field,
                             const QString& label, TDataSource* list, const QString& emptyText, int tag,
                             const QString& buttonHint, int row, int col) {
  auto* box = new QWidget(page);
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(0, 0, 0, 0);
  auto* c = Named(new TDBLookupComboBox(box), (QByteArray("db_") + field).constData(), label);
  c->setListSource(list);
  c->setKeyField(QStringLiteral("Name"));
  c->setListField(QStringLiteral("Name"));
  c->setDisplayEmpty(emptyText);
  c->setDataSource(src);
  c->setDataField(QLatin1String(field));
  h->addWidget(c, 1);
  auto* b = Button(box, (QByteArray("LookupBtn_") + field).constData(), QStringLiteral("..."), buttonHint);
  b->setAccessibleName(buttonHint);
  h->addWidget(b);
  auto* l = new QLabel(label, page);
  l->setBuddy(c);
  g->addWidget(l, row, col * 2);
  g->addWidget(box, row, col * 2 + 1);
  const QString fieldName = QLatin1String(field);
  QObject::connect(b, &QPushButton::clicked, c, [c, src, list, tag, fieldName, page] {
    auto* f = CreateForm<TfmLookupEditFromBtn>(page->window());
    f->Tag = tag;
    const int r = f->ShowModal();
    const QString picked = f->SelectedItem();
    const bool changed = f->ListChanged;
    f->Free();
    if (changed && list->DataSet()) list->DataSet()->Refresh();
    if (changed) c->ReloadList();
    if (r != mrOk || picked.isEmpty() || !src->DataSet()) return;
    DataGuard([&] {
      if (!Editing(src->DataSet())) src->DataSet()->Edit();
      src->DataSet()->FieldByName(fieldName)->setAsString(picked);
    });
  });
  return c;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* b = Named(new QPushButton(caption, parent), name);
  if (!hint.isEmpty()) b->setToolTip(hint);
  return b;
}

void SetupTable(TTable& t, const char* db, const char* table, const char* name) {
  t.Name = QLatin1String(name);
  t.setDatabaseName(QLatin1String(db));
  t.setTableName(QLatin1String(table));
}

bool ServiceMode() {
  if (!fmMain) return false;
  return QFile::exists(QDir(fmMain->SystemDir()).filePath(QStringLiteral("RADAV.INI")));
}

namespace {

// Asks for a panel's scaling value when the panel is double-clicked.
class TScalingOnDblClick : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonDblClick)
      if (auto* w = qobject_cast<QWidget*>(watched)) AskPanelScaling(w);
    return QObject::eventFilter(watched, e);
  }
};

}  // namespace

TFormStorage* AttachPlacement(TForm* form, const QString& section, const QList<QWidget*>& panels,
                              const QList<QWidget*>& grids) {
  auto* storage = new TFormStorage(form, section);
  auto* scaling = new TScalingOnDblClick(form);
  for (QWidget* p : panels) p->installEventFilter(scaling);
  storage->OnRestorePlacement = [storage, panels, grids] {
    for (QWidget* p : panels) storage->RestoreScaledPanel(p);
    for (QWidget* g : grids) {
      g->setFont(storage->ReadFont(g->objectName() + QStringLiteral("_Font"), g->font()));
      QPalette pal = g->palette();
      pal.setColor(QPalette::Base, storage->ReadColor(g->objectName() + QStringLiteral("_Color"), pal.color(QPalette::Base)));
      g->setPalette(pal);
      if (auto* view = qobject_cast<QTableView*>(g))
        view->horizontalHeader()->setFont(
            storage->ReadFont(g->objectName() + QStringLiteral("_TitleFont"), view->horizontalHeader()->font()));
    }
  };
  storage->OnSavePlacement = [storage, panels, grids] {
    for (QWidget* p : panels) storage->WriteTag(p);
    for (QWidget* g : grids) {
      storage->WriteFont(g->objectName() + QStringLiteral("_Font"), g->font());
      storage->WriteColor(g->objectName() + QStringLiteral("_Color"), g->palette().color(QPalette::Base));
      if (auto* view = qobject_cast<QTableView*>(g))
        storage->WriteFont(g->objectName() + QStringLiteral("_TitleFont"), view->horizontalHeader()->font());
    }
  };
  for (QWidget* g : grids)
    if (auto* view = qobject_cast<QTableView*>(g)) AddGridLookMenu(view);
  storage->SetActive(true);
  return storage;
}

void AddGridLookMenu(QTableView* grid) {
  auto* menu = new QMenu(grid);
  menu->setObjectName(grid->objectName() + QStringLiteral("Menu"));
  QAction* font = menu->addAction(QStringLiteral("Change &Font"));
  QAction* color = menu->addAction(QStringLiteral("Change &Background Color"));
  QAction* title = menu->addAction(QStringLiteral("Change &Title Font"));
  QObject::connect(font, &QAction::triggered, grid, [grid] {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, grid->font(), grid->window());
    if (ok) grid->setFont(f);
  });
  QObject::connect(color, &QAction::triggered, grid, [grid] {
    const QColor c = QColorDialog::getColor(grid->palette().color(QPalette::Base), grid->window());
    if (!c.isValid()) return;
    QPalette p = grid->palette();
    p.setColor(QPalette::Base, c);
    grid->setPalette(p);
  });
  QObject::connect(title, &QAction::triggered, grid, [grid] {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, grid->horizontalHeader()->font(), grid->window());
    if (ok) grid->horizontalHeader()->setFont(f);
  });
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
                   [grid, menu](const QPoint& p) { menu->popup(grid->viewport()->mapToGlobal(p)); });
}

::TTimerEvent* SetupNotesPanel(TRichEditPanel& panel, const QString& category, const char* timerName,
                               QObject* context) {
  panel.Category = category;
  panel.statusPanel(12)->setText(QStringLiteral(" Page 1"));
  panel.statusPanel(5)->setText(QStringLiteral("Ins"));
  // What the holdings' notes leave out: merge printing, the tab dialog,
  // bullets and the layout modes.
  panel.mergePrintAvailable = false;
  for (const char* item : {"FormatTabs1", "Bullets1", "Style1"}) panel.Command(QLatin1String(item))->setVisible(false);
  panel.Command(QStringLiteral("FormatTabs1"))->setEnabled(false);
  if (!fmMain || !fmMain->RxTimerList1) return nullptr;
  ::TTimerEvent* timer = fmMain->RxTimerList1->Find(QLatin1String(timerName));
  panel.takeOverTimer(timer, context, false);
  return timer;
}

void ShowError(const std::exception& e) { ShowDataError(e); }

}  // namespace holdings
