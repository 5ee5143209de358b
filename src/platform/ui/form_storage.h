// Window-state storage: a window's placement (position, size, normal /
// minimised / maximised), named values (control properties such as
// "ToolPanel_Height" or "PanelGeneral_Tag"), fonts, colours and grid column
// layouts, kept in the current user's registry key
// "Software\corvanta\<WindowName>" (one key per window, named after it:
// "MainWindow", "ClientWindow"), or in a section of a settings file for the
// few windows that keep their choices there.
//
// Active storage restores the placement when the window is first shown
// (then runs OnRestorePlacement, where windows read their extra values and
// scale their panels) and saves it when the window is hidden or closed
// (after OnSavePlacement, where they write theirs). A TForm freed while on
// screen saves first; activate the storage once the window is fully built
// (FormCreate), not from a base-class constructor.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <typeinfo>
#include <optional>
#include <vector>

class QHeaderView;
class QWidget;
class TIniFile;

// The registry key holding the window sections of this program.
inline constexpr const char* kFormStorageRoot = "Software\\corvanta";

// One column of a grid layout, in display order.
struct TColumnLayout {
  QString field;
  int width = -1;  // -1: leave as it is
  bool visible = true;
  bool operator==(const TColumnLayout&) const = default;
};

// A window rectangle brought onto the screens (their available areas, the
// window's own screen first): kept as it is while the screens hold it whole,
// otherwise shrunk to the screen it overlaps most (the first when it overlaps
// none) and moved inside it. Stored placements pass through this, so a window
// last used on a larger or another monitor opens whole on the current one.
QRect PlaceOnScreens(const QRect& wanted, const QList<QRect>& screens);
// Moves and shrinks a top-level window in its normal state as PlaceOnScreens
// does, its frame included where the window system tells its size.
void KeepOnScreens(QWidget* window);

// Where the values go; the registry by default.
class TFormStorageBackend {
 public:
  virtual ~TFormStorageBackend() = default;
  virtual bool exists(const QString& name) const = 0;
  virtual std::optional<QString> readString(const QString& name) const = 0;
  virtual std::optional<int> readInteger(const QString& name) const = 0;
  virtual bool writeString(const QString& name, const QString& value) = 0;
  virtual bool writeInteger(const QString& name, int value) = 0;
  virtual bool erase(const QString& name) = 0;
  // The sub-key (registry) or the section "<section>.<name>" (settings file)
  // that holds a list.
  virtual std::unique_ptr<TFormStorageBackend> child(const QString& name) const = 0;
  // Removes every value of this key or section.
  virtual bool clear() = 0;
};

class TFormStorage : public QObject {
  Q_OBJECT

 public:
  // Values in the registry key "Software\corvanta\<section>".
  TFormStorage(QWidget* form, const QString& section);
  // Values in the section of a settings file (the file must outlive this).
  TFormStorage(QWidget* form, TIniFile* ini, const QString& section);
  ~TFormStorage() override;

  const QString& Section() const { return section_; }
  // "Software\corvanta\ClientWindow" (registry) or the section name.
  QString KeyPath() const;

  // Restores on first show and saves on every hide while active.
  void SetActive(bool active);
  bool Active() const { return active_; }
  // Whether the placement is part of what is stored (default true; some
  // windows keep only values).
  void SetStorePlacement(bool on) { storePlacement_ = on; }

  std::function<void()> OnRestorePlacement;
  std::function<void()> OnSavePlacement;

  // Restores the placement of the window (the MDI child window for a form
  // inside a frame); returns false when none was stored. A top-level window
  // is kept on the screens (PlaceOnScreens). Runs OnRestorePlacement.
  bool RestorePlacement();
  // Runs OnSavePlacement and writes the placement; false when a write
  // failed.
  bool SavePlacement();
  // The geometry the window has when neither minimised nor maximised.
  QRect NormalGeometry() const;

  // Named values. Reads give the default when the value is missing or of
  // another type.
  bool ValueExists(const QString& name) const;
  QString ReadString(const QString& name, const QString& def = QString()) const;
  int ReadInteger(const QString& name, int def = 0) const;
  bool ReadBool(const QString& name, bool def = false) const;
  QFont ReadFont(const QString& name, const QFont& def) const;
  QColor ReadColor(const QString& name, const QColor& def) const;
  bool WriteString(const QString& name, const QString& value);
  bool WriteInteger(const QString& name, int value);
  bool WriteBool(const QString& name, bool value);
  bool WriteFont(const QString& name, const QFont& value);
  bool WriteColor(const QString& name, const QColor& value);
  bool DeleteValue(const QString& name);
  // A list of lines (memo lines, return address lines) kept as "Count" and
  // "Item0", "Item1", ... in the sub-key or sub-section named after it.
  QStringList ReadStrings(const QString& name) const;
  bool WriteStrings(const QString& name, const QStringList& lines);

  // A control property value is named after the control and the property:
  // PropName(PanelGeneral, "Tag") is "PanelGeneral_Tag".
  static QString PropName(const QObject* control, const char* property);
  // The Tag of a control (a panel's scaling value).
  bool WriteTag(const QObject* control);
  // Reads a control's stored Tag into it; returns the Tag.
  int RestoreTag(QObject* control);
  // Reads a panel's stored scaling value into its Tag and scales it.
  void RestoreScaledPanel(QWidget* panel);

  // Grid column layouts, stored as "Field:width:visible;..." in display
  // order under "<grid>_Layout".
  std::vector<TColumnLayout> ReadColumns(const QString& grid) const;
  bool WriteColumns(const QString& grid, const std::vector<TColumnLayout>& columns);
  // The same for a header whose logical column i shows fields[i]. Restoring
  // moves, sizes and hides the stored columns; stored fields the grid no
  // longer has are skipped and new ones stay after the stored ones.
  static std::vector<TColumnLayout> ColumnsOf(const QHeaderView* header, const QStringList& fields);
  static void ApplyColumns(QHeaderView* header, const QStringList& fields,
                           const std::vector<TColumnLayout>& columns);
  bool SaveGridLayout(const QString& grid, const QHeaderView* header, const QStringList& fields);
  bool RestoreGridLayout(const QString& grid, QHeaderView* header, const QStringList& fields);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* placementWidget() const;
  void track();

  QPointer<QWidget> form_;
  QPointer<QWidget> tracked_;
  QString section_;
  std::unique_ptr<TFormStorageBackend> backend_;
  bool active_ = false;
  bool restored_ = false;
  bool storePlacement_ = true;
  bool watchingDestroy_ = false;
  const std::type_info* formType_ = &typeid(QWidget);
  QRect normal_;
};
