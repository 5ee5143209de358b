#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/ui/control_scaling.h"
#include "platform/ui/form.h"
#include "platform/ui/form_storage.h"
#include "platform/win/ini_file.h"
#include "platform/win/registry.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// A record window with a scaled panel and a grid, storing its state in the
// registry section "PolicyEditWindow".
class TfmPolicyE : public TForm {
  Q_OBJECT
 public:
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
  const QStringList fields{"ClientID", "PolicyNumber", "Company"};

 protected:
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
    TRegistry::setFailWritesForTesting(false);
    TRegistry::setUserFile(QString());
  }
  TempDir tmp;
};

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
    SetObjectTag(f->PanelGeneral, 20);
    auto* h = f->Grid->horizontalHeader();
    h->moveSection(2, 0);  // Company first
    h->resizeSection(1, 133);
    h->setSectionHidden(0, true);
    f->Close();
    f->Free();
  }
  // What landed in the registry, under the window's own key.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\corvanta\\PolicyEditWindow"));
  EXPECT_EQ(reg.ReadInteger("Width"), 420);
  EXPECT_EQ(reg.ReadInteger("Height"), 310);
  EXPECT_EQ(reg.ReadInteger("PanelGeneral_Tag"), 20);
  EXPECT_TRUE(reg.ReadString("RxDBGrid1_Layout").startsWith("Company:"));
  reg.CloseKey();

  auto* g = CreateForm<TfmPolicyE>();
  const qreal before = g->Label->font().pointSizeF();
  g->show();
  settle();
  EXPECT_EQ(g->geometry().size(), QSize(420, 310));
  EXPECT_EQ(g->geometry().topLeft(), QPoint(40, 50));
  EXPECT_EQ(ObjectTag(g->PanelGeneral), 20);
  EXPECT_NEAR(g->Label->font().pointSizeF(), before * 1.2, 0.01);  // (20 + 100) / 100
  auto* h = g->Grid->horizontalHeader();
  EXPECT_EQ(h->logicalIndex(0), 2);
  EXPECT_EQ(h->sectionSize(1), 133);
  EXPECT_TRUE(h->isSectionHidden(0));
  EXPECT_FALSE(h->isSectionHidden(1));
  g->Free();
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
  for (const auto& c : cases) EXPECT_EQ(PlaceOnScreens(c.wanted, c.screens), c.placed) << c.name;
}

TEST_F(FormStorageTest, NamedValuesTypesAndFailures) {
  QWidget w;
  TFormStorage st(&w, "MainWindow");
  EXPECT_EQ(st.KeyPath(), "Software\\corvanta\\MainWindow");
  EXPECT_EQ(st.ReadInteger("ToolPanel_Height", 27), 27);  // nothing stored yet
  EXPECT_TRUE(st.WriteInteger("ToolPanel_Height", 40));
  EXPECT_TRUE(st.WriteBool("EnableAudibleNotification1_Checked", true));
  EXPECT_TRUE(st.WriteString("Name", "x"));
  QFont font("Arial", 11);
  font.setBold(true);
  EXPECT_TRUE(st.WriteFont("RxDBGrid1_Font", font));
  EXPECT_TRUE(st.WriteColor("RxDBGrid1_Color", QColor(Qt::darkCyan)));

  TFormStorage again(&w, "MainWindow");
  EXPECT_EQ(again.ReadInteger("ToolPanel_Height", 27), 40);
  EXPECT_TRUE(again.ReadBool("EnableAudibleNotification1_Checked", false));
  EXPECT_EQ(again.ReadInteger("Name", 5), 5);  // a text is not a number
  EXPECT_EQ(again.ReadFont("RxDBGrid1_Font", QFont()), font);
  EXPECT_EQ(again.ReadColor("RxDBGrid1_Color", Qt::white), QColor(Qt::darkCyan));
  EXPECT_EQ(again.ReadColor("Missing", Qt::white), QColor(Qt::white));
  EXPECT_TRUE(st.WriteStrings("Memo1_Lines", {"a", "", "c"}));
  EXPECT_EQ(again.ReadStrings("Memo1_Lines"), QStringList({"a", "", "c"}));

  // Another window's key is separate.
  TFormStorage other(&w, "ClientWindow");
  EXPECT_FALSE(other.ValueExists("ToolPanel_Height"));

  // A failing registry write is reported and the old value stays.
  TRegistry::setFailWritesForTesting(true);
  EXPECT_FALSE(st.WriteInteger("ToolPanel_Height", 99));
  EXPECT_FALSE(st.SavePlacement());
  TRegistry::setFailWritesForTesting(false);
  EXPECT_EQ(again.ReadInteger("ToolPanel_Height", 27), 40);
}

TEST_F(FormStorageTest, SettingsFileSectionWithControlPropertyNames) {
  TIniFile ini(tmp.file("ZOZUV.INI"));
  QWidget w;
  QWidget flag(&w);
  flag.setObjectName("ReturnAddressFlag");
  TFormStorage st(&w, &ini, "Envelopes");
  EXPECT_TRUE(st.WriteBool(TFormStorage::PropName(&flag, "Checked"), true));
  EXPECT_TRUE(st.WriteString("EditLeft_Text", "0.5"));
  EXPECT_EQ(ini.ReadString("Envelopes", "ReturnAddressFlag_Checked", ""), "True");
  EXPECT_EQ(ini.ReadString("Envelopes", "EditLeft_Text", ""), "0.5");
  EXPECT_TRUE(st.ReadBool("ReturnAddressFlag_Checked", false));

  // Lines go to a section of their own; a shorter list leaves no old items.
  EXPECT_TRUE(st.WriteStrings("ReturnAddress_Lines", {"Jane Agent", "1 Main St", "Springfield"}));
  EXPECT_TRUE(st.WriteStrings("ReturnAddress_Lines", {"Jane Agent", "2 Elm St"}));
  EXPECT_EQ(ini.ReadSectionValues("Envelopes.ReturnAddress_Lines"),
            QStringList({"Count=2", "Item0=Jane Agent", "Item1=2 Elm St"}));
  EXPECT_EQ(st.ReadStrings("ReturnAddress_Lines"), QStringList({"Jane Agent", "2 Elm St"}));
  EXPECT_TRUE(st.ReadStrings("Missing").isEmpty());
}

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
      {"-100", false, 5, "Invalid Scaling Value"},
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
    EXPECT_EQ(AskPanelScaling(&panel), c.changed);
    EXPECT_EQ(ObjectTag(&panel), c.tagAfter);
    EXPECT_EQ(dlg.prompts, QStringList({"Change Control Scaling|Enter New Value"}));
    if (c.message) {
      ASSERT_EQ(dlg.messages().size(), 1u);
      EXPECT_EQ(dlg.last(), c.message);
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
