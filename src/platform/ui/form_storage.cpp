/*
 * Saves and restores a window's placement and its declared control states through a backend that
 * writes either registry values or one section of a settings file. TFormStorage filters the form's
 * events: the first non-spontaneous Show restores the placement and then each kept item. A later
 * non-spontaneous Hide, or a TForm's destroying signal while it is visible, saves the kept items
 * and then the placement. The placement widget is watched for Move and Resize, so the last normal
 * geometry survives maximising. Keep* methods append items whose save and restore closures hold
 * QPointers, so a control freed first is skipped.
 */
#include "platform/ui/form_storage.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QRegion>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <typeinfo>

#include "platform/ui/control_scaling.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/grid_look.h"
#include "platform/win/ini_file.h"
#include "platform/win/registry.h"

namespace {

// Window states as stored: normal, minimised, maximised.
constexpr int kStateNormal = 0;
// These are the numbers written under "State"; SavePlacement tests minimised before maximised, so
// a minimised window that was maximised stores 1.
constexpr int kStateMinimized = 1;
constexpr int kStateMaximized = 2;

// Each call opens a fresh TRegistry on path_. Reads open the key read-only and report absence as
// nullopt or false; writes open it with creation allowed.
class RegistryBackend : public TFormStorageBackend {
 public:
  // path_ keeps a leading backslash; child() strips it with mid(1) before appending, so nested
  // keys do not gain a doubled prefix.
  explicit RegistryBackend(const QString& path) : path_(QLatin1Char('\\') + path) {}

  bool exists(const QString& name) const override {
    TRegistry r;
    return r.OpenKeyReadOnly(path_) && r.ValueExists(name);
  }
  // Falls back to reading an integer value and formatting it, so a value written by writeInteger
  // still reads as text (42 reads as "42"); failing both gives nullopt.
  std::optional<QString> readString(const QString& name) const override {
    TRegistry r;
    if (!r.OpenKeyReadOnly(path_) || !r.ValueExists(name)) return std::nullopt;
    try {
      return r.ReadString(name);
    } catch (const std::exception&) {
    }
    try {
      return QString::number(r.ReadInteger(name));
    } catch (const std::exception&) {
    }
    return std::nullopt;
  }
  // The reverse fallback: a string value is parsed as a whole number, and text that does not parse
  // gives nullopt.
  std::optional<int> readInteger(const QString& name) const override {
    TRegistry r;
    if (!r.OpenKeyReadOnly(path_) || !r.ValueExists(name)) return std::nullopt;
    try {
      return r.ReadInteger(name);
    } catch (const std::exception&) {
    }
    try {
      return ParseWholeNumber(r.ReadString(name));
    } catch (const std::exception&) {
    }
    return std::nullopt;
  }
  bool writeString(const QString& name, const QString& value) override {
    TRegistry r;
    return r.OpenKey(path_, true) && r.WriteString(name, value);
  }
  bool writeInteger(const QString& name, int value) override {
    TRegistry r;
    return r.OpenKey(path_, true) && r.WriteInteger(name, value);
  }
  // A missing key or a missing value counts as erased, so deleting the same name twice still
  // returns true.
  bool erase(const QString& name) override {
    TRegistry r;
    if (!r.OpenKey(path_, false)) return true;
    return !r.ValueExists(name) || r.DeleteValue(name);
  }
  std::unique_ptr<TFormStorageBackend> child(const QString& name) const override {
    return std::make_unique<RegistryBackend>(path_.mid(1) + QLatin1Char('\\') + name);
  }
  // Deletes only this key's values, not its sub-keys. Every deletion is tried even after one
  // fails, and the result is false if any failed; a missing key counts as cleared.
  bool clear() override {
    TRegistry r;
    if (!r.OpenKey(path_, false)) return true;
    bool ok = true;
    for (const QString& n : r.GetValueNames()) ok = r.DeleteValue(n) && ok;
    return ok;
  }

 private:
  QString path_;
};

// ini_ may be null: exists and writes then return false and reads give nullopt, while erase and
// clear report success.
class IniBackend : public TFormStorageBackend {
 public:
  IniBackend(TIniFile* ini, const QString& section) : ini_(ini), section_(section) {}

  bool exists(const QString& name) const override { return ini_ && ini_->ValueExists(section_, name); }
  std::optional<QString> readString(const QString& name) const override {
    if (!exists(name)) return std::nullopt;
    return ini_->ReadString(section_, name, QString());
  }
  std::optional<int> readInteger(const QString& name) const override {
    if (!exists(name)) return std::nullopt;
    // The file holds text only, so an integer is parsed back from its string; a non-number gives
    // nullopt.
    return ParseWholeNumber(ini_->ReadString(section_, name, QString()));
  }
  bool writeString(const QString& name, const QString& value) override {
    return ini_ && ini_->WriteString(section_, name, value);
  }
  bool writeInteger(const QString& name, int value) override {
    return ini_ && ini_->WriteInteger(section_, name, value);
  }
  bool erase(const QString& name) override { return !exists(name) || ini_->DeleteKey(section_, name); }
  std::unique_ptr<TFormStorageBackend> child(const QString& name) const override {
    // A list goes into a sibling section named "<section>.<name>", for example "MainWindow.Notes".
    return std::make_unique<IniBackend>(ini_, section_ + QLatin1Char('.') + name);
  }
  // No file, or no such section, both count as already cleared.
  bool clear() override { return !ini_ || !ini_->SectionExists(section_) || ini_->EraseSection(section_); }

