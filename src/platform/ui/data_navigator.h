// The record navigator: ten buttons that move through, change and refresh
// the dataset of a data source.
//
//   TDBNavigator nav(panel);
//   nav.setDataSource(&DScompany);
//   nav.setVisibleButtons({nbFirst, nbPrior, nbNext, nbLast});
//   nav.BeforeAction = [&](TNavigateBtn b) { if (b == nbInsert) ShowFirstTab(); };
//
// Buttons are enabled as the dataset allows: First/Prior not at the start,
// Next/Last not at the end, Add/Delete/Edit on a modifiable dataset, Save and
// Cancel while editing, Refresh while browsing. Delete asks "Delete record?"
// (OK/Cancel) when ConfirmDelete is on. An error of an action is shown with
// the engine's message; a failed Save leaves the record in edit.
#pragma once

#include <QStringList>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>
#include <initializer_list>

#include "platform/db/data_source.h"

enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
inline constexpr int kNavigateButtons = 10;

// The confirmation Delete asks for.
inline constexpr const char* kDeleteRecordQuestion = "Delete record?";

class TDBNavigator : public QWidget {
 public:
  explicit TDBNavigator(QWidget* parent = nullptr);
  ~TDBNavigator() override;

  TDataSource* DataSource() const { return source_; }
  void setDataSource(TDataSource* source);

  // Hints of the ten buttons in TNavigateBtn order.
  QStringList Hints() const { return hints_; }
  void setHints(const QStringList& hints);
  static QStringList DefaultHints();

  bool IsVisible(TNavigateBtn b) const { return visible_[size_t(b)]; }
  void setVisibleButtons(std::initializer_list<TNavigateBtn> buttons);
  void setButtonVisible(TNavigateBtn b, bool visible);
  bool ConfirmDelete() const { return confirmDelete_; }
  void setConfirmDelete(bool on) { confirmDelete_ = on; }

  QToolButton* Button(TNavigateBtn b) const { return buttons_[size_t(b)]; }
  bool IsEnabled(TNavigateBtn b) const { return buttons_[size_t(b)]->isEnabled(); }

  // Carries out a button's action as a click does (also for hidden or
  // disabled buttons, as code may). Returns false when it failed or was
  // refused (an error was shown, or Delete was not confirmed).
  bool BtnClick(TNavigateBtn b);

  // Before the action (may throw to stop it; the error is shown) and after
  // it.
  std::function<void(TNavigateBtn)> BeforeAction;
  std::function<void(TNavigateBtn)> OnClick;

  // Re-reads the enabled states (done on every state and data change).
  void UpdateButtons();

 private:
  TDataSource* source_ = nullptr;
  std::array<QToolButton*, kNavigateButtons> buttons_{};
  std::array<bool, kNavigateButtons> visible_{};
  QStringList hints_;
  bool confirmDelete_ = true;
};
