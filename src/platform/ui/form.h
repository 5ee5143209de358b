// Form base classes with the VCL's event order:
//
//   FormCreate   once, right after construction (CreateForm / DoCreate)
//   FormShow     each time the form is about to become visible
//   FormActivate when the form (or, inside an MDI frame, its child window)
//                becomes the active one
//   FormDeactivate when it stops being the active one
//   FormCloseQuery on every close request; canClose = false keeps it open
//   FormClose    after an accepted close; the action decides hide/free/keep
//   FormDestroy  once, before the form is freed
//
// Modal dialogs: ShowModal() shows the form modally and returns its
// ModalResult. Setting a non-zero ModalResult on a modal form closes it (after
// the current event has been handled, so that a click handler may still reset
// it to mrNone). Tests and scripts replace the modal loop with a handler
// (setModalHandler, TModalScript) that drives the form and never blocks.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <deque>
#include <functional>

#include "platform/ui/dialogs.h"

class QAbstractButton;
class QPushButton;
class QMdiSubWindow;
class QEventLoop;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm : public QDialog {
  Q_OBJECT

 public:
  explicit TForm(QWidget* owner = nullptr);
  ~TForm() override;

  // Runs FormCreate once. CreateForm calls it; show and ShowModal call it
  // when the creator did not.
  void DoCreate();
  bool IsCreated() const { return created_; }
  // True from the start of FormDestroy (or of the destructor) on; helpers
  // that watch the form stop touching it.
  bool IsDestroyed() const { return destroyed_; }

  // Shows the form modally and returns its modal result (mrCancel when the
  // user closed it with the title bar's close box or Escape).
  int ShowModal();
  bool IsModal() const { return modal_; }

  int ModalResult() const { return modalResult_; }
  void SetModalResult(int value);

  // Asks the form to close: FormCloseQuery, then FormClose with the action,
  // then hides, frees or minimises. Returns false when the form stays open.
  // Inside an MDI frame the child window closes with it.
  bool Close();
  // Frees the form now: FormDestroy, then delete. Safe on a hidden form.
  void Free();
  // Frees the form once the current event has been handled.
  void Release();

  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& caption) { setWindowTitle(caption); }

  // The MDI child window holding the form, or nullptr.
  QMdiSubWindow* MdiChild() const;
  // The widget whose placement is the form's: the MDI child window when there
  // is one, else the form itself.
  QWidget* PlacementWidget();

  // What FormClose receives as its action before it changes it: caHide, or
  // caFree for forms inside an MDI frame. The single-instance protocol sets
  // caFree. A modal form is only hidden whatever the action: its opener
  // frees it after ShowModal returns.
  TCloseAction DefaultCloseAction() const;
  void SetDefaultCloseAction(TCloseAction action) { defaultAction_ = action; hasDefaultAction_ = true; }

  // The button that Escape clicks (a VCL button's Cancel property) while it
  // is enabled and shown; without one Escape closes the form.
  void SetCancelButton(QAbstractButton* button) { cancelButton_ = button; }

  bool IsActive() const { return active_; }

  // Public fields every form carries (the VCL's TForm names).
  int Tag = 0;
  int HelpContext = 0;

 signals:
  // Emitted after FormShow / FormActivate / FormDeactivate.
  void shown();
  void activated();
  void deactivated();
  // Emitted after FormClose with the action it chose (not for caNone).
  void closed(TCloseAction action);
  // Emitted after FormDestroy, while the form is still whole.
  void destroying();

 protected:
  virtual void FormCreate() {}
  virtual void FormShow() {}
  virtual void FormActivate() {}
  virtual void FormDeactivate() {}
  virtual void FormCloseQuery(bool& canClose) { (void)canClose; }
  virtual void FormClose(TCloseAction& action) { (void)action; }
  virtual void FormDestroy() {}

  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void changeEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;

 public slots:
  // QDialog's own paths (Escape, accept/reject from buttons) go through the
  // form's close logic instead of hiding it behind its back.
  void done(int r) override;
  int exec() override { return ShowModal(); }
  void accept() override;
  void reject() override;

 private:
  friend class TFormTestAccess;
  void checkModalResult();
  void setActive(bool active);
  void attachToMdiChild();
  void doDestroy();

  bool created_ = false;
  bool destroyed_ = false;
  bool modal_ = false;
  bool modalDone_ = false;
  bool active_ = false;
  bool closing_ = false;
  bool checkQueued_ = false;
  bool hasDefaultAction_ = false;
  TCloseAction defaultAction_ = caHide;
  int modalResult_ = mrNone;
  QEventLoop* loop_ = nullptr;
  QPointer<QAbstractButton> cancelButton_;
  QPointer<QMdiSubWindow> mdiChild_;
};

