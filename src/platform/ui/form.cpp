#include "platform/ui/form.h"

#include "platform/ui/busy_cursor.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/mnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <QShowEvent>
#include <QTimer>

namespace {

TModalHandler& handlerSlot() {
  static TModalHandler h;
  return h;
}

std::function<void(int)>& helpSlot() {
  static std::function<void(int)> h;
  return h;
}

const char* const kTagProperty = "Tag";

}  // namespace

// --- TForm -------------------------------------------------------------------

TForm::TForm(QWidget* owner) : QDialog(owner) {
  // Our forms are not dialogs that Qt may hide behind our back:
  // every close goes through closeEvent.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Alt letters of child windows and the keys of buttons' pop-up menus;
  // where the caret goes on entering a box, by key or click.
  InstallChildAccelerators();
  InstallEntryFocusRules();
}

TForm::~TForm() {
  // FormDestroy of this form can no longer run (the derived part is gone),
  // but forms it owns are still whole: give them theirs, as an owner
  // does when it frees its components.
  destroyed_ = true;
  // The dialog hides itself after this, and the focused box's focus-out
  // (a line edit's editingFinished, for one) would then run a handler of
  // the derived form, which is gone: its children's signals no longer
  // reach it.
  for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
  for (TForm* child : findChildren<TForm*>()) child->doDestroy();
}

void TForm::DoCreate() {
  if (created_) return;
  created_ = true;
  FormCreate();
}

void TForm::doDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  active_ = false;
  FormDestroy();
  emit destroying();
  for (TForm* child : findChildren<TForm*>()) child->doDestroy();
}

void TForm::Free() {
  doDestroy();
  if (QMdiSubWindow* s = MdiChild()) {
    if (QMdiArea* area = s->mdiArea()) area->removeSubWindow(s);
    delete s;  // deletes the form with it
    return;
  }
  delete this;
}

void TForm::Release() {
  QMetaObject::invokeMethod(this, [this] { Free(); }, Qt::QueuedConnection);
}

QMdiSubWindow* TForm::MdiChild() const {
  return qobject_cast<QMdiSubWindow*>(parentWidget());
}

QWidget* TForm::PlacementWidget() {
  if (QMdiSubWindow* s = MdiChild()) return s;
  return this;
}

TCloseAction TForm::DefaultCloseAction() const {
  if (hasDefaultAction_) return defaultAction_;
  return MdiChild() ? caFree : caHide;
}

void TForm::attachToMdiChild() {
  QMdiSubWindow* s = MdiChild();
  if (s == mdiChild_) return;
  if (mdiChild_) disconnect(mdiChild_, nullptr, this, nullptr);
  mdiChild_ = s;
  if (!s) return;
  // The child window must not delete itself (and the form with it) when it
  // closes: the form's close action decides, and FormDestroy must run first.
  s->setAttribute(Qt::WA_DeleteOnClose, false);
  connect(s, &QMdiSubWindow::windowStateChanged, this,
          [this](Qt::WindowStates, Qt::WindowStates now) {
            setActive(now.testFlag(Qt::WindowActive) && !isHidden());
          });
}

bool TForm::event(QEvent* e) {
  if (e->type() == QEvent::ParentChange) attachToMdiChild();
  return QDialog::event(e);
}

void TForm::showEvent(QShowEvent* e) {
  if (!e->spontaneous() && !destroyed_) {
    attachToMdiChild();
    if (mdiChild_) mdiChild_->setAttribute(Qt::WA_DeleteOnClose, false);
    DoCreate();
    FormShow();
    // A dialog of the frame opens no larger than the frame's workspace; one
    // whose controls need more room scrolls them.
    if (!mdiChild_ && isWindow() && parentWidget()) {
      if (auto* area = parentWidget()->window()->findChild<QMdiArea*>()) {
        const QSize room = area->viewport()->size();
        if (!room.isEmpty() && (width() > room.width() || height() > room.height())) {
          const QSize least = minimumSizeHint();
          if (layout() && (least.width() > room.width() || least.height() > room.height())) {
            auto* inner = new QWidget;
            inner->setObjectName(QStringLiteral("ScrollContents"));
            inner->setLayout(layout());  // takes the layout and its controls over
            auto* scroll = new QScrollArea(this);
            scroll->setObjectName(QStringLiteral("ScrollBox"));
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setWidget(inner);
            auto* outer = new QVBoxLayout(this);
            outer->setContentsMargins(0, 0, 0, 0);
            outer->addWidget(scroll);
            setMinimumSize(0, 0);
            // Too tall only: the dialog widens by the vertical scroll bar,
            // so that no horizontal one takes a strip along its bottom.
            const int bar = scroll->verticalScrollBar()->sizeHint().width();
            if (least.width() + bar <= room.width()) {
              scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
              resize(std::max(width(), least.width()) + bar, height());
            }
          }
          resize(size().boundedTo(room));
        }
      }
    }
    emit shown();
  }
  QDialog::showEvent(e);
}

