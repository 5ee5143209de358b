// Window-state storage: a window's placement (position, size, normal /
// minimised / maximised), named values (control properties such as
// "ToolPanel_Height" or "PanelGeneral_Tag"), fonts, colours and grid column
// layouts, kept in the current user's registry key
// "Software\corvanta\<WindowName>" (one key per window, named after it:
// "MainWindow", "ClientWindow"), or in a section of a settings file for the
// few windows that keep their choices there.
//
// What a window keeps besides its placement is declared once, beside its
// controls, and the storage saves and restores it all itself:
//
//   FormStorage1->KeepColumns(DBGrid1);                 // order, widths, hidden columns
//   FormStorage1->KeepLook(DBGrid1, "DBGrid1");         // font, colour, title font
//   FormStorage1->KeepSize(LeftPanel, Qt::Horizontal);  // a splitter pane's width
//   FormStorage1->KeepCheck(WordWrap1);                 // a check mark
//   FormStorage1->KeepChoice(CategoryList, "CategoryListIndex");
//   FormStorage1->SetActive(true);
//
// so that the window's stored state reads as one list (Kept()).
//
// Active storage restores the placement when the window is first shown
// (then the declared items in their order, then OnRestorePlacement for what
// only the window's code knows) and saves it when the window is hidden or
// closed (the declared items and OnSavePlacement first). A TForm freed while
// on screen saves first; activate the storage once the window is fully
// built (FormCreate), not from a base-class constructor.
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

class QAbstractButton;
class QAbstractItemView;
class QSpinBox;
class QDoubleSpinBox;
class QAction;
class QActionGroup;
class QButtonGroup;
class QComboBox;
class QHeaderView;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QWidget;
class TDBGrid;
class TFormStorage;
class TIniFile;

// The registry key holding the window sections of this program.
inline constexpr const char* kFormStorageRoot = "Software\\corvanta";

// One column of a grid layout, in display order.
struct TColumnLayout {
  QString field;
  int width = -1;  // -1: leave as it is; a hidden column keeps the width it had when shown
  bool visible = true;
  bool operator==(const TColumnLayout&) const = default;
};

// What a declared item is: how a user changes it and how it is stored.
enum class TKept {
  Columns,    // a grid's column order, widths and hidden columns: "<name>_Layout"
  Look,       // a list's font, background colour and title font: "<name>Font", "<name>Color", "<name>TitleFont"
  Size,       // a pane's width or height (a splitter moves it): "<pane>_Width" / "<pane>_Height"
  Check,      // a check box's or a menu item's check mark: "<control>_Checked"
  Choice,     // one of several: a list's item, a radio group, a menu group, a tab: "<control>_ItemIndex"
  Text,       // an edit's text or a spin box's value: "<control>_Text" / "<control>_Value"
  Lines,      // the lines of a memo: "<name>" (Count, Item0, ...)
  Scaling,    // a panel's scaling value (its Tag), applied on restore: "<panel>_Tag"
  NotesView,  // a notes panel's view settings (ruler, units, status bar, tool panel, word wrap, zoom, layout)
  Shown,      // whether a control is shown (another control shows and hides it): "<control>_Visible"
  Enabled,    // whether a control can be used (another control enables it): "<control>_Enabled"
};

