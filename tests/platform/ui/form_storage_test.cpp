/*
 * Tests TFormStorage, which writes a window's placement and the state of its declared controls
 * under a per-window registry key or INI section, and brings them back when a new instance of the
 * window is shown. FormStorageTest points TRegistry's user store at a file in a temporary
 * directory, and TearDown clears that setting and the forced write failure. TfmPolicyE wires
 * saving and restoring by hand through OnSavePlacement and OnRestorePlacement, while TfmKeeps
 * declares one Keep call for each kind of item. Further tests cover fitting rectangles to screens,
 * typed named values and their failures, INI storage, the scaling prompt and ScaleControl.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "platform/ui/control_scaling.h"
#include "platform/ui/form.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/grid_look.h"
#include "platform/win/ini_file.h"
#include "platform/win/registry.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/user_actions.h"

namespace {

// A record window with a scaled panel and a grid, storing its state in the
// registry section "PolicyEditWindow".
class TfmPolicyE : public TForm {
  Q_OBJECT
 public:
  // Builds a panel holding one label and a three-column grid, and gives the form a 10-point font
  // that the label inherits.
  TfmPolicyE() {
    auto* lay = new QVBoxLayout(this);
    PanelGeneral = new QWidget(this);
    PanelGeneral->setObjectName("PanelGeneral");
    auto* pl = new QVBoxLayout(PanelGeneral);
    Label = new QLabel("Policy #", PanelGeneral);
    pl->addWidget(Label);
    lay->addWidget(PanelGeneral);
    model.setColumnCount(3);
    Grid = new QTableView(this);
    Grid->setModel(&model);
    lay->addWidget(Grid);
    QFont f = font();
    f.setPointSizeF(10);
    setFont(f);
  }
  QWidget* PanelGeneral;
  QLabel* Label;
  QTableView* Grid;
  QStandardItemModel model;
  TFormStorage* FormStorage1 = nullptr;
  // Column names handed to the grid layout calls; the stored layout names columns by these, so
  // logical column 2 is saved as "Company".
  const QStringList fields{"ClientID", "PolicyNumber", "Company"};

 protected:
  // Both callbacks are assigned before SetActive(true). The restore callback reapplies the panel's
  // scaling tag and the grid layout, and the save callback writes the tag and the layout under the
  // "RxDBGrid1" prefix.
  void FormCreate() override {
    FormStorage1 = new TFormStorage(this, "PolicyEditWindow");
    FormStorage1->OnRestorePlacement = [this] {
      FormStorage1->RestoreScaledPanel(PanelGeneral);
      FormStorage1->RestoreGridLayout("RxDBGrid1", Grid->horizontalHeader(), fields);
    };
    FormStorage1->OnSavePlacement = [this] {
      FormStorage1->WriteTag(PanelGeneral);
      FormStorage1->SaveGridLayout("RxDBGrid1", Grid->horizontalHeader(), fields);
    };
    FormStorage1->SetActive(true);
  }
};

class FormStorageTest : public ::testing::Test {
 protected:
  void SetUp() override { TRegistry::setUserFile(tmp.file("registry.ini")); }
  void TearDown() override {
    // Both are static switches, so they are reset here to keep one test's settings out of the
    // next.
    TRegistry::setFailWritesForTesting(false);
    TRegistry::setUserFile(QString());
  }
  TempDir tmp;
};

// Runs pending events and then posted deferred deletes, so show and resize handling and any
// deleteLater from a closing form are finished before the test checks state.
void settle() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST_F(FormStorageTest, PlacementScalingAndGridRoundTripThroughRegistry) {
  {
    auto* f = CreateForm<TfmPolicyE>();
    f->show();
    f->setGeometry(40, 50, 420, 310);
    settle();
    // WriteTag stores this tag as PanelGeneral_Tag, and on the next show RestoreScaledPanel scales
    // the panel by it.
    SetObjectTag(f->PanelGeneral, 20);
    auto* h = f->Grid->horizontalHeader();
    h->moveSection(2, 0);  // Company first
    // moveSection takes visual positions, while resizeSection and setSectionHidden take logical
    // indices, so column 1 becomes 133 wide and column 0 hidden whatever the move did.
    h->resizeSection(1, 133);
    h->setSectionHidden(0, true);
    f->Close();
    f->Free();
  }
  // What landed in the registry, under the window's own key.
  TRegistry reg;
  // The key is the storage's section name under a fixed software path.
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\corvanta\\PolicyEditWindow"));
  EXPECT_EQ(reg.ReadInteger("Width"), 420);
  EXPECT_EQ(reg.ReadInteger("Height"), 310);
  EXPECT_EQ(reg.ReadInteger("PanelGeneral_Tag"), 20);
  EXPECT_TRUE(reg.ReadString("RxDBGrid1_Layout").startsWith("Company:"));
  reg.CloseKey();

  auto* g = CreateForm<TfmPolicyE>();
  // Read before show, because the restore that runs on show scales the label font.
  const qreal before = g->Label->font().pointSizeF();
  g->show();
  settle();
  EXPECT_EQ(g->geometry().size(), QSize(420, 310));
  EXPECT_EQ(g->geometry().topLeft(), QPoint(40, 50));
  EXPECT_EQ(ObjectTag(g->PanelGeneral), 20);
  EXPECT_NEAR(g->Label->font().pointSizeF(), before * 1.2, 0.01);  // (20 + 100) / 100
  auto* h = g->Grid->horizontalHeader();
  // Logical column 2 is back at visual position 0, as the stored layout beginning with "Company"
  // requires.
  EXPECT_EQ(h->logicalIndex(0), 2);
  EXPECT_EQ(h->sectionSize(1), 133);
  EXPECT_TRUE(h->isSectionHidden(0));
  EXPECT_FALSE(h->isSectionHidden(1));
  g->Free();
}

// A window that declares one item of every kind beside its controls.
class TfmKeeps : public TForm {
  Q_OBJECT
 public:
  // Holds one control of every kind a Keep call accepts; the constructor's choices (tab 0,
  // category index 3, box unchecked, first radio, first order action, 60 minutes) are the defaults
  // the bad-value test expects to survive.
  TfmKeeps() {
    auto* lay = new QVBoxLayout(this);
    Split = new QSplitter(Qt::Horizontal, this);
    Split->setObjectName("Split");
    LeftPanel = new QWidget(Split);
    LeftPanel->setObjectName("LeftPanel");
    Pages = new QTabWidget(Split);
    Pages->setObjectName("Pages");
    General = new QWidget;
    General->setObjectName("PanelGeneral");
    auto* gl = new QVBoxLayout(General);
    gl->addWidget(new QLabel("Account #", General));
    Pages->addTab(General, "&1 General");
    Pages->addTab(new QWidget, "&2 More");
    lay->addWidget(Split, 1);
    model.setColumnCount(3);
    model.setHorizontalHeaderLabels({"ID", "Name", "Phone"});
    Grid = new QTableView(this);
    Grid->setObjectName("Grid");
    Grid->setModel(&model);
    Grid->horizontalHeader()->setSectionsMovable(true);
    lay->addWidget(Grid);
    Category = new QComboBox(this);
    Category->setObjectName("CategoryList");
    Category->addItems({"Policy", "Annuity", "Stock", "Variable Annuity"});
    Category->setCurrentIndex(3);
    lay->addWidget(Category);
    Hide = new QCheckBox("Hide Completed", this);
    Hide->setObjectName("HideCompleted");
    lay->addWidget(Hide);
    Radios = new QButtonGroup(this);
    // The radio buttons have no object names; their choice is stored under the name given to
    // KeepChoice.
    for (const char* t : {"Ascending", "Descending"}) {
      auto* r = new QRadioButton(t, this);
      Radios->addButton(r);
      lay->addWidget(r);
    }
    Radios->buttons().first()->setChecked(true);
    View = new QMenu(this);
    WordWrap = View->addAction("&Word Wrap");
    WordWrap->setObjectName("WordWrap1");
    WordWrap->setCheckable(true);
    // Counts triggers, so the restore test can see that the stored check was applied through the
    // action's own triggered signal.
    connect(WordWrap, &QAction::triggered, this, [this] { ++wraps; });
    Order = new QActionGroup(this);
    for (const char* t : {"By &Name", "By &ID", "By &Zip"}) {
      QAction* a = View->addAction(t);
      a->setCheckable(true);
      Order->addAction(a);
    }
    Order->actions().first()->setChecked(true);
    Name = new QLineEdit(this);
    Name->setObjectName("UserNameEdit");
    lay->addWidget(Name);
    Minutes = new QSpinBox(this);
    Minutes->setObjectName("SpinEdit1");
    Minutes->setRange(1, 999);
    Minutes->setValue(60);
    lay->addWidget(Minutes);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo1");
    lay->addWidget(Memo);
    resize(640, 520);
  }
  QSplitter* Split;
  QWidget *LeftPanel, *General;
  QTabWidget* Pages;
  QTableView* Grid;
  QStandardItemModel model;
  QComboBox* Category;
  QCheckBox* Hide;
  QButtonGroup* Radios;
  QMenu* View;
  QAction* WordWrap;
  QActionGroup* Order;
  QLineEdit* Name;
  QSpinBox* Minutes;
  QPlainTextEdit* Memo;
  TFormStorage* FormStorage1 = nullptr;
  int wraps = 0;

 protected:
  // Each Keep call adds one item to Kept() in call order, which is the order the test lists. Items
  // given no name take a key made of the object name and a property, such as HideCompleted_Checked
  // or SpinEdit1_Value.
  void FormCreate() override {
    FormStorage1 = new TFormStorage(this, "KeepsWindow");
    FormStorage1->KeepSize(LeftPanel, Qt::Horizontal);
    FormStorage1->KeepChoice(Pages);
    FormStorage1->KeepScaling(General);
    // The callback's list names the columns in the stored layout.
    FormStorage1->KeepColumns(Grid, [] { return QStringList{"ClientID", "SearchName", "Phone"}; });
    FormStorage1->KeepLook(Grid, "Grid");
    FormStorage1->KeepChoice(Category, "CategoryListIndex");
    FormStorage1->KeepCheck(Hide);
    FormStorage1->KeepChoice(Radios, "SortDirection");
    FormStorage1->KeepCheck(WordWrap);
    FormStorage1->KeepChoice(Order, "SortOrder");
    FormStorage1->KeepText(Name);
    FormStorage1->KeepText(Minutes);
    FormStorage1->KeepLines(Memo);
    FormStorage1->SetActive(true);
  }
};

// Every kind of item, changed as a user changes it, comes back in a new
// window after the old one closed; what landed in the registry is named
// after the control.
TEST_F(FormStorageTest, DeclaredItemsComeBackInTheNextWindow) {
  // The font chooser answers three points larger and the color chooser yellow, so triggering every
  // Look menu item changes both the grid font and its base color.
  SetGridLookChoosers([](const QFont& f, QWidget*) -> std::optional<QFont> {
    QFont bigger(f);
    bigger.setPointSize(f.pointSize() + 3);
    return bigger;
  }, [](const QColor&, QWidget*) -> std::optional<QColor> { return QColor(Qt::yellow); });
  QStringList listed;
  int leftWidth = 0, phoneWidth = 0;
  QFont gridFont;
  {
    auto* f = CreateForm<TfmKeeps>();
    // The items are listed right after creation, before the first show.
    for (const TKeptItem& item : f->FormStorage1->Kept()) listed << KeptItemText(item);
    f->show();
    settle();
    // Moves splitter handle 1 by 45 pixels; the left pane width that results is what must come
    // back.
    DragSplitterHandle(f->Split, 1, 45);
    leftWidth = f->Split->sizes()[0];
    EXPECT_GT(leftWidth, 0);
    // Clicks the centre of the second tab, so index 1 becomes the stored page.
    QTest::mouseClick(f->Pages->tabBar(), Qt::LeftButton, {}, f->Pages->tabBar()->tabRect(1).center());
    SetObjectTag(f->General, 20);
    QHeaderView* h = f->Grid->horizontalHeader();
    DragTitle(h, 2, 0);
    DragTitleEdge(h, 1, 57);
    // Whatever width the edge drag gave logical column 2 is recorded and must be restored exactly.
    phoneWidth = h->sectionSize(2);
    h->setSectionHidden(0, true);
    QMenu look;
    AddGridLookItems(&look, f->Grid, {}, "Grid");
    for (QAction* a : look.actions()) a->trigger();
    gridFont = f->Grid->font();
    // Key_Up moves the combo from index 3 to 2, "Stock", which is what CategoryListIndex holds
    // below.
    QTest::keyClick(f->Category, Qt::Key_Up);
    // Clicks near the left edge over the check indicator, so the box toggles as it would for a
    // user.
    QTest::mouseClick(f->Hide, Qt::LeftButton, {}, QPoint(6, f->Hide->height() / 2));
    f->Radios->buttons().last()->click();
    f->WordWrap->trigger();
    f->Order->actions()[2]->trigger();
    QTest::keyClicks(f->Name, "agnes");
    // Five steps from 60 give the 65 stored as SpinEdit1_Value.
    f->Minutes->stepBy(5);
    QTest::keyClicks(f->Memo, "first");
    QTest::keyClick(f->Memo, Qt::Key_Return);
    QTest::keyClicks(f->Memo, "second");
    f->Close();
    f->Free();
  }
  EXPECT_EQ(listed, QStringList({"Size LeftPanel_Width", "Choice Pages_ActivePage", "Scaling PanelGeneral",
                                 "Columns Grid", "Look Grid", "Choice CategoryListIndex", "Check HideCompleted_Checked",
                                 "Choice SortDirection", "Check WordWrap1_Checked", "Choice SortOrder",
                                 "Text UserNameEdit_Text", "Text SpinEdit1_Value", "Lines Memo1_Lines"}));
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\corvanta\\KeepsWindow"));
  EXPECT_EQ(reg.ReadInteger("LeftPanel_Width"), leftWidth);
  EXPECT_EQ(reg.ReadInteger("CategoryListIndex"), 2);
  // Booleans are stored as the text "True".
  EXPECT_EQ(reg.ReadString("HideCompleted_Checked"), "True");
  EXPECT_EQ(reg.ReadString("UserNameEdit_Text"), "agnes");
  EXPECT_EQ(reg.ReadInteger("SpinEdit1_Value"), 65);
  EXPECT_EQ(reg.ReadInteger("PanelGeneral_Tag"), 20);
  EXPECT_TRUE(reg.ReadString("Grid_Layout").startsWith("Phone:")) << reg.ReadString("Grid_Layout").toStdString();
  reg.CloseKey();

  auto* g = CreateForm<TfmKeeps>();
  const qreal labelBefore = g->General->findChild<QLabel*>()->font().pointSizeF();
  g->show();
  settle();
  EXPECT_EQ(g->Split->sizes()[0], leftWidth);
  EXPECT_EQ(g->Pages->currentIndex(), 1);
  EXPECT_EQ(ObjectTag(g->General), 20);
  EXPECT_NEAR(g->General->findChild<QLabel*>()->font().pointSizeF(), labelBefore * 1.2, 0.01);
  QHeaderView* h = g->Grid->horizontalHeader();
  EXPECT_EQ(h->logicalIndex(0), 2);
  EXPECT_EQ(h->sectionSize(2), phoneWidth);
  EXPECT_TRUE(h->isSectionHidden(0));
  EXPECT_EQ(g->Grid->font(), gridFont);
  EXPECT_EQ(g->Grid->palette().color(QPalette::Base), QColor(Qt::yellow));
  EXPECT_EQ(g->Category->currentText(), "Stock");
  EXPECT_TRUE(g->Hide->isChecked());
  EXPECT_TRUE(g->Radios->buttons().last()->isChecked());
  EXPECT_TRUE(g->WordWrap->isChecked());
  EXPECT_EQ(g->wraps, 1) << "the item's own handler applied the stored check";
  EXPECT_TRUE(g->Order->actions()[2]->isChecked());
  EXPECT_EQ(g->Name->text(), "agnes");
  EXPECT_EQ(g->Minutes->value(), 65);
  EXPECT_EQ(g->Memo->toPlainText(), "first\nsecond");
  g->Free();
  // Clears the choosers so later tests do not get these answers.
  SetGridLookChoosers({}, {});
}

// Nothing stored yet: every control keeps what the window gave it. Values
// that are not of their kind, or out of range, are taken as missing.
TEST_F(FormStorageTest, DeclaredItemsKeepTheWindowsDefaultsOverMissingOrBadValues) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\corvanta\\KeepsWindow", true));
  // Each value is wrong for its item: text for an index, 17 for a three-action group, a negative
  // width and a layout naming no known column; all must count as missing.
  reg.WriteString("CategoryListIndex", "many");
  reg.WriteInteger("SortOrder", 17);
  reg.WriteString("LeftPanel_Width", "-5");
  reg.WriteString("Grid_Layout", "Nothing:abc:x;;");
  reg.CloseKey();
  auto* g = CreateForm<TfmKeeps>();
  g->show();
  settle();
  EXPECT_EQ(g->Category->currentIndex(), 3);
  EXPECT_TRUE(g->Order->actions()[0]->isChecked());
  // The negative stored width is not applied, so the left pane keeps a positive size.
  EXPECT_GT(g->Split->sizes()[0], 0);
  EXPECT_EQ(g->Grid->horizontalHeader()->logicalIndex(0), 0);
  EXPECT_FALSE(g->Hide->isChecked());
  EXPECT_EQ(g->Minutes->value(), 60);
  EXPECT_EQ(g->wraps, 0);
  g->Free();
}

// A kept pane holds its size while the window around it grows or shrinks,
// as it did when the window opened at its stored size.
TEST_F(FormStorageTest, AKeptPaneHoldsItsSizeWhenTheWindowIsResized) {
  QWidget main;
  main.resize(1000, 800);
  auto* area = new QMdiArea(&main);
  area->resize(1000, 800);
  main.show();
  int left = 0;
  {
    auto* f = CreateForm<TfmKeeps>();
    area->addSubWindow(f);
    f->MdiChild()->show();
    settle();
    DragSplitterHandle(f->Split, 1, 60);
    left = f->Split->sizes()[0];
    f->Close();
    settle();
  }
  auto* g = CreateForm<TfmKeeps>();
  area->addSubWindow(g);
  g->MdiChild()->show();
  settle();
  EXPECT_EQ(g->Split->sizes()[0], left);
  // Sizes both larger and smaller than the stored window; the left pane must keep the stored width
  // at each.
  for (const QSize s : {QSize(900, 700), QSize(500, 500), QSize(700, 600)}) {
    g->MdiChild()->resize(s);
    settle();
    EXPECT_EQ(g->Split->sizes()[0], left) << s.width();
  }
  g->Close();
  settle();
}

TEST_F(FormStorageTest, MaximisedMdiChildKeepsNormalSize) {
  QWidget main;
  main.resize(900, 700);
  auto* area = new QMdiArea(&main);
  area->resize(900, 700);
  main.show();
  {
    auto* f = CreateForm<TfmPolicyE>();
    area->addSubWindow(f);
    f->MdiChild()->setGeometry(10, 20, 300, 200);
    f->MdiChild()->show();
    settle();
    // The child closes while maximised; the 300 by 200 normal geometry set before must still be
    // what comes back.
    f->MdiChild()->showMaximized();
    settle();
    f->Close();
    settle();
  }
  auto* g = CreateForm<TfmPolicyE>();
  area->addSubWindow(g);
  g->MdiChild()->show();
  settle();
  EXPECT_TRUE(g->MdiChild()->isMaximized());
  g->MdiChild()->showNormal();
  settle();
  EXPECT_EQ(g->MdiChild()->geometry(), QRect(10, 20, 300, 200));
  g->Close();
  settle();
}

TEST_F(FormStorageTest, WindowDeletedWhileShownDoesNotReachItsCallbacks) {
  // A plain window whose save callback reads its own members.
  static int saves;
  saves = 0;
  struct Window : QWidget {
    std::vector<int> values{1, 2, 3};
    TFormStorage* st = new TFormStorage(this, "ZipCodeEditorWindow");
    Window() {
      st->OnSavePlacement = [this] { saves += int(values.size()); };
      st->SetActive(true);
    }
  };
  auto* w = new Window;
  w->show();
  w->hide();
  // One hide runs the save callback once, adding the vector's three values.
  EXPECT_EQ(saves, 3);
  w->show();
  delete w;  // hides itself from ~QWidget: must not run the callback
  EXPECT_EQ(saves, 3);
}

// Stored placements are brought onto the screens as they are now: a window
// kept whole stays where it was (on one monitor or across two), one that is
// too large or off every screen is fitted into the screen it overlaps most,
// or the window's own screen (listed first) when it overlaps none.
TEST(PlaceOnScreens, KeepsWhatFitsAndFitsTheRest) {
  // Two side-by-side screens of different heights. In "monitor gone" the window overlaps neither,
  // so it goes into the first listed screen, x = 1920 - 800 = 1120; in "below the shorter one" its
  // bottom at 1200 exceeds 984, so y = 984 - 400 = 584.
  const QRect left(0, 0, 1920, 1040), right(1920, 0, 1280, 984);
  const struct {
    const char* name;
    QList<QRect> screens;
    QRect wanted, placed;
  } cases[] = {
      {"inside one", {left, right}, {100, 100, 800, 600}, {100, 100, 800, 600}},
      {"across both", {left, right}, {1800, 100, 400, 300}, {1800, 100, 400, 300}},
      {"larger than both", {left, right}, {0, 0, 2500, 1200}, {0, 0, 1920, 1040}},
      {"monitor gone", {left, right}, {3500, 200, 800, 600}, {1120, 200, 800, 600}},
      {"below the shorter one", {left, right}, {2000, 800, 600, 400}, {2000, 584, 600, 400}},
      {"small screen", {{0, 0, 640, 480}}, {50, 40, 900, 640}, {0, 0, 640, 480}},
      {"partly off the top left", {{0, 0, 800, 600}}, {-30, -10, 300, 200}, {0, 0, 300, 200}},
      {"monitor left of the primary", {{-1280, 0, 1280, 1024}, {0, 0, 1920, 1080}}, {-1500, 10, 400, 300},
       {-1280, 10, 400, 300}},
      {"own screen first", {right, left}, {-3000, 50, 500, 400}, {1920, 50, 500, 400}},
      {"no screens", {}, {-3000, 50, 500, 400}, {-3000, 50, 500, 400}},
  };
  // In "own screen first" the unmatched window lands in the right screen because it is listed
  // first, and with no screens the rectangle is returned unchanged.
  for (const auto& c : cases) EXPECT_EQ(PlaceOnScreens(c.wanted, c.screens), c.placed) << c.name;
}

TEST_F(FormStorageTest, NamedValuesTypesAndFailures) {
  QWidget w;
  TFormStorage st(&w, "MainWindow");
  // KeyPath has no leading backslash, unlike the path given to TRegistry::OpenKeyReadOnly above.
  EXPECT_EQ(st.KeyPath(), "Software\\corvanta\\MainWindow");
  EXPECT_EQ(st.ReadInteger("ToolPanel_Height", 27), 27);  // nothing stored yet
  EXPECT_TRUE(st.WriteInteger("ToolPanel_Height", 40));
  EXPECT_TRUE(st.WriteBool("EnableAudibleNotification1_Checked", true));
  EXPECT_TRUE(st.WriteString("Name", "x"));
  QFont font("Arial", 11);
  font.setBold(true);
  EXPECT_TRUE(st.WriteFont("RxDBGrid1_Font", font));
  EXPECT_TRUE(st.WriteColor("RxDBGrid1_Color", QColor(Qt::darkCyan)));

  // A second storage on the same window and section reads what the first one wrote.
  TFormStorage again(&w, "MainWindow");
  EXPECT_EQ(again.ReadInteger("ToolPanel_Height", 27), 40);
  EXPECT_TRUE(again.ReadBool("EnableAudibleNotification1_Checked", false));
  // A stored text is not read as a number; the default 5 comes back.
  EXPECT_EQ(again.ReadInteger("Name", 5), 5);  // a text is not a number
  EXPECT_EQ(again.ReadFont("RxDBGrid1_Font", QFont()), font);
  EXPECT_EQ(again.ReadColor("RxDBGrid1_Color", Qt::white), QColor(Qt::darkCyan));
  EXPECT_EQ(again.ReadColor("Missing", Qt::white), QColor(Qt::white));
  EXPECT_TRUE(st.WriteStrings("Memo1_Lines", {"a", "", "c"}));
  EXPECT_EQ(again.ReadStrings("Memo1_Lines"), QStringList({"a", "", "c"}));

  // Another window's key is separate.
  TFormStorage other(&w, "ClientWindow");
  EXPECT_FALSE(other.ValueExists("ToolPanel_Height"));

  // A failing registry write is reported and the old value stays; so is
  // one of a declared item's.
  QCheckBox box(&w);
  box.setObjectName("CheckBox1");
  st.KeepCheck(&box);
  // Placement storing is turned off, so the failure SavePlacement reports is that of the declared
  // check item.
  st.SetStorePlacement(false);
  TRegistry::setFailWritesForTesting(true);
  EXPECT_FALSE(st.WriteInteger("ToolPanel_Height", 99));
  EXPECT_FALSE(st.SavePlacement());
  TRegistry::setFailWritesForTesting(false);
  // The failed write left the earlier 40 in place.
  EXPECT_EQ(again.ReadInteger("ToolPanel_Height", 27), 40);
}

TEST_F(FormStorageTest, SettingsFileSectionWithControlPropertyNames) {
  TIniFile ini(tmp.file("ZOZUV.INI"));
  QWidget w;
  QWidget flag(&w);
  flag.setObjectName("ReturnAddressFlag");
  // This constructor writes into the given INI file's "Envelopes" section, not the registry.
  TFormStorage st(&w, &ini, "Envelopes");
  // PropName joins the object name and the property with an underscore.
  EXPECT_TRUE(st.WriteBool(TFormStorage::PropName(&flag, "Checked"), true));
  EXPECT_TRUE(st.WriteString("EditLeft_Text", "0.5"));
  EXPECT_EQ(ini.ReadString("Envelopes", "ReturnAddressFlag_Checked", ""), "True");
  EXPECT_EQ(ini.ReadString("Envelopes", "EditLeft_Text", ""), "0.5");
  EXPECT_TRUE(st.ReadBool("ReturnAddressFlag_Checked", false));

  // Lines go to a section of their own; a shorter list leaves no old items.
  EXPECT_TRUE(st.WriteStrings("ReturnAddress_Lines", {"Jane Agent", "1 Main St", "Springfield"}));
  // The shorter list rewrites the lines section with Count=2 and leaves no Item2 behind.
  EXPECT_TRUE(st.WriteStrings("ReturnAddress_Lines", {"Jane Agent", "2 Elm St"}));
  EXPECT_EQ(ini.ReadSectionValues("Envelopes.ReturnAddress_Lines"),
            QStringList({"Count=2", "Item0=Jane Agent", "Item1=2 Elm St"}));
  EXPECT_EQ(st.ReadStrings("ReturnAddress_Lines"), QStringList({"Jane Agent", "2 Elm St"}));
  // A missing list reads as empty.
  EXPECT_TRUE(st.ReadStrings("Missing").isEmpty());
}

// The prompt takes whole numbers from -99 to 900. Text that is not a whole number gets the plain
// message, a whole number outside the range gets the message with the range, and Cancel shows
// nothing and keeps the tag at 5.
TEST(ControlScaling, PromptTakesWholeNumbersAndRefusesOthers) {
  struct Case {
    const char* typed;
    bool changed;
    int tagAfter;
    const char* message;
  };
  const Case cases[] = {
      {"20", true, 20, "You must close this window for new scaling to take effect"},
      {"-10", true, -10, "You must close this window for new scaling to take effect"},
      {"abc", false, 5, "Invalid Scaling Value"},
      {"1.5", false, 5, "Invalid Scaling Value"},
      {"-99", true, -99, "You must close this window for new scaling to take effect"},
      {"900", true, 900, "You must close this window for new scaling to take effect"},
      {"-100", false, 5, "Invalid Scaling Value: enter a whole number from -99 to 900."},
      {"901", false, 5, "Invalid Scaling Value: enter a whole number from -99 to 900."},
      {"99999999999", false, 5, "Invalid Scaling Value: enter a whole number from -99 to 900."},
      {nullptr, false, 5, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "(cancel)");
    ScriptedDialogs dlg;
    QWidget panel;
    SetObjectTag(&panel, 5);
    if (c.typed)
      dlg.type(c.typed);
    else
      dlg.cancelInput();
    // True only when the typed value was accepted and written to the tag.
    EXPECT_EQ(AskPanelScaling(&panel), c.changed);
    EXPECT_EQ(ObjectTag(&panel), c.tagAfter);
    EXPECT_EQ(dlg.prompts, QStringList({"Change Control Scaling|Enter New Value"}));
    if (c.message) {
      ASSERT_EQ(dlg.messages().size(), 1u);
      EXPECT_EQ(dlg.last(), c.message);
      // An accepted value brings an information message and a refused one an error.
      EXPECT_EQ(dlg.messages()[0].type, c.changed ? mtInformation : mtError);
    } else {
      EXPECT_TRUE(dlg.messages().empty());
    }
  }
}

TEST(ControlScaling, ScalesFontsFixedSizesAndFreePlacedControls) {
  QWidget panel;
  QFont pf = panel.font();
  pf.setPointSizeF(10);
  panel.setFont(pf);
  auto* inherited = new QLabel("a", &panel);
  auto* own = new QLabel("b", &panel);
  QFont of = own->font();
  of.setPointSizeF(8);
  own->setFont(of);
  own->setGeometry(10, 20, 100, 30);
  own->setFixedHeight(30);
  // 50 means half as large again, a factor of 1.5: the panel font goes from 10 to 15 and the
  // inheriting label follows, the own 8-point font becomes 12, and geometry (10, 20, 100, 30) with
  // its fixed height becomes (15, 30, 150, 45).
  ScaleControl(&panel, 50);
  EXPECT_DOUBLE_EQ(panel.font().pointSizeF(), 15);
  EXPECT_DOUBLE_EQ(inherited->font().pointSizeF(), 15);
  EXPECT_DOUBLE_EQ(own->font().pointSizeF(), 12);
  EXPECT_EQ(own->geometry(), QRect(15, 30, 150, 45));
  // 0 and -100 change nothing.
  ScaleControl(&panel, 0);
  ScaleControl(&panel, -100);
  EXPECT_DOUBLE_EQ(panel.font().pointSizeF(), 15);
}

#include "form_storage_test.moc"