void TForm::hideEvent(QHideEvent* e) {
  if (!e->spontaneous() && modal_ && !modalDone_) {
    // Hidden without a close (by code): the modal state ends as by Cancel.
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    modalDone_ = true;
    if (loop_) loop_->quit();
  }
  QDialog::hideEvent(e);
}

void TForm::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange && !MdiChild()) setActive(isActiveWindow() && isVisible());
  QDialog::changeEvent(e);
}

void TForm::setActive(bool active) {
  if (destroyed_ || active == active_) return;
  active_ = active;
  if (active) {
    FormActivate();
    emit activated();
  } else {
    FormDeactivate();
    emit deactivated();
  }
}

void TForm::closeEvent(QCloseEvent* e) {
  if (closing_ || destroyed_) {
    e->ignore();
    return;
  }
  closing_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{closing_};

  bool canClose = true;
  FormCloseQuery(canClose);
  if (!canClose) {
    if (modal_) modalResult_ = mrNone;
    e->ignore();
    return;
  }
  TCloseAction action = DefaultCloseAction();
  FormClose(action);
  if (action == caNone) {
    if (modal_) modalResult_ = mrNone;
    e->ignore();
    return;
  }
  if (action == caMinimize) {
    e->ignore();
    if (QMdiSubWindow* s = MdiChild())
      s->showMinimized();
    else
      showMinimized();
    return;
  }
  emit closed(action);
  e->accept();
  if (modal_) {
    // A modal form closed by its close box or Escape answers Cancel. Its
    // opener frees it after ShowModal returns, so caFree only hides it here.
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    modalDone_ = true;
    if (loop_) loop_->quit();
    return;
  }
  if (action == caFree) Release();
}

bool TForm::Close() {
  if (QMdiSubWindow* s = MdiChild()) return s->close();
  return QWidget::close();
}

void TForm::SetModalResult(int value) {
  modalResult_ = value;
  if (modal_ && value != mrNone && !checkQueued_) {
    checkQueued_ = true;
    QMetaObject::invokeMethod(this, &TForm::checkModalResult, Qt::QueuedConnection);
  }
}

void TForm::checkModalResult() {
  checkQueued_ = false;
  if (modal_ && !modalDone_ && modalResult_ != mrNone && !closing_) {
    Close();  // a refusal resets the modal result to mrNone
  }
}

int TForm::ShowModal() {
  DoCreate();
  QPointer<TForm> self(this);
  modal_ = true;
  modalDone_ = false;
  modalResult_ = mrNone;
  // A copy: a script may replace the handler while this one runs.
  if (const TModalHandler handler = modalHandler()) {
    show();
    activateWindow();
    // Let the activation arrive, so the form is in the state a user would
    // meet (FormActivate has run) when the script starts.
    QCoreApplication::processEvents();
    if (!self) return mrCancel;
    const int answer = handler(*this);
    if (!self) return mrCancel;
    if (!modalDone_ && modalResult_ != mrNone) checkModalResult();
    if (!modalDone_ && answer != mrNone) {
      modalResult_ = answer;
      checkModalResult();
    }
    if (!modalDone_) {
      // The script left the form open and it refused to close: end the
      // modal state without its close events.
      hide();
      modalResult_ = mrNone;
    }
  } else {
    setWindowModality(Qt::ApplicationModal);
    show();
    activateWindow();
    QEventLoop loop;
    QMetaObject::Connection c = connect(this, &QObject::destroyed, &loop, [&loop] { loop.quit(); });
    loop_ = &loop;
    if (!modalDone_) loop.exec(QEventLoop::DialogExec);
    if (!self) return mrCancel;
    loop_ = nullptr;
    disconnect(c);
    setWindowModality(Qt::NonModal);
  }
  modal_ = false;
  return modalResult_;
}

void TForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
    int ctx = HelpContext;
    if (QWidget* fw = focusWidget()) {
      const QVariant v = fw->property("HelpContext");
      if (v.isValid() && v.toInt() != 0) ctx = v.toInt();
    }
    InvokeHelp(ctx);
    e->accept();
    return;
  }
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    // Escape clicks the Cancel button when the form has one that can be
    // clicked; otherwise it closes the window as its close box does (the
    // close query asks about changes not saved). A form placed inside
    // another window leaves the key to that window.
    if (cancelButton_ && cancelButton_->isEnabled() && cancelButton_->isVisible()) {
      cancelButton_->click();
    } else if (isWindow() || MdiChild()) {
      Close();
    } else {
      e->ignore();
      return;
    }
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TForm::done(int r) {
  if (modal_) {
    SetModalResult(r == QDialog::Accepted ? int(mrOk) : r == QDialog::Rejected ? int(mrCancel) : r);
  } else {
    Close();
  }
}

void TForm::accept() { done(QDialog::Accepted); }

void TForm::reject() { done(QDialog::Rejected); }

// --- Modal handler -----------------------------------------------------------

TModalHandler setModalHandler(TModalHandler handler) {
  TModalHandler prev = std::move(handlerSlot());
  handlerSlot() = std::move(handler);
  return prev;
}

const TModalHandler& modalHandler() { return handlerSlot(); }

TModalScript::TModalScript() {
  previous_ = setModalHandler([this](TForm& f) { return run(f); });
}

TModalScript::~TModalScript() { setModalHandler(std::move(previous_)); }

int TModalScript::run(TForm& f) {
  shown_ << QString::fromLatin1(f.metaObject()->className());
  if (steps_.empty()) {
    qWarning("TModalScript: no step queued for the modal form %s", f.metaObject()->className());
    unexpected_ << QString::fromLatin1(f.metaObject()->className());
    return mrCancel;
  }
  auto step = std::move(steps_.front());
  steps_.pop_front();
  return step(f);
}

// --- Buttons ------------------------------------------------------------------

void SetButtonModalResult(QAbstractButton* button, TForm* form, int modalResult) {
  if (!button || !form) return;
  button->setProperty("ModalResult", modalResult);
  QPointer<TForm> f(form);
  QObject::connect(button, &QAbstractButton::clicked, form, [f, modalResult] {
    if (f && modalResult != mrNone) f->SetModalResult(modalResult);
  });
}

QPushButton* MakeModalButton(TForm* form, const QString& caption, int modalResult, bool isDefault,
                             bool isCancel) {
  auto* b = new QPushButton(caption, form);
  b->setAutoDefault(false);
  b->setDefault(isDefault);
  SetButtonModalResult(b, form, modalResult);
  if (isCancel) form->SetCancelButton(b);
  return b;
}

void ClickButton(QAbstractButton* button) {
  if (!button) return;
  button->click();
  ProcessMessages();
}

// --- Tags and help --------------------------------------------------------------

int ObjectTag(const QObject* object) {
  if (!object) return 0;
  if (auto* f = qobject_cast<const TForm*>(object)) return f->Tag;
  return object->property(kTagProperty).toInt();
}

void SetObjectTag(QObject* object, int tag) {
  if (!object) return;
  if (auto* f = qobject_cast<TForm*>(object)) {
    f->Tag = tag;
    return;
  }
  object->setProperty(kTagProperty, tag);
}

void setHelpHandler(std::function<void(int)> handler) { helpSlot() = std::move(handler); }

void InvokeHelp(int helpContext) {
  if (helpSlot()) helpSlot()(helpContext);
}