 private:
  TIniFile* ini_;
  QString section_;
};

// The screens' available areas for a top-level window's client rectangle:
// its own screen first, less the frame the window system draws around it.
QList<QRect> screenRoom(const QWidget* w) {
  QList<QScreen*> screens = QGuiApplication::screens();
  // The window's own screen is moved to the front, because PlaceOnScreens falls back to the first
  // rectangle when the window overlaps none.
  if (QScreen* own = w->screen(); own && screens.removeOne(own)) screens.prepend(own);
  // geometry() is the client area, so removing the frame margins from each screen keeps the frame
  // on screen too. With no native window the margins are zero.
  const QMargins frame = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
  QList<QRect> room;
  for (QScreen* s : screens) room << s->availableGeometry().marginsRemoved(frame);
  return room;
}

}  // namespace

// Worked case: one screen (0,0,1920,1040) and wanted (1800,100,800,600). The rectangle sticks out,
// the only overlap picks that screen, and the size stays 800x600. x is clamped to at most
// 1920-800=1120, giving (1120,100,800,600).
QRect PlaceOnScreens(const QRect& wanted, const QList<QRect>& screens) {
  QRegion all;
  for (const QRect& s : screens) all += s;
  // A rectangle the screens' union covers whole is returned as is, even when it spans two screens;
  // an empty screen list does the same.
  if (screens.isEmpty() || QRegion(wanted).subtracted(all).isEmpty()) return wanted;
  QRect room = screens.first();
  qint64 most = 0;
  for (const QRect& s : screens) {
    const QRect common = s.intersected(wanted);
    // The area is computed in 64 bits so large rectangles cannot overflow int. A strict > keeps
    // the earlier screen on a tie.
    const qint64 area = qint64(common.width()) * common.height();
    if (!common.isEmpty() && area > most) {
      most = area;
      room = s;
    }
  }
  // An empty first screen with no overlap leaves nothing to clamp into, so the wanted rectangle is
  // returned unchanged.
  if (room.isEmpty()) return wanted;
  const QSize size = wanted.size().boundedTo(room.size());
  // size was bounded to the room, so the upper clamp bound is never below the lower one, as
  // std::clamp requires.
  const int x = std::clamp(wanted.x(), room.left(), room.left() + room.width() - size.width());
  const int y = std::clamp(wanted.y(), room.top(), room.top() + room.height() - size.height());
  return QRect(QPoint(x, y), size);
}

