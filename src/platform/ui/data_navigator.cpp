/*
 * Builds a row of ten tool buttons, one per TNavigateBtn, and runs each button's dataset action
 * through BtnClick. UpdateButtons recomputes the enabled states from the dataset's state and
 * position when the bound source signals a state or data change, after every action, and when the
 * source is replaced or destroyed. Hints serve as both tooltips and accessible names.
 */
#include "platform/ui/data_navigator.h"

#include <QHBoxLayout>

#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"

namespace {

// Both tables follow TNavigateBtn order; the names give object names such as nbFirst, the glyphs
// the button faces.
const char* const kGlyphs[kNavigateButtons] = {"|<", "<", ">", ">|", "+", "-", "^", "\u2713", "\u2717", "\u21bb"};
const char* const kNames[kNavigateButtons] = {"First", "Prior", "Next", "Last", "Insert",
                                              "Delete", "Edit", "Post", "Cancel", "Refresh"};

}  // namespace

QStringList TDBNavigator::DefaultHints() {
  return {QStringLiteral("First"), QStringLiteral("Prior"), QStringLiteral("Next"),  QStringLiteral("Last"),
          QStringLiteral("Add"),   QStringLiteral("Delete"), QStringLiteral("Edit"), QStringLiteral("Save"),
          QStringLiteral("Cancel"), QStringLiteral("Refresh")};
}

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent) {
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  for (int i = 0; i < kNavigateButtons; ++i) {
    auto* b = new QToolButton(this);
    b->setText(QString::fromUtf8(kGlyphs[i]));
    b->setObjectName(QStringLiteral("nb") + QString::fromLatin1(kNames[i]));
    b->setAutoRaise(false);
    // Clicking a button takes no keyboard focus, so a control being typed into keeps it.
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // i is captured by value, so each button reports its own index.
    connect(b, &QToolButton::clicked, this, [this, i] { BtnClick(TNavigateBtn(i)); });
    lay->addWidget(b);
    buttons_[size_t(i)] = b;
    visible_[size_t(i)] = true;
  }
  setHints(DefaultHints());
  UpdateButtons();
}

TDBNavigator::~TDBNavigator() = default;

void TDBNavigator::setDataSource(TDataSource* source) {
  if (source == source_) return;
  // Drops every connection from the old source to this widget before binding the new one.
  if (source_) disconnect(source_, nullptr, this, nullptr);
  source_ = source;
  if (source_) {
    connect(source_, &TDataSource::stateChanged, this, [this] { UpdateButtons(); });
    connect(source_, &TDataSource::dataChanged, this, [this] { UpdateButtons(); });
    // Clears source_ when the source is destroyed, so no later call reads through it.
    connect(source_, &TDataSource::destroyed, this, [this] {
      source_ = nullptr;
      UpdateButtons();
    });
  }
  UpdateButtons();
}

void TDBNavigator::setHints(const QStringList& hints) {
  hints_ = hints;
  while (hints_.size() < kNavigateButtons) hints_ << DefaultHints()[hints_.size()];
  for (int i = 0; i < kNavigateButtons; ++i) {
    buttons_[size_t(i)]->setToolTip(hints_[i]);
    // The buttons show symbols; a screen reader says the hint.
    buttons_[size_t(i)]->setAccessibleName(hints_[i]);
  }
}

void TDBNavigator::setVisibleButtons(std::initializer_list<TNavigateBtn> buttons) {
  // Every button not in the list ends up hidden.
  for (int i = 0; i < kNavigateButtons; ++i) visible_[size_t(i)] = false;
  for (TNavigateBtn b : buttons) visible_[size_t(b)] = true;
  for (int i = 0; i < kNavigateButtons; ++i) buttons_[size_t(i)]->setVisible(visible_[size_t(i)]);
}

void TDBNavigator::setButtonVisible(TNavigateBtn b, bool visible) {
  visible_[size_t(b)] = visible;
  buttons_[size_t(b)]->setVisible(visible);
}

void TDBNavigator::UpdateButtons() {
  // A disabled source counts as no dataset, so every button turns off.
  TDataSet* ds = source_ && source_->Enabled() ? source_->DataSet() : nullptr;
  bool active = ds && ds->Active();
  bool editing = active && (ds->State() == dsEdit || ds->State() == dsInsert);
  bool canModify = active && ds->CanModify();
  // Empty needs both ends at once outside editing, so Delete stays enabled during an insert into
  // an empty dataset.
  bool empty = active && ds->Bof() && ds->Eof() && !editing;
  bool up = active && !ds->Bof();
  bool down = active && !ds->Eof();
  // isEnabled() joins in, so a disabled navigator shows all its buttons off.
  auto set = [this](TNavigateBtn b, bool on) { buttons_[size_t(b)]->setEnabled(on && isEnabled()); };
  set(nbFirst, up);
  set(nbPrior, up);
  set(nbNext, down);
  set(nbLast, down);
  set(nbInsert, canModify);
  set(nbDelete, canModify && !empty);
  set(nbEdit, canModify && !editing);
  set(nbPost, canModify && editing);
  set(nbCancel, canModify && editing);
  set(nbRefresh, active && !editing);
}

bool TDBNavigator::BtnClick(TNavigateBtn b) {
  // Unlike UpdateButtons, this runs the action even for a disabled source, and the button's own
  // enabled state is not checked.
  TDataSet* ds = source_ ? source_->DataSet() : nullptr;
  if (!ds) return false;
  // The confirmation comes before BeforeAction, so a refused delete runs no callback.
  if (b == nbDelete && confirmDelete_ &&
      MessageDlg(QString::fromUtf8(kDeleteRecordQuestion), mtConfirmation, mbOKCancel) != mrOk)
    return false;
  bool ok = DataGuard([&] {
    // Inside the guard, a throw from BeforeAction skips the action and is shown like an engine
    // error.
    if (BeforeAction) BeforeAction(b);
    switch (b) {
      case nbFirst: ds->First(); break;
      case nbPrior: ds->Prior(); break;
      case nbNext: ds->Next(); break;
      case nbLast: ds->Last(); break;
      case nbInsert: ds->Insert(); break;
      case nbDelete: ds->Delete(); break;
      case nbEdit: ds->Edit(); break;
      case nbPost: ds->Post(); break;
      case nbCancel: ds->Cancel(); break;
      case nbRefresh: ds->Refresh(); break;
    }
  });
  // Runs on failure too, since a failed Post leaves the record in edit and the buttons must show
  // that.
  UpdateButtons();
  // OnClick is only told of actions that succeeded.
  if (ok && OnClick) OnClick(b);
  return ok;
}
