#include "platform/ui/form_storage.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QRegion>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <typeinfo>

#include "platform/ui/control_scaling.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/win/ini_file.h"
#include "platform/win/registry.h"

namespace {

// Window states as stored: normal, minimised, maximised.
constexpr int kStateNormal = 0;
constexpr int kStateMinimized = 1;
constexpr int kStateMaximized = 2;

class RegistryBackend : public TFormStorageBackend {
 public:
  explicit RegistryBackend(const QString& path) : path_(QLatin1Char('\\') + path) {}

  bool exists(const QString& name) const override {
    TRegistry r;
    return r.OpenKeyReadOnly(path_) && r.ValueExists(name);
  }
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
  bool erase(const QString& name) override {
    TRegistry r;
    if (!r.OpenKey(path_, false)) return true;
    return !r.ValueExists(name) || r.DeleteValue(name);
  }
  std::unique_ptr<TFormStorageBackend> child(const QString& name) const override {
    return std::make_unique<RegistryBackend>(path_.mid(1) + QLatin1Char('\\') + name);
  }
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
    return std::make_unique<IniBackend>(ini_, section_ + QLatin1Char('.') + name);
  }
  bool clear() override { return !ini_ || !ini_->SectionExists(section_) || ini_->EraseSection(section_); }

 private:
  TIniFile* ini_;
  QString section_;
};

// The screens' available areas for a top-level window's client rectangle:
// its own screen first, less the frame the window system draws around it.
QList<QRect> screenRoom(const QWidget* w) {
  QList<QScreen*> screens = QGuiApplication::screens();
  if (QScreen* own = w->screen(); own && screens.removeOne(own)) screens.prepend(own);
  const QMargins frame = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
  QList<QRect> room;
  for (QScreen* s : screens) room << s->availableGeometry().marginsRemoved(frame);
  return room;
}

}  // namespace

QRect PlaceOnScreens(const QRect& wanted, const QList<QRect>& screens) {
  QRegion all;
  for (const QRect& s : screens) all += s;
  if (screens.isEmpty() || QRegion(wanted).subtracted(all).isEmpty()) return wanted;
  QRect room = screens.first();
  qint64 most = 0;
  for (const QRect& s : screens) {
    const QRect common = s.intersected(wanted);
    const qint64 area = qint64(common.width()) * common.height();
    if (!common.isEmpty() && area > most) {
      most = area;
      room = s;
    }
  }
  if (room.isEmpty()) return wanted;
  const QSize size = wanted.size().boundedTo(room.size());
  const int x = std::clamp(wanted.x(), room.left(), room.left() + room.width() - size.width());
  const int y = std::clamp(wanted.y(), room.top(), room.top() + room.height() - size.height());
  return QRect(QPoint(x, y), size);
}

