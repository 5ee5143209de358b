// "Global Tag Update": renames one tag word or removes it in every CLIENT
// and DEPEND row that carries it (LCLIENT kept in step), or lists the
// clients whose tags hold given words. Opened from the client window
// (Clients Menu > "&Global Update - Tags...").
#pragma once

#include <QString>
#include <functional>

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/form.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TDBGrid;
class TfmProgress;

inline constexpr int kTagUpdateHelpContext = 1144;
inline constexpr const char* kModifySelectedQuestion = "Modify Selected, Are You Sure?";
inline constexpr const char* kDeleteSelectedTagQuestion = "Delete Selected, Are You Sure?";
inline constexpr const char* kListTagValueMustBeEntered = "A List Tag Value Must Be Entered";

enum TTagUpdateMode { tuModify = 0, tuDelete = 1, tuList = 2 };

// The tag list with the first item equal to `from` (ignoring case)
// replaced by `to` (Modify) or removed (Delete), joined with "," and cut to
// 40 characters. Items are the texts between commas, not trimmed; empty
// items are dropped. Returns false (result untouched) when no item matches.
bool ChangeTagList(const QString& tags, const QString& from, const QString& to, int mode, QString& result);

// Progress of an update: rows done of the total to look at, for the table
// being worked ("CLIENT", "DEPEND"). Returns false to stop (Cancel).
using TTagProgress = std::function<bool(const QString& table, qint64 done, qint64 total)>;

struct TTagUpdateResult {
  qint64 changed = 0;   // rows written
  bool cancelled = false;
  int failures = 0;     // passes ended by a database error (shown)
};

// The update over CLIENT and then DEPEND of dbKLDS, in batches that are
// each one transaction over the table and LCLIENT, so that rows already
// written when the user cancels or a row is refused stay consistent with
// their LCLIENT rows. A database error shows the engine's message and ends
// that table's pass (rows of its earlier batches stay changed).
TTagUpdateResult UpdateTagsInTables(const QString& from, const QString& to, int mode,
                                    const TTagProgress& progress = {});

class TfmTagUpdate : public TForm {
  Q_OBJECT

 public:
  explicit TfmTagUpdate(QWidget* owner = nullptr);
  ~TfmTagUpdate() override;

  QButtonGroup* UpdateType = nullptr;
  QRadioButton* ModifyRadio = nullptr;
  QRadioButton* DeleteRadio = nullptr;
  QRadioButton* ListRadio = nullptr;
  QLabel* FromLabel = nullptr;
  QLineEdit* TagFrom = nullptr;
  QLabel* ToLabel = nullptr;
  QLineEdit* TagTo = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  TDBGrid* ViewGrid = nullptr;
  TQuery ResultSet;
  TDataSource DSresult;

  int Mode() const;
  void SetMode(int mode);
  void OKBtnClick();
  TTagUpdateResult UpdateTags(int mode);
  void ListTag();
  // The progress window of the running update (nullptr otherwise).
  TfmProgress* Progress() const { return progress_; }

 private:
  void UpdateTypeClick();
  TfmProgress* progress_ = nullptr;
  TCancelFlag cancel_;
};

void ShowTagUpdate(QWidget* owner);