// One declared item. `name` is what the window's list shows (and what the
// stored values are named after); `control` is what the user changes: the
// grid, the pane inside its splitter, the menu item, the combo box, ...
struct TKeptItem {
  TKept kind;
  QString name;
  QPointer<QObject> control;
  std::function<void(TFormStorage&)> save;
  std::function<void(TFormStorage&)> restore;
};
// "Columns DBGrid1", "Size LeftPanel_Width": an item as a list names it.
QString KeptItemText(const TKeptItem& item);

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

  // What only the window's code knows how to keep (a declared item is
  // better): run after the declared items are restored, before they are
  // saved.
  std::function<void()> OnRestorePlacement;
  std::function<void()> OnSavePlacement;

  // --- What the window keeps, declared once (see the top of this file).
  // A name left empty is the control's object name. Until something is
  // stored the control keeps the state the window gave it.
  void KeepColumns(TDBGrid* grid, const QString& name = QString());
  // A plain list view whose logical column i shows fields()[i].
  void KeepColumns(QAbstractItemView* view, std::function<QStringList()> fields, const QString& name = QString());
  // Titles: the widgets that share the list's title font (none: a table's header).
  void KeepLook(QWidget* body, const QString& name = QString(), const QList<QWidget*>& titles = {});
  // A pane's width (Horizontal) or height (Vertical). Inside a splitter the
  // pane keeps its size while the window grows or shrinks; elsewhere the
  // stored size is its least size (it never shrinks below its controls).
  void KeepSize(QWidget* pane, Qt::Orientation orientation, const QString& name = QString());
  void KeepCheck(QAction* item, const QString& name = QString());
  void KeepCheck(QAbstractButton* box, const QString& name = QString());
  void KeepChoice(QComboBox* list, const QString& name = QString());
  void KeepChoice(QButtonGroup* group, const QString& name);
  void KeepChoice(QActionGroup* group, const QString& name);
  void KeepChoice(QTabWidget* tabs, const QString& name = QString());
  void KeepText(QLineEdit* edit, const QString& name = QString());
  void KeepText(QSpinBox* box, const QString& name = QString());
  void KeepText(QDoubleSpinBox* box, const QString& name = QString());
  void KeepLines(QPlainTextEdit* memo, const QString& name = QString());
  void KeepScaling(QWidget* panel);
  // States that follow another control (a panel a check box shows, a box
  // another enables), kept as they were left; declare them after the
  // controls that set them, whose restoring sets them first.
  void KeepShown(QWidget* control, const QString& name = QString());
  void KeepEnabled(QWidget* control, const QString& name = QString());
  // Anything else, with its own stored form.
  TKeptItem& Keep(TKept kind, const QString& name, QObject* control, std::function<void(TFormStorage&)> save,
                  std::function<void(TFormStorage&)> restore);
  const std::vector<TKeptItem>& Kept() const { return kept_; }
  // Restores (or saves) every declared item now; RestorePlacement and
  // SavePlacement do it themselves (RestorePlacement not when the window
  // restored them already).
  void RestoreKept();
  bool SaveKept();
  // Whether the placement is stored too.
  bool StoresPlacement() const { return storePlacement_; }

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
  // order under "<grid>_Layout"; a hidden column keeps its width.
  std::vector<TColumnLayout> ReadColumns(const QString& grid) const;
  bool WriteColumns(const QString& grid, const std::vector<TColumnLayout>& columns);
  // The same for a header whose logical column i shows fields[i]. Restoring
  // moves, sizes and hides the stored columns; stored fields the grid no
  // longer has are skipped and new ones stay after the stored ones.
  // A hidden column's width is the one it had when it was last shown (the
  // header remembers it once TrackHiddenWidths or ApplyColumns has seen it).
  static std::vector<TColumnLayout> ColumnsOf(const QHeaderView* header, const QStringList& fields);
  static void TrackHiddenWidths(QHeaderView* header);
  static void ApplyColumns(QHeaderView* header, const QStringList& fields,
                           const std::vector<TColumnLayout>& columns);
  bool SaveGridLayout(const QString& grid, const QHeaderView* header, const QStringList& fields);
  bool RestoreGridLayout(const QString& grid, QHeaderView* header, const QStringList& fields);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* placementWidget() const;
  void track();
  bool counted(bool ok);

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
  std::vector<TKeptItem> kept_;
  int failedWrites_ = 0;
};

// Gives a pane of a splitter its size, the other panes sharing the rest;
// the pane then keeps that size while the splitter grows or shrinks.
void SetPaneSize(QWidget* pane, int size);
