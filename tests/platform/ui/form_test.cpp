/*
 * Tests the TForm life cycle: the order of its Create, Show, Activate, CloseQuery, Close and
 * Destroy hooks, the four close actions and modal showing. Most modal runs are driven by
 * TModalScript, whose queued handlers or answers act for a user on each modal form in turn, and
 * one test runs the real modal loop. Further tests cover record editors that ask before
 * discarding, freeing owners, focus leaving a box while its form is destroyed, help contexts and
 * tags, the busy cursor and the cancel flag.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QAction>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/ui/busy_cursor.h"
#include "platform/ui/form.h"
#include "support/scripted_dialogs.h"

namespace {

// Records its events in order; CloseQuery refuses while refuseClose is set.
class TfmRecorder : public TForm {
  Q_OBJECT
 public:
  explicit TfmRecorder(QStringList* log, QWidget* owner = nullptr) : TForm(owner), log_(log) {
    auto* lay = new QVBoxLayout(this);
    Edit = new QLineEdit(this);
    lay->addWidget(Edit);
    // Each button is made with the modal result its click sets; the escape test expects Escape on
    // the form to end in mrCancel, the Cancel button's code.
    OKBtn = MakeModalButton(this, "OK", mrOk, true);
    CancelBtn = MakeModalButton(this, "&Cancel", mrCancel, false, true);
    lay->addWidget(OKBtn);
    lay->addWidget(CancelBtn);
  }
  bool refuseClose = false;
  TCloseAction closeAction = caHide;
  // While false, FormClose leaves the action as TForm passed it.
  bool setAction = false;
  QLineEdit* Edit;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 protected:
  void FormCreate() override { *log_ << "Create"; }
  void FormShow() override { *log_ << "Show"; }
  void FormActivate() override { *log_ << "Activate"; }
  void FormDeactivate() override { *log_ << "Deactivate"; }
  void FormCloseQuery(bool& canClose) override {
    *log_ << "CloseQuery";
    canClose = !refuseClose;
  }
  void FormClose(TCloseAction& action) override {
    *log_ << "Close";
    if (setAction) action = closeAction;
  }
  void FormDestroy() override { *log_ << "Destroy"; }

 private:
  QStringList* log_;
};

// Record editor whose Cancel asks "Discard Changes?" and stays open on No,
// as the record windows do.
class TfmEditor : public TRecordForm {
  Q_OBJECT
 public:
  explicit TfmEditor(QWidget* owner = nullptr) : TRecordForm(owner) {
    auto* lay = new QVBoxLayout(this);
    Name = new QLineEdit(this);
    lay->addWidget(Name);
    SaveBtn = MakeModalButton(this, "&Save", mrOk, true);
    CancelBtn = MakeModalButton(this, "&Cancel", mrCancel, false, true);
    lay->addWidget(SaveBtn);
    lay->addWidget(CancelBtn);
    // Any answer but Yes resets the modal result to mrNone, which keeps the modal editor open.
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
      if (MessageDlg("Discard Changes?", mtConfirmation, mbYesNo) != mrYes) SetModalResult(mrNone);
    });
  }
  QLineEdit* Name;
  QPushButton* SaveBtn;
  QPushButton* CancelBtn;
  QString shownWithMode;

 protected:
  // Records EditMode and Tag as the Show hook sees them, showing that values set before ShowModal
  // are already in place.
  void FormShow() override { shownWithMode = QString::number(EditMode) + "/" + QString::number(Tag); }
};

// Processes events in steps of up to 10 ms until cond holds or ms elapse; it does not fail on
// timeout, so callers check the condition themselves.
void waitUntil(const std::function<bool()>& cond, int ms = 1000) {
  QElapsedTimer t;
  t.start();
  while (!cond() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

TEST(Form, EventOrderThroughShowAndRefusedClose) {
  QStringList log;
  // The QPointer turns null once caFree deletes the form.
  QPointer<TfmRecorder> f = CreateForm<TfmRecorder>(&log);
  f->setAction = true;
  f->closeAction = caFree;
  f->show();
  f->activateWindow();
  waitUntil([&] { return f->IsActive(); });
  EXPECT_EQ(log, QStringList({"Create", "Show", "Activate"}));

  log.clear();
  f->refuseClose = true;
  // A refused close leaves the window shown and runs only CloseQuery.
  EXPECT_FALSE(f->Close());
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(log, QStringList({"CloseQuery"}));

  log.clear();
  f->refuseClose = false;
  EXPECT_TRUE(f->Close());
  waitUntil([&] { return f.isNull(); });
  EXPECT_TRUE(f.isNull());
  // Deactivate comes with hiding the window; Destroy only once it is freed.
  EXPECT_EQ(log.first(), "CloseQuery");
  EXPECT_EQ(log.at(1), "Close");
  EXPECT_EQ(log.last(), "Destroy");
  EXPECT_EQ(log.count("Destroy"), 1);
}

TEST(Form, CloseActionsKeepHideOrFree) {
  struct Case {
    TCloseAction action;
    bool visibleAfter;
    bool freed;
  };
  // caMinimize leaves the window visible but minimised, and only caFree deletes it.
  for (const Case& c : {Case{caNone, true, false}, Case{caHide, false, false},
                        Case{caFree, false, true}, Case{caMinimize, true, false}}) {
    QStringList log;
    QPointer<TfmRecorder> f = CreateForm<TfmRecorder>(&log);
    f->setAction = true;
    f->closeAction = c.action;
    f->show();
    f->Close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SCOPED_TRACE(int(c.action));
    EXPECT_EQ(f.isNull(), c.freed);
    if (f) {
      EXPECT_EQ(f->isVisible(), c.visibleAfter);
      if (c.action == caMinimize) EXPECT_TRUE(f->isMinimized());
      // Forms that survive are freed here, and Destroy is the last hook logged.
      f->Free();
      EXPECT_EQ(log.last(), "Destroy");
    }
  }
}

TEST(Form, ModalResultClosesModalFormDrivenByScript) {
  QStringList log;
  TModalScript script;
  // Runs when a TfmRecorder goes modal; its return of mrNone leaves the mrOk set by the OK click.
  script.expect<TfmRecorder>([](TfmRecorder& f) {
    EXPECT_TRUE(f.IsModal());
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.IsActive());
    f.Edit->setText("typed");
    ClickButton(f.OKBtn);
    EXPECT_FALSE(f.isVisible());  // closed by the modal result
    return mrNone;
  });
  auto* f = CreateForm<TfmRecorder>(&log);
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(f->ModalResult(), mrOk);
  EXPECT_EQ(f->Edit->text(), "typed");
  EXPECT_FALSE(f->IsModal());
  EXPECT_TRUE(log.contains("CloseQuery"));
  EXPECT_TRUE(log.contains("Close"));
  EXPECT_TRUE(script.unexpected().isEmpty());
  f->Free();
}

TEST(Form, ModalCloseQueryRefusalKeepsFormOpenAndResetsResult) {
  QStringList log;
  TModalScript script;
  script.expect<TfmRecorder>([](TfmRecorder& f) {
    f.refuseClose = true;
    ClickButton(f.OKBtn);
    EXPECT_TRUE(f.isVisible());
    // The refused close resets the modal result to mrNone.
    EXPECT_EQ(f.ModalResult(), mrNone);
    f.refuseClose = false;
    ClickButton(f.CancelBtn);
    return mrNone;
  });
  auto* f = CreateForm<TfmRecorder>(&log);
  EXPECT_EQ(f->ShowModal(), mrCancel);
  f->Free();
}

TEST(Form, ScriptAnswerClosesFormAndEscapeClicksCancel) {
  QStringList log;
  TModalScript script;
  // Script entries are used in queue order: the answer ends the first ShowModal with mrOk, and the
  // handler serves the second.
  script.answer(mrOk);
  script.expect<TfmRecorder>([](TfmRecorder& f) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&f, &esc);
    ProcessMessages();
    return mrNone;
  });
  auto* f = CreateForm<TfmRecorder>(&log);
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_EQ(log.count("Create"), 1);
  EXPECT_EQ(log.count("Show"), 2);
  f->Free();
  // Nothing queued: the modal form is recorded and answered Cancel.
  auto* g = CreateForm<TfmRecorder>(&log);
  EXPECT_EQ(g->ShowModal(), mrCancel);
  EXPECT_EQ(script.unexpected(), QStringList({"TfmRecorder"}));
  g->Free();
}

TEST(Form, RealModalLoopEndsWhenButtonSetsModalResult) {
  // No modal handler is installed, so ShowModal runs its real loop.
  ASSERT_FALSE(modalHandler());
  QStringList log;
  auto* f = CreateForm<TfmRecorder>(&log);
  QPointer<TfmRecorder> pf(f);
  // The user's click arrives through the modal loop; a watchdog keeps a
  // broken loop from hanging the suite.
  QTimer::singleShot(20, f, [f] { f->OKBtn->click(); });
  // The watchdog hides the form after 5 s so ShowModal returns; the elapsed time under 4000 ms
  // shows the OK click ended it.
  QTimer::singleShot(5000, f, [pf] {
    if (pf) pf->hide();
  });
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_LT(t.elapsed(), 4000);
  EXPECT_FALSE(f->isVisible());
  f->Free();
}

TEST(Form, NestedModalFormsTakeTheNextSteps) {
  QStringList log;
  TModalScript script;
  int inner = -1;
  script.expect<TfmRecorder>([&](TfmRecorder& f) {
    // A button of the outer dialog opens a record editor modally.
    auto* ed = CreateForm<TfmEditor>(&f);
    ed->EditMode = 2;
    inner = ed->ShowModal();
    ed->Free();
    ClickButton(f.OKBtn);
    return mrNone;
  });
  script.expect<TfmEditor>([](TfmEditor& e) {
    e.Name->setText("Jones");
    ClickButton(e.SaveBtn);
    return mrNone;
  });
  auto* f = CreateForm<TfmRecorder>(&log);
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(inner, mrOk);
  EXPECT_EQ(script.shown(), QStringList({"TfmRecorder", "TfmEditor"}));
  EXPECT_EQ(script.pending(), 0);
  f->Free();
}

TEST(Form, RecordEditorCancelAnsweredNoStaysOpen) {
  ScriptedDialogs dlg;
  // Answers are used in order: No for the first Cancel click, Yes for the second.
  dlg.answer(mrNo);
  dlg.answer(mrYes);
  TModalScript script;
  script.expect<TfmEditor>([](TfmEditor& f) {
    f.Name->setText("Smith");
    ClickButton(f.CancelBtn);  // No: stays
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.ModalResult(), mrNone);
    ClickButton(f.CancelBtn);  // Yes: closes
    EXPECT_FALSE(f.isVisible());
    return mrNone;
  });
  auto* f = CreateForm<TfmEditor>();
  f->EditMode = 3;
  f->Tag = 7;
  EXPECT_FALSE(f->DetailChanged);
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_EQ(f->shownWithMode, "3/7");
  EXPECT_EQ(dlg.texts(), QStringList({"Discard Changes?", "Discard Changes?"}));
  f->Free();
}

TEST(Form, OwnerFreeRunsDestroyOfOwnedForms) {
  QStringList log;
  auto* owner = CreateForm<TfmRecorder>(&log);
  // The owned form is freed with its owner, so Destroy is logged for both.
  CreateForm<TfmRecorder>(&log, owner);
  log.clear();
  owner->Free();
  EXPECT_EQ(log, QStringList({"Destroy", "Destroy"}));
}

// A form whose line edit reports its "exit" to the form, and that says when
// its own destructor has run.
class TfmExitWatch : public TForm {
  Q_OBJECT
 public:
  TfmExitWatch(bool* gone, QStringList* log) : TForm(nullptr), gone_(gone), log_(log) {
    Edit = new QLineEdit(this);
    (new QVBoxLayout(this))->addWidget(Edit);
    connect(Edit, &QLineEdit::editingFinished, this, [this] { *log_ << (*gone_ ? "late exit" : "exit"); });
  }
  ~TfmExitWatch() override { *gone_ = true; }
  QLineEdit* Edit;

 private:
  bool* gone_;
  QStringList* log_;
};

TEST(Form, ABoxLosingFocusWhileItsFormIsFreedRunsNoHandlerOfTheForm) {
  bool gone = false;
  QStringList log;
  auto* f = CreateForm<TfmExitWatch>(&gone, &log);
  f->show();
  f->activateWindow();
  QApplication::setActiveWindow(f);
  f->Edit->setFocus();
  f->Edit->setText("12");
  QApplication::processEvents();
  ASSERT_TRUE(f->Edit->hasFocus());
  // Deleting the form while its box has focus moves the focus away; the box's editingFinished must
  // not run after the destructor has set gone.
  delete f;
  EXPECT_TRUE(gone);
  EXPECT_EQ(log, QStringList()) << "the dialog hides after the form's destructor, and the box's focus-out must not reach it";
}

TEST(Form, HelpKeyAndTags) {
  QList<int> asked;
  setHelpHandler([&](int ctx) { asked << ctx; });
  QStringList log;
  auto* f = CreateForm<TfmRecorder>(&log);
  f->HelpContext = 1100;
  f->show();
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  // Nothing with a help context has focus yet, so F1 asks for the form's 1100.
  QApplication::sendEvent(f, &f1);
  f->Edit->setProperty("HelpContext", 1021);
  f->Edit->setFocus();
  f->activateWindow();
  waitUntil([&] { return QApplication::focusWidget() == f->Edit; });
  // Focus may never reach the edit in some environments, so only the form's context is expected
  // then.
  if (QApplication::focusWidget() == f->Edit) {
    QApplication::sendEvent(f, &f1);
    EXPECT_EQ(asked, QList<int>({1100, 1021}));
  } else {
    EXPECT_EQ(asked, QList<int>({1100}));
  }
  setHelpHandler(nullptr);

  QAction item("Birthdates");
  SetObjectTag(&item, 2);
  EXPECT_EQ(ObjectTag(&item), 2);
  SetObjectTag(f, ObjectTag(&item));
  EXPECT_EQ(f->Tag, 2);
  // An object never given a tag reads as 0.
  EXPECT_EQ(ObjectTag(f->Edit), 0);
  f->Free();
}

TEST(BusyCursor, RestoredAtScopeEndAlsoOnException) {
  ASSERT_EQ(QApplication::overrideCursor(), nullptr);
  try {
    // Busy cursors nest; the wait cursor stays until the outermost one ends, also when an
    // exception unwinds through it.
    TBusyCursor outer;
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    {
      TBusyCursor inner;
      EXPECT_TRUE(BusyCursorShown());
    }
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    throw std::runtime_error("database error");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(BusyCursorShown());
}

TEST(BusyCursor, LongLoopStopsOnCancelClick) {
  QPushButton cancel("Cancel");
  TCancelFlag flag;
  ConnectCancel(&cancel, flag);
  int done = 0;
  // The click arrives through the message loop, as a user's would.
  QMetaObject::invokeMethod(&cancel, [&] { cancel.click(); }, Qt::QueuedConnection);
  for (int i = 0; i < 1000; ++i) {
    ++done;
    ProcessMessages();
    if (flag) break;
  }
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(flag.Cancelled());
}

#include "form_test.moc"