void KeepOnScreens(QWidget* window) {
  if (!window || !window->isWindow() ||
      (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
    return;
  const QRect placed = PlaceOnScreens(window->geometry(), screenRoom(window));
  if (placed != window->geometry()) window->setGeometry(placed);
}

TFormStorage::TFormStorage(QWidget* form, const QString& section)
    : QObject(form),
      form_(form),
      section_(section),
      backend_(std::make_unique<RegistryBackend>(QString::fromLatin1(kFormStorageRoot) + QLatin1Char('\\') + section)) {}

TFormStorage::TFormStorage(QWidget* form, TIniFile* ini, const QString& section)
    : QObject(form), form_(form), section_(section), backend_(std::make_unique<IniBackend>(ini, section)) {}

TFormStorage::~TFormStorage() = default;

QString TFormStorage::KeyPath() const {
  if (dynamic_cast<RegistryBackend*>(backend_.get()))
    return QString::fromLatin1(kFormStorageRoot) + QLatin1Char('\\') + section_;
  return section_;
}

void TFormStorage::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (!form_) return;
  if (active) {
    formType_ = &typeid(*form_);
    form_->installEventFilter(this);
    if (auto* f = qobject_cast<TForm*>(form_.data()); f && !watchingDestroy_) {
      watchingDestroy_ = true;
      // Freed while on screen (shutdown): save while the form is still whole.
      connect(f, &TForm::destroying, this, [this, f] {
        if (active_ && restored_ && f->isVisible()) SavePlacement();
        SetActive(false);
      });
    }
    // Activated on a window already on screen: restore now.
    if (form_->isVisible() && !restored_) {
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
  if (auto* f = qobject_cast<TForm*>(form_.data())) return f->PlacementWidget();
  if (auto* s = qobject_cast<QMdiSubWindow*>(form_->parentWidget())) return s;
  return form_;
}

void TFormStorage::track() {
  QWidget* w = placementWidget();
  if (w == tracked_) return;
  if (tracked_ && tracked_ != form_) tracked_->removeEventFilter(this);
  tracked_ = w;
  if (w && w != form_) w->installEventFilter(this);
  if (w && !(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
    normal_ = w->geometry();
}

bool TFormStorage::eventFilter(QObject* watched, QEvent* event) {
  if (auto* f = qobject_cast<TForm*>(form_.data()); f && f->IsDestroyed()) return false;
  // A window being destroyed hides itself from a base-class destructor, when
  // its own members (which the callbacks read) are already gone: its
  // dynamic type has changed by then.
  // (A window is whole when it is shown.)
  if (watched == form_ && event->type() == QEvent::Show) formType_ = &typeid(*form_);
  if (form_ && typeid(*form_) != *formType_) return false;
  if (active_ && watched == form_) {
    if (event->type() == QEvent::Show && !event->spontaneous() && !restored_) {
      restored_ = true;
      track();
      RestorePlacement();
    } else if (event->type() == QEvent::Hide && !event->spontaneous() && restored_) {
      SavePlacement();
    }
  }
  if (watched == tracked_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    QWidget* w = tracked_;
    if (!(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
      normal_ = w->geometry();
  }
  return QObject::eventFilter(watched, event);
}

QRect TFormStorage::NormalGeometry() const {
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
    const auto left = backend_->readInteger(QStringLiteral("Left"));
    const auto top = backend_->readInteger(QStringLiteral("Top"));
    const auto width = backend_->readInteger(QStringLiteral("Width"));
    const auto height = backend_->readInteger(QStringLiteral("Height"));
    if (width && height && *width > 0 && *height > 0) {
      found = true;
      const QRect r(left.value_or(w->x()), top.value_or(w->y()), *width, *height);
      w->setGeometry(r);
      if (w->isWindow()) KeepOnScreens(w);
      normal_ = w->geometry();
    }
    const int state = backend_->readInteger(QStringLiteral("State")).value_or(kStateNormal);
    Qt::WindowStates ws = w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (state == kStateMaximized) ws |= Qt::WindowMaximized;
    if (state == kStateMinimized) ws |= Qt::WindowMinimized;
    if (ws != w->windowState()) w->setWindowState(ws);
    found = found || backend_->exists(QStringLiteral("State"));
  }
  if (OnRestorePlacement) OnRestorePlacement();
  return found;
}

bool TFormStorage::SavePlacement() {
  bool ok = true;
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
  if (!s || s->isEmpty()) return def;
  QFont f;
  return f.fromString(*s) ? f : def;
}

QColor TFormStorage::ReadColor(const QString& name, const QColor& def) const {
  const auto s = backend_->readString(name);
  if (!s) return def;
  const QColor c = QColor::fromString(s->trimmed());
  return c.isValid() ? c : def;
}

bool TFormStorage::WriteString(const QString& name, const QString& value) {
  return backend_->writeString(name, value);
}

bool TFormStorage::WriteInteger(const QString& name, int value) { return backend_->writeInteger(name, value); }

bool TFormStorage::WriteBool(const QString& name, bool value) {
  return backend_->writeString(name, value ? QStringLiteral("True") : QStringLiteral("False"));
}

bool TFormStorage::WriteFont(const QString& name, const QFont& value) {
  return backend_->writeString(name, value.toString());
}

bool TFormStorage::WriteColor(const QString& name, const QColor& value) {
  return backend_->writeString(name, value.name(QColor::HexArgb));
}

bool TFormStorage::DeleteValue(const QString& name) { return backend_->erase(name); }

QStringList TFormStorage::ReadStrings(const QString& name) const {
  QStringList lines;
  const auto sub = backend_->child(name);
  const int count = sub->readInteger(QStringLiteral("Count")).value_or(0);
  for (int i = 0; i < count; ++i) lines << sub->readString(QStringLiteral("Item%1").arg(i)).value_or(QString());
  return lines;
}

bool TFormStorage::WriteStrings(const QString& name, const QStringList& lines) {
  const auto sub = backend_->child(name);
  bool ok = sub->clear();
  ok = sub->writeInteger(QStringLiteral("Count"), int(lines.size())) && ok;
  for (int i = 0; i < lines.size(); ++i) ok = sub->writeString(QStringLiteral("Item%1").arg(i), lines[i]) && ok;
  return ok;
}

QString TFormStorage::PropName(const QObject* control, const char* property) {
  return (control ? control->objectName() : QString()) + QLatin1Char('_') + QString::fromLatin1(property);
}

bool TFormStorage::WriteTag(const QObject* control) {
  return control && WriteInteger(PropName(control, "Tag"), ObjectTag(control));
}

int TFormStorage::RestoreTag(QObject* control) {
  if (!control) return 0;
  const int tag = ReadInteger(PropName(control, "Tag"), ObjectTag(control));
  SetObjectTag(control, tag);
  return tag;
}

void TFormStorage::RestoreScaledPanel(QWidget* panel) {
  if (!panel) return;
  ScaleControl(panel, RestoreTag(panel));
}

std::vector<TColumnLayout> TFormStorage::ReadColumns(const QString& grid) const {
  std::vector<TColumnLayout> cols;
  const auto s = backend_->readString(grid + QStringLiteral("_Layout"));
  if (!s) return cols;
  for (const QString& item : s->split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QStringList parts = item.split(QLatin1Char(':'));
    if (parts.isEmpty() || parts[0].trimmed().isEmpty()) continue;
    TColumnLayout c;
    c.field = parts[0].trimmed();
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
  return backend_->writeString(grid + QStringLiteral("_Layout"), items.join(QLatin1Char(';')));
}

std::vector<TColumnLayout> TFormStorage::ColumnsOf(const QHeaderView* header, const QStringList& fields) {
  std::vector<TColumnLayout> cols;
  if (!header) return cols;
  for (int v = 0; v < header->count(); ++v) {
    const int logical = header->logicalIndex(v);
    if (logical < 0 || logical >= fields.size()) continue;
    cols.push_back({fields[logical], header->sectionSize(logical), !header->isSectionHidden(logical)});
  }
  return cols;
}

void TFormStorage::ApplyColumns(QHeaderView* header, const QStringList& fields,
                                const std::vector<TColumnLayout>& columns) {
  if (!header) return;
  int pos = 0;
  for (const TColumnLayout& c : columns) {
    const int logical = fields.indexOf(c.field);  // field names match exactly
    int li = logical;
    if (li < 0) {
      for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(c.field, Qt::CaseInsensitive) == 0) li = i;
    }
    if (li < 0 || li >= header->count()) continue;
    const int from = header->visualIndex(li);
    if (from != pos) header->moveSection(from, pos);
    ++pos;
    if (c.width > 0) header->resizeSection(li, c.width);
    header->setSectionHidden(li, !c.visible);
  }
}

bool TFormStorage::SaveGridLayout(const QString& grid, const QHeaderView* header, const QStringList& fields) {
  return WriteColumns(grid, ColumnsOf(header, fields));
}

bool TFormStorage::RestoreGridLayout(const QString& grid, QHeaderView* header, const QStringList& fields) {
  const std::vector<TColumnLayout> cols = ReadColumns(grid);
  if (cols.empty()) return false;
  ApplyColumns(header, fields, cols);
  return true;
}