// Record editors: EditMode 2 edits the current row, 3 starts a new one;
// DetailChanged is set when a detail row was saved or deleted, so that the
// opener refreshes even after Cancel.
class TRecordForm : public TForm {
  Q_OBJECT
 public:
  using TForm::TForm;
  quint8 EditMode = 0;
  bool DetailChanged = false;
};

// Constructs a form and runs its FormCreate, as TForm.Create does.
template <class T, class... Args>
T* CreateForm(Args&&... args) {
  T* f = new T(std::forward<Args>(args)...);
  f->DoCreate();
  return f;
}

// --- Modal handler: the hook that replaces the modal loop -------------------

// Called by ShowModal instead of the modal loop: the handler drives the form
// (sets fields, clicks buttons) and returns. When the form is still open
// afterwards, the handler's return value becomes its ModalResult and the
// form closes as if a button had set it.
using TModalHandler = std::function<int(TForm&)>;
// An empty handler restores the real modal loop. Returns the previous one.
TModalHandler setModalHandler(TModalHandler handler);
const TModalHandler& modalHandler();

// A script of modal steps for tests: installs itself as the modal handler
// and restores the previous handler when it goes out of scope. Each
// ShowModal takes the next queued step. A ShowModal with no queued step is
// recorded in unexpected() and answered mrCancel.
class TModalScript {
 public:
  TModalScript();
  ~TModalScript();
  TModalScript(const TModalScript&) = delete;
  TModalScript& operator=(const TModalScript&) = delete;

  // Queues a step for the next modal form.
  void next(std::function<int(TForm&)> step) { steps_.push_back(std::move(step)); }
  // Queues a step for a form of type T; another type is recorded in
  // unexpected() and answered mrCancel.
  template <class T>
  void expect(std::function<int(T&)> step) {
    next([this, step](TForm& f) -> int {
      if (T* t = dynamic_cast<T*>(&f)) return step(*t);
      unexpected_ << f.metaObject()->className();
      return mrCancel;
    });
  }
  // Queues a step that only answers with a modal result.
  void answer(int modalResult) {
    next([modalResult](TForm&) { return modalResult; });
  }

  int pending() const { return int(steps_.size()); }
  // Class names of the modal forms shown, in order.
  const QStringList& shown() const { return shown_; }
  const QStringList& unexpected() const { return unexpected_; }

 private:
  int run(TForm& f);
  std::deque<std::function<int(TForm&)>> steps_;
  QStringList shown_;
  QStringList unexpected_;
  TModalHandler previous_;
};

// --- Buttons ----------------------------------------------------------------

// Gives a button a modal result, like the VCL's TButton.ModalResult:
// a click first sets the form's ModalResult, then runs the button's own
// click handlers (connected later), which may set it back to mrNone.
void SetButtonModalResult(QAbstractButton* button, TForm* form, int modalResult);
// A push button with the caption and modal result. isDefault makes Enter
// click it; isCancel makes Escape click it.
QPushButton* MakeModalButton(TForm* form, const QString& caption, int modalResult,
                             bool isDefault = false, bool isCancel = false);

// Clicks a button the way a user does and lets the queued work run
// (a modal result set by the click closes the form before this returns).
void ClickButton(QAbstractButton* button);

// --- Tags and help ----------------------------------------------------------

// The Tag of any widget or action (menu items and tool buttons carry the mode
// of the window they open; panels carry their scaling value). 0 when unset.
int ObjectTag(const QObject* object);
void SetObjectTag(QObject* object, int tag);

// Where F1 goes: the form's HelpContext, or the focused control's
// "HelpContext" property when it has one, is passed to the help handler. The
// main window installs the help service's topic display here; until then F1
// does nothing.
void setHelpHandler(std::function<void(int helpContext)> handler);
void InvokeHelp(int helpContext);