void KeepOnScreens(QWidget* window) {
  // Minimised, maximised and full-screen windows are left to the window system, which places them
  // itself.
  if (!window || !window->isWindow() ||
      (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
    return;
  const QRect placed = PlaceOnScreens(window->geometry(), screenRoom(window));
  // Geometry is set only when it changes, which avoids a needless move and resize.
  if (placed != window->geometry()) window->setGeometry(placed);
}

// Parented to the form, so the storage is deleted with it. The registry path is the root, a
// backslash and the section.
TFormStorage::TFormStorage(QWidget* form, const QString& section)
    : QObject(form),
      form_(form),
      section_(section),
      backend_(std::make_unique<RegistryBackend>(QString::fromLatin1(kFormStorageRoot) + QLatin1Char('\\') + section)) {}

TFormStorage::TFormStorage(QWidget* form, TIniFile* ini, const QString& section)
    : QObject(form), form_(form), section_(section), backend_(std::make_unique<IniBackend>(ini, section)) {}

TFormStorage::~TFormStorage() = default;

QString TFormStorage::KeyPath() const {
  // The kind of backend is found with dynamic_cast; a settings file gives the section alone.
  if (dynamic_cast<RegistryBackend*>(backend_.get()))
    return QString::fromLatin1(kFormStorageRoot) + QLatin1Char('\\') + section_;
  return section_;
}

void TFormStorage::SetActive(bool active) {
  // Calling with the current value does nothing, so activating twice never installs a second
  // filter.
  if (active == active_) return;
  active_ = active;
  if (!form_) return;
  if (active) {
    // The dynamic type is recorded now so eventFilter can tell later when a base-class destructor
    // is running.
    formType_ = &typeid(*form_);
    form_->installEventFilter(this);
    if (auto* f = qobject_cast<TForm*>(form_.data()); f && !watchingDestroy_) {
      // The destroying connection is made once per storage, even across deactivate and activate.
      // Its handler saves only after a restore, so a window that was never shown writes nothing
      // over stored values.
      watchingDestroy_ = true;
      // Freed while on screen (shutdown): save while the form is still whole.
      connect(f, &TForm::destroying, this, [this, f] {
        if (active_ && restored_ && f->isVisible()) SavePlacement();
        SetActive(false);
      });
    }
    // Activated on a window already on screen: restore now.
    if (form_->isVisible() && !restored_) {
      // restored_ is set before RestorePlacement, so a Show arriving while it changes the window
      // state does not start a second restore.
      restored_ = true;
      RestorePlacement();
    }
    track();
  } else {
    form_->removeEventFilter(this);
  }
}

QWidget* TFormStorage::placementWidget() const {
  if (!form_) return nullptr;
  // Precedence: the TForm's own choice, then an MDI subwindow holding the form, then the form
  // itself.
  if (auto* f = qobject_cast<TForm*>(form_.data())) return f->PlacementWidget();
  if (auto* s = qobject_cast<QMdiSubWindow*>(form_->parentWidget())) return s;
  return form_;
}

void TFormStorage::track() {
  QWidget* w = placementWidget();
  if (w == tracked_) return;
  // The form's own filter belongs to SetActive, so only a separate placement widget gets its
  // filter added or removed here.
  if (tracked_ && tracked_ != form_) tracked_->removeEventFilter(this);
  tracked_ = w;
  if (w && w != form_) w->installEventFilter(this);
  // normal_ is seeded only from a normal-state geometry; a maximised widget's geometry is not its
  // size to come back to.
  if (w && !(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
    normal_ = w->geometry();
}

bool TFormStorage::eventFilter(QObject* watched, QEvent* event) {
  // A TForm that reports itself destroyed gets no handling; returning false lets the event go on.
  if (auto* f = qobject_cast<TForm*>(form_.data()); f && f->IsDestroyed()) return false;
  // A window being destroyed hides itself from a base-class destructor, when
  // its own members (which the callbacks read) are already gone: its
  // dynamic type has changed by then.
  // (A window is whole when it is shown.)
  if (watched == form_ && event->type() == QEvent::Show) formType_ = &typeid(*form_);
  if (form_ && typeid(*form_) != *formType_) return false;
  if (active_ && watched == form_) {
    // Spontaneous Show and Hide events come from the window system, as in minimising or restoring,
    // so only shows and hides made by the program restore or save. Every such hide after the first
    // restore saves again.
    if (event->type() == QEvent::Show && !event->spontaneous() && !restored_) {
      restored_ = true;
      // The placement widget may have changed since activation, for example a form put into an MDI
      // subwindow later, so tracking is refreshed before restoring.
      track();
      RestorePlacement();
    } else if (event->type() == QEvent::Hide && !event->spontaneous() && restored_) {
      SavePlacement();
    }
  }
  // Only normal-state moves and resizes update normal_, so maximising leaves the geometry to
  // restore to untouched.
  if (watched == tracked_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    QWidget* w = tracked_;
    if (!(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
      normal_ = w->geometry();
  }
  return QObject::eventFilter(watched, event);
}

QRect TFormStorage::NormalGeometry() const {
  // Order: the current geometry when normal, else the last tracked normal geometry, else Qt's
  // normalGeometry for a top-level window. A child with neither gives an invalid rect, which
  // SavePlacement skips.
  QWidget* w = placementWidget();
  if (!w) return QRect();
  if (!(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
    return w->geometry();
  if (normal_.isValid()) return normal_;
  return w->isWindow() ? w->normalGeometry() : QRect();
}

bool TFormStorage::RestorePlacement() {
  QWidget* w = placementWidget();
  bool found = false;
  if (w && storePlacement_) {
    // Width and Height must both be stored and positive. A missing Left or Top keeps the current
    // position, so stored 800x600 with no Left or Top resizes in place.
    const auto left = backend_->readInteger(QStringLiteral("Left"));
    const auto top = backend_->readInteger(QStringLiteral("Top"));
    const auto width = backend_->readInteger(QStringLiteral("Width"));
    const auto height = backend_->readInteger(QStringLiteral("Height"));
    if (width && height && *width > 0 && *height > 0) {
      found = true;
      const QRect r(left.value_or(w->x()), top.value_or(w->y()), *width, *height);
      // The geometry is set before the state, so a window then maximised un-maximises to the
      // stored rectangle. normal_ is taken after KeepOnScreens has adjusted it.
      w->setGeometry(r);
      if (w->isWindow()) KeepOnScreens(w);
      normal_ = w->geometry();
    }
    const int state = backend_->readInteger(QStringLiteral("State")).value_or(kStateNormal);
    // Only the minimised and maximised bits are replaced; full-screen and active bits stay. A
    // missing State means normal, which clears a maximise the window already had.
    Qt::WindowStates ws = w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (state == kStateMaximized) ws |= Qt::WindowMaximized;
    if (state == kStateMinimized) ws |= Qt::WindowMinimized;
    if (ws != w->windowState()) w->setWindowState(ws);
    // A stored State alone is enough for found to be true.
    found = found || backend_->exists(QStringLiteral("State"));
  }
  // Items the window restored itself before it was shown are not restored
  // again over what happened since.
  if (!property("corvantaKeptRestored").toBool()) RestoreKept();
  // OnRestorePlacement runs even when the placement itself is not stored.
  if (OnRestorePlacement) OnRestorePlacement();
  return found;
}

bool TFormStorage::SavePlacement() {
  // Kept items and OnSavePlacement are saved first, even when the placement is not stored. The
  // placement writes below go straight to the backend, so they add to the result but not to
  // failedWrites_.
  bool ok = SaveKept();
  if (OnSavePlacement) OnSavePlacement();
  QWidget* w = placementWidget();
  if (!w || !storePlacement_) return ok;
  const QRect r = NormalGeometry();
  if (r.isValid()) {
    ok = backend_->writeInteger(QStringLiteral("Left"), r.x()) && ok;
    ok = backend_->writeInteger(QStringLiteral("Top"), r.y()) && ok;
    ok = backend_->writeInteger(QStringLiteral("Width"), r.width()) && ok;
    ok = backend_->writeInteger(QStringLiteral("Height"), r.height()) && ok;
  }
  const Qt::WindowStates ws = w->windowState();
  // Minimised is tested before maximised, so a window minimised from maximised stores 1.
  const int state = ws.testFlag(Qt::WindowMinimized) ? kStateMinimized
                    : ws.testFlag(Qt::WindowMaximized) ? kStateMaximized
                                                       : kStateNormal;
  ok = backend_->writeInteger(QStringLiteral("State"), state) && ok;
  return ok;
}

bool TFormStorage::ValueExists(const QString& name) const { return backend_->exists(name); }

QString TFormStorage::ReadString(const QString& name, const QString& def) const {
  return backend_->readString(name).value_or(def);
}

int TFormStorage::ReadInteger(const QString& name, int def) const {
  return backend_->readInteger(name).value_or(def);
}

// "True" or "False" in any case and with surrounding spaces, or a whole number where non-zero is
// true ("0" false, "2" true); anything else gives def.
bool TFormStorage::ReadBool(const QString& name, bool def) const {
  const auto s = backend_->readString(name);
  if (!s) return def;
  const QString t = s->trimmed();
  if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  if (const auto n = ParseWholeNumber(t)) return *n != 0;
  return def;
}

QFont TFormStorage::ReadFont(const QString& name, const QFont& def) const {
  const auto s = backend_->readString(name);
  // An empty string or one QFont cannot parse gives the default.
  if (!s || s->isEmpty()) return def;
  QFont f;
  return f.fromString(*s) ? f : def;
}

QColor TFormStorage::ReadColor(const QString& name, const QColor& def) const {
  const auto s = backend_->readString(name);
  if (!s) return def;
  // WriteColor's "#AARRGGBB" form reads back here; text QColor rejects gives the default.
  const QColor c = QColor::fromString(s->trimmed());
  return c.isValid() ? c : def;
}

bool TFormStorage::counted(bool ok) {
  // failedWrites_ only ever grows; SaveKept compares it before and after to learn whether any kept
  // item's write failed.
  if (!ok) ++failedWrites_;
  return ok;
}

bool TFormStorage::WriteString(const QString& name, const QString& value) {
  return counted(backend_->writeString(name, value));
}

bool TFormStorage::WriteInteger(const QString& name, int value) { return counted(backend_->writeInteger(name, value)); }

bool TFormStorage::WriteBool(const QString& name, bool value) {
  return WriteString(name, value ? QStringLiteral("True") : QStringLiteral("False"));
}

bool TFormStorage::WriteFont(const QString& name, const QFont& value) { return WriteString(name, value.toString()); }

bool TFormStorage::WriteColor(const QString& name, const QColor& value) {
  // HexArgb keeps the alpha channel, for example "#ff102030".
  return WriteString(name, value.name(QColor::HexArgb));
}

// Erasing is not counted in failedWrites_.
bool TFormStorage::DeleteValue(const QString& name) { return backend_->erase(name); }

QStringList TFormStorage::ReadStrings(const QString& name) const {
  QStringList lines;
  const auto sub = backend_->child(name);
  // A missing Count gives an empty list. A missing Item gives an empty string, so the later lines
  // keep their positions.
  const int count = sub->readInteger(QStringLiteral("Count")).value_or(0);
  for (int i = 0; i < count; ++i) lines << sub->readString(QStringLiteral("Item%1").arg(i)).value_or(QString());
  return lines;
}

bool TFormStorage::WriteStrings(const QString& name, const QStringList& lines) {
  const auto sub = backend_->child(name);
  // Clearing first keeps no stale lines: writing 3 lines over 5 leaves no Item3 or Item4. The new
  // values are still written if clearing fails.
  bool ok = sub->clear();
  ok = sub->writeInteger(QStringLiteral("Count"), int(lines.size())) && ok;
  for (int i = 0; i < lines.size(); ++i) ok = sub->writeString(QStringLiteral("Item%1").arg(i), lines[i]) && ok;
  // The whole list counts as one failure at most in failedWrites_.
  return counted(ok);
}

QString TFormStorage::PropName(const QObject* control, const char* property) {
  // A null control gives a name that begins with the underscore, such as "_Tag".
  return (control ? control->objectName() : QString()) + QLatin1Char('_') + QString::fromLatin1(property);
}

bool TFormStorage::WriteTag(const QObject* control) {
  return control && WriteInteger(PropName(control, "Tag"), ObjectTag(control));
}

int TFormStorage::RestoreTag(QObject* control) {
  if (!control) return 0;
  // With nothing stored the current Tag is read back as the default and set again unchanged.
  const int tag = ReadInteger(PropName(control, "Tag"), ObjectTag(control));
  SetObjectTag(control, tag);
  return tag;
}

void TFormStorage::RestoreScaledPanel(QWidget* panel) {
  if (!panel) return;
  // The restored Tag is the scaling value passed to ScaleControl.
  ScaleControl(panel, RestoreTag(panel));
}

std::vector<TColumnLayout> TFormStorage::ReadColumns(const QString& grid) const {
  std::vector<TColumnLayout> cols;
  const auto s = backend_->readString(grid + QStringLiteral("_Layout"));
  if (!s) return cols;
  // Worked case: "Name:120:1;Notes:80:0" gives Name 120 wide and shown, and Notes 80 wide and
  // hidden. Empty items and items with a blank field are skipped.
  for (const QString& item : s->split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QStringList parts = item.split(QLatin1Char(':'));
    if (parts.isEmpty() || parts[0].trimmed().isEmpty()) continue;
    TColumnLayout c;
    c.field = parts[0].trimmed();
    // A missing or unparseable width is -1, which ApplyColumns leaves alone; a missing or
    // unparseable visible flag counts as shown.
    if (parts.size() > 1) c.width = ParseWholeNumber(parts[1]).value_or(-1);
    if (parts.size() > 2) c.visible = ParseWholeNumber(parts[2]).value_or(1) != 0;
    cols.push_back(c);
  }
  return cols;
}

bool TFormStorage::WriteColumns(const QString& grid, const std::vector<TColumnLayout>& columns) {
  QStringList items;
  for (const TColumnLayout& c : columns)
    items << c.field + QLatin1Char(':') + QString::number(c.width) + QLatin1Char(':') +
                 (c.visible ? QLatin1Char('1') : QLatin1Char('0'));
  return WriteString(grid + QStringLiteral("_Layout"), items.join(QLatin1Char(';')));
}

namespace {

// A header hides a section by sizing it to 0 and keeps the old size to
// itself; this map beside it (by logical index) lets a stored layout keep
// a hidden column's width, so showing the column again brings it back.
constexpr const char* kHiddenWidths = "corvantaHiddenWidths";

void rememberHiddenWidth(QHeaderView* header, int logical, int width) {
  // Non-positive widths are ignored, so a zero-size hidden section never overwrites a good
  // remembered width.
  if (width <= 0) return;
  QVariantMap m = header->property(kHiddenWidths).toMap();
  // QVariantMap keys are strings, so the logical index is stored as its decimal text.
  m.insert(QString::number(logical), width);
  header->setProperty(kHiddenWidths, m);
}

int hiddenWidth(const QHeaderView* header, int logical) {
  const QVariant w = header->property(kHiddenWidths).toMap().value(QString::number(logical));
  // -1 when nothing was remembered, the same as TColumnLayout's "leave as it is".
  return w.isValid() ? w.toInt() : -1;
}

}  // namespace

void TFormStorage::TrackHiddenWidths(QHeaderView* header) {
  // The property marks a header already hooked, so a second call does not connect twice.
  if (!header || header->property("corvantaTracksHidden").toBool()) return;
  header->setProperty("corvantaTracksHidden", true);
  // Only hiding sizes a section to 0 (the user's drag stops at the least
  // section size); the header marks it hidden right after.
  QObject::connect(header, &QHeaderView::sectionResized, header, [header](int logical, int oldSize, int newSize) {
    if (newSize == 0 && oldSize > 0) rememberHiddenWidth(header, logical, oldSize);
  });
}

std::vector<TColumnLayout> TFormStorage::ColumnsOf(const QHeaderView* header, const QStringList& fields) {
  std::vector<TColumnLayout> cols;
  if (!header) return cols;
  // Walking visual positions makes the result display order. Logical columns with no entry in
  // fields are left out.
  for (int v = 0; v < header->count(); ++v) {
    const int logical = header->logicalIndex(v);
    if (logical < 0 || logical >= fields.size()) continue;
    const bool hidden = header->isSectionHidden(logical);
    cols.push_back({fields[logical], hidden ? hiddenWidth(header, logical) : header->sectionSize(logical), !hidden});
  }
  return cols;
}

void TFormStorage::ApplyColumns(QHeaderView* header, const QStringList& fields,
                                const std::vector<TColumnLayout>& columns) {
  if (!header) return;
  // pos counts the stored columns found so far. Each found column moves to visual position pos, so
  // stored columns end up first in stored order and the others after them.
  int pos = 0;
  for (const TColumnLayout& c : columns) {
    const int logical = fields.indexOf(c.field);  // field names match exactly
    int li = logical;
    // Worked case: fields [A,B,C] in that visual order and stored [C,A]. C moves from 2 to 0,
    // giving C A B; A is then already at 1, so the result is C A B.
    if (li < 0) {
      // Without an exact match, a case-insensitive one is used; if several match, the last wins.
      for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(c.field, Qt::CaseInsensitive) == 0) li = i;
    }
    if (li < 0 || li >= header->count()) continue;
    const int from = header->visualIndex(li);
    if (from != pos) header->moveSection(from, pos);
    ++pos;
    if (c.visible) {
      header->setSectionHidden(li, false);
      if (c.width > 0) header->resizeSection(li, c.width);
    } else {
      // A column being hidden is first sized to its stored width, so the remembered width is the
      // stored one rather than the current one.
      if (!header->isSectionHidden(li)) {
        if (c.width > 0) header->resizeSection(li, c.width);
        rememberHiddenWidth(header, li, header->sectionSize(li));
        header->setSectionHidden(li, true);
      } else if (c.width > 0) {
        header->resizeSection(li, c.width);  // the width it comes back with
        rememberHiddenWidth(header, li, c.width);
      }
    }
  }
}

bool TFormStorage::SaveGridLayout(const QString& grid, const QHeaderView* header, const QStringList& fields) {
  return WriteColumns(grid, ColumnsOf(header, fields));
}

bool TFormStorage::RestoreGridLayout(const QString& grid, QHeaderView* header, const QStringList& fields) {
  const std::vector<TColumnLayout> cols = ReadColumns(grid);
  // With no stored layout the header is left untouched and false is returned.
  if (cols.empty()) return false;
  ApplyColumns(header, fields, cols);
  return true;
}

// ------------------------------------------------------------------ declared items

QString KeptItemText(const TKeptItem& item) {
  // Indexed by the enum's value, so this order must follow TKept's declaration.
  static const char* const kinds[] = {"Columns", "Look",    "Size",      "Check", "Choice",  "Text",
                                      "Lines",   "Scaling", "NotesView", "Shown", "Enabled"};
  return QLatin1String(kinds[int(item.kind)]) + QLatin1Char(' ') + item.name;
}

TKeptItem& TFormStorage::Keep(TKept kind, const QString& name, QObject* control,
                              std::function<void(TFormStorage&)> save, std::function<void(TFormStorage&)> restore) {
  // Items are restored and saved in declaration order. The returned reference is valid only until
  // the next Keep, which may reallocate kept_.
  kept_.push_back({kind, name, control, std::move(save), std::move(restore)});
  return kept_.back();
}

void TFormStorage::RestoreKept() {
  // Set before restoring, so RestorePlacement later skips the declared items already restored.
  setProperty("corvantaKeptRestored", true);
  for (TKeptItem& item : kept_)
    if (item.control && item.restore) item.restore(*this);
}

bool TFormStorage::SaveKept() {
  // The save callbacks return nothing, so success is judged by whether failedWrites_ grew. Only
  // the counted Write* methods can make it grow.
  const int failed = failedWrites_;
  for (TKeptItem& item : kept_)
    if (item.control && item.save) item.save(*this);
  return failedWrites_ == failed;
}

namespace {

QString nameOr(const QString& name, const QObject* control, const char* suffix = "") {
  // An explicit name wins; otherwise the object name plus the suffix, as "LeftPanel" plus
  // "_Width".
  if (!name.isEmpty()) return name;
  return (control ? control->objectName() : QString()) + QLatin1String(suffix);
}

}  // namespace

void TFormStorage::KeepColumns(TDBGrid* grid, const QString& name) {
  const QString n = nameOr(name, grid);
  QPointer<TDBGrid> g(grid);
  // The grid stores and restores its own layout under the name given.
  Keep(TKept::Columns, n, grid, [g, n](TFormStorage& s) { if (g) g->SaveLayout(s, n); },
       [g, n](TFormStorage& s) { if (g) g->RestoreLayout(s, n); });
}

void TFormStorage::KeepColumns(QAbstractItemView* view, std::function<QStringList()> fields, const QString& name) {
  const QString n = nameOr(name, view);
  QHeaderView* header = nullptr;
  // Only table and tree views have a header found here; other views declare nothing.
  if (auto* t = qobject_cast<QTableView*>(view)) header = t->horizontalHeader();
  if (auto* t = qobject_cast<QTreeView*>(view)) header = t->header();
  if (!header) return;
  TrackHiddenWidths(header);
  QPointer<QHeaderView> h(header);
  // fields() is called at each save and restore, so the column list may change after declaring.
  Keep(TKept::Columns, n, view, [h, n, fields](TFormStorage& s) { if (h) s.SaveGridLayout(n, h, fields()); },
       [h, n, fields](TFormStorage& s) { if (h) s.RestoreGridLayout(n, h, fields()); });
}

void TFormStorage::KeepLook(QWidget* body, const QString& name, const QList<QWidget*>& titles) {
  const QString n = nameOr(name, body);
  QPointer<QWidget> b(body);
  QList<QPointer<QWidget>> heads;
  for (QWidget* t : titles) heads << t;
  // The title widgets are held as QPointers, and alive() drops freed ones at each call.
  const auto alive = [heads] {
    QList<QWidget*> out;
    for (const auto& t : heads)
      if (t) out << t;
    return out;
  };
  Keep(TKept::Look, n, body, [b, n, alive](TFormStorage& s) { if (b) SaveGridLook(b, s, n, alive()); },
       [b, n, alive](TFormStorage& s) { if (b) RestoreGridLook(b, s, n, alive()); });
}

void SetPaneSize(QWidget* pane, int size) {
  auto* split = pane ? qobject_cast<QSplitter*>(pane->parentWidget()) : nullptr;
  // Negative sizes and panes outside a splitter are ignored.
  if (!split || size < 0) return;
  const int index = split->indexOf(pane);
  if (index < 0) return;
  QList<int> sizes = split->sizes();
  // A pane at 0 would take no share of what is left: give each one a pixel.
  for (int i = 0; i < sizes.size(); ++i)
    if (i != index && sizes[i] <= 0) sizes[i] = 1;
  // Worked case: sizes [0,300,500] and pane 1 set to 200 gives [1,200,500] before the splitter
  // shares out any difference.
  sizes[index] = size;
  split->setSizes(sizes);
}

namespace {

// A pane of a splitter that keeps its size: it gets no share of a change in
// the splitter's size, the other panes take it all.
void holdPane(QWidget* pane) {
  // Panes outside a splitter are left alone.
  auto* split = qobject_cast<QSplitter*>(pane->parentWidget());
  if (!split) return;
  const int index = split->indexOf(pane);
  bool othersStretch = false;
  for (int i = 0; i < split->count(); ++i) {
    if (i == index) continue;
    const QSizePolicy p = split->widget(i)->sizePolicy();
    othersStretch = othersStretch || (split->orientation() == Qt::Horizontal ? p.horizontalStretch() : p.verticalStretch()) > 0;
  }
  // The held pane gets no stretch. The others get 1 only when none has a stretch in the splitter's
  // direction, so a window's own factors are kept.
  split->setStretchFactor(index, 0);
  if (!othersStretch)
    for (int i = 0; i < split->count(); ++i)
      if (i != index) split->setStretchFactor(i, 1);
}

int paneSize(const QWidget* pane, Qt::Orientation o) {
  if (auto* split = qobject_cast<const QSplitter*>(pane->parentWidget())) {
    const int index = split->indexOf(const_cast<QWidget*>(pane));
    // Inside a splitter of the same orientation, the splitter's recorded size is used, which is 0
    // for a collapsed pane; otherwise the widget's own size.
    if (split->orientation() == o && index >= 0) return split->sizes().value(index);
  }
  return o == Qt::Horizontal ? pane->width() : pane->height();
}

}  // namespace

void TFormStorage::KeepSize(QWidget* pane, Qt::Orientation o, const QString& name) {
  const QString n = nameOr(name, pane, o == Qt::Horizontal ? "_Width" : "_Height");
  holdPane(pane);
  QPointer<QWidget> p(pane);
  Keep(TKept::Size, n, pane,
       [p, n, o](TFormStorage& s) {
         // A hidden pane (shown on demand) keeps the size it had; a window
         // that was never laid out has no size worth keeping (a pane the
         // user closed up has 0 in a splitter that has room).
         if (!p || p->isHidden()) return;
         // room is the sum of the splitter's sizes, or the pane's own size outside one; 0 means
         // nothing was laid out yet.
         auto* split = qobject_cast<QSplitter*>(p->parentWidget());
         int room = o == Qt::Horizontal ? p->width() : p->height();
         if (split) {
           room = 0;
           for (int size : split->sizes()) room += size;
         }
         // paneSize may be 0 here, so a pane the user collapsed is stored as 0.
         if (room > 0) s.WriteInteger(n, paneSize(p, o));
       },
       [p, n, o](TFormStorage& s) {
         // Nothing stored, or a negative stored size, leaves the pane as the window built it.
         if (!p || !s.ValueExists(n)) return;
         int size = s.ReadInteger(n, -1);
         if (size < 0) return;
         auto* split = qobject_cast<QSplitter*>(p->parentWidget());
         if (split && split->orientation() == o) {
           SetPaneSize(p, size);
           return;
         }
         // Never taller or wider than the screen, whatever was stored.
         const QSize room = p->screen() ? p->screen()->availableSize() : QSize(4096, 4096);
         if (o == Qt::Horizontal) p->setMinimumWidth(std::min(size, room.width() / 2));
         else p->setMinimumHeight(std::min(size, room.height() / 2));
       });
}

void TFormStorage::KeepCheck(QAction* item, const QString& name) {
  const QString n = nameOr(name, item, "_Checked");
  QPointer<QAction> a(item);
  // Restore triggers only when the stored check differs, since trigger toggles the mark and runs
  // the item's handlers.
  Keep(TKept::Check, n, item, [a, n](TFormStorage& s) { if (a) s.WriteBool(n, a->isChecked()); },
       [a, n](TFormStorage& s) {
         // As the user's click: the item's own handler applies it.
         if (a && s.ValueExists(n) && s.ReadBool(n, a->isChecked()) != a->isChecked()) a->trigger();
       });
}

void TFormStorage::KeepCheck(QAbstractButton* box, const QString& name) {
  const QString n = nameOr(name, box, "_Checked");
  QPointer<QAbstractButton> b(box);
  // With nothing stored the box keeps its current check; setChecked with the same value changes
  // nothing.
  Keep(TKept::Check, n, box, [b, n](TFormStorage& s) { if (b) s.WriteBool(n, b->isChecked()); },
       [b, n](TFormStorage& s) { if (b) b->setChecked(s.ReadBool(n, b->isChecked())); });
}

namespace {

// A choice kept as its position among the control's items: `at` reads the
// position chosen, `items` how many there are, `choose` picks one as the
// user does. A stored position the control no longer has is ignored.
template <class Control, class At, class Items, class Choose>
void keepPosition(TFormStorage& st, const QString& n, Control* control, At at, Items items, Choose choose) {
  // The stored position is written even when it is -1 (no checked button), and restoring ignores
  // it as out of range. Restore chooses only when the position differs from the current one.
  QPointer<Control> c(control);
  st.Keep(TKept::Choice, n, control, [c, n, at](TFormStorage& s) { if (c) s.WriteInteger(n, at(c.data())); },
          [c, n, at, items, choose](TFormStorage& s) {
            if (!c) return;
            const int i = s.ReadInteger(n, at(c.data()));
            if (i >= 0 && i < items(c.data()) && i != at(c.data())) choose(c.data(), i);
          });
}

}  // namespace

void TFormStorage::KeepChoice(QComboBox* list, const QString& name) {
  keepPosition(*this, nameOr(name, list, "_ItemIndex"), list, [](QComboBox* c) { return c->currentIndex(); },
               [](QComboBox* c) { return c->count(); }, [](QComboBox* c, int i) { c->setCurrentIndex(i); });
}

void TFormStorage::KeepChoice(QButtonGroup* group, const QString& name) {
  // Positions follow buttons() order. Clicking lets the group uncheck the others and runs the
  // click handlers.
  keepPosition(*this, name, group, [](QButtonGroup* g) { return int(g->buttons().indexOf(g->checkedButton())); },
               [](QButtonGroup* g) { return int(g->buttons().size()); },
               [](QButtonGroup* g, int i) { g->buttons()[i]->click(); });
}

void TFormStorage::KeepChoice(QActionGroup* group, const QString& name) {
  // Positions follow actions() order; trigger checks the action as a click on it would.
  keepPosition(*this, name, group, [](QActionGroup* g) { return int(g->actions().indexOf(g->checkedAction())); },
               [](QActionGroup* g) { return int(g->actions().size()); },
               [](QActionGroup* g, int i) { g->actions()[i]->trigger(); });
}

void TFormStorage::KeepChoice(QTabWidget* tabs, const QString& name) {
  keepPosition(*this, nameOr(name, tabs, "_ActivePage"), tabs, [](QTabWidget* t) { return t->currentIndex(); },
               [](QTabWidget* t) { return t->count(); }, [](QTabWidget* t, int i) { t->setCurrentIndex(i); });
}

void TFormStorage::KeepText(QLineEdit* edit, const QString& name) {
  const QString n = nameOr(name, edit, "_Text");
  QPointer<QLineEdit> e(edit);
  Keep(TKept::Text, n, edit, [e, n](TFormStorage& s) { if (e) s.WriteString(n, e->text()); },
       [e, n](TFormStorage& s) { if (e && s.ValueExists(n)) e->setText(s.ReadString(n)); });
}

void TFormStorage::KeepText(QSpinBox* box, const QString& name) {
  const QString n = nameOr(name, box, "_Value");
  QPointer<QSpinBox> b(box);
  Keep(TKept::Text, n, box, [b, n](TFormStorage& s) { if (b) s.WriteInteger(n, b->value()); },
       [b, n](TFormStorage& s) { if (b && s.ValueExists(n)) b->setValue(s.ReadInteger(n, b->value())); });
}

void TFormStorage::KeepText(QDoubleSpinBox* box, const QString& name) {
  const QString n = nameOr(name, box, "_Value");
  QPointer<QDoubleSpinBox> b(box);
  Keep(TKept::Text, n, box, [b, n](TFormStorage& s) { if (b) s.WriteString(n, QString::number(b->value())); },
       [b, n](TFormStorage& s) {
         if (!b || !s.ValueExists(n)) return;
         bool ok = false;
         const double v = s.ReadString(n).toDouble(&ok);
         if (ok) b->setValue(v);
       });
}

void TFormStorage::KeepLines(QPlainTextEdit* memo, const QString& name) {
  const QString n = nameOr(name, memo, "_Lines");
  QPointer<QPlainTextEdit> m(memo);
  // The text is split on '\n' and joined back the same way. An empty memo stores one empty line,
  // which restores as empty text; only an empty list leaves the memo unchanged.
  Keep(TKept::Lines, n, memo,
       [m, n](TFormStorage& s) { if (m) s.WriteStrings(n, m->toPlainText().split(QLatin1Char('\n'))); },
       [m, n](TFormStorage& s) {
         const QStringList lines = s.ReadStrings(n);
         if (m && !lines.isEmpty()) m->setPlainText(lines.join(QLatin1Char('\n')));
       });
}

void TFormStorage::KeepShown(QWidget* control, const QString& name) {
  const QString n = nameOr(name, control, "_Visible");
  QPointer<QWidget> c(control);
  // isHidden is the control's own flag, so a control inside a hidden window still records whether
  // it is shown.
  Keep(TKept::Shown, n, control, [c, n](TFormStorage& s) { if (c) s.WriteBool(n, !c->isHidden()); },
       [c, n](TFormStorage& s) { if (c) c->setVisible(s.ReadBool(n, !c->isHidden())); });
}

void TFormStorage::KeepEnabled(QWidget* control, const QString& name) {
  const QString n = nameOr(name, control, "_Enabled");
  QPointer<QWidget> c(control);
  // The control's own state, not its window's (a closing window may be
  // disabled as a whole).
  Keep(TKept::Enabled, n, control,
       [c, n](TFormStorage& s) { if (c) s.WriteBool(n, c->isEnabledTo(c->parentWidget())); },
       [c, n](TFormStorage& s) { if (c) c->setEnabled(s.ReadBool(n, c->isEnabledTo(c->parentWidget()))); });
}

void TFormStorage::KeepScaling(QWidget* panel) {
  QPointer<QWidget> p(panel);
  // The stored name is the panel's object name. Saving writes its Tag; restoring reads the Tag
  // back and scales the panel with it.
  Keep(TKept::Scaling, panel->objectName(), panel, [p](TFormStorage& s) { if (p) s.WriteTag(p); },
       [p](TFormStorage& s) { if (p) s.RestoreScaledPanel(p); });
}
