// The print queues: "Letter Queue", "Label Queue" and "Envelope Queue".
// Each shows its pending items (or the whole history), changes an item's
// batch date, deletes items and prints singly, by date range or all at once.
// Items are stamped printed only after their output succeeded.
#pragma once

#include <QDate>
#include <QPrinter>
#include <memory>

#include "platform/report/report_system.h"
#include "platform/ui/form.h"

class QCheckBox;
class QPushButton;
class TDBGrid;
class TDataSet;
class TDataSource;
class TIniFile;
class TTable;

// Whether a mouse button is down on a widget.
class TPressWatch : public QObject {
 public:
  explicit TPressWatch(QWidget* target);
  bool down = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
};

class TQueueWindow : public TForm {
  Q_OBJECT
 public:
  ~TQueueWindow() override;

  TIniFile* Ini = nullptr;  // fmMain's user settings file when left unset
  std::unique_ptr<TTable> Queue;
  std::unique_ptr<TTable> DBclient, DBdepend, DBlclient;  // read-only person tables
  TDataSource* DataSource1 = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  QCheckBox* ShowHistory = nullptr;
  QPushButton *EditBtn = nullptr, *DeleteBtn = nullptr, *RangeBtn = nullptr, *AllBtn = nullptr, *CloseBtn = nullptr;
  // The moment stamped into DatePrinted (tests fix it).
  std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

  void ShowHistoryClick();
  void EditBtnClick();
  void DeleteBtnClick();
  void RangeBtnClick();
  void AllBtnClick();
  // The print-all procedure over the items the queue shows (and the range
  // limit); returns the number of items stamped.
  virtual int PrintAll() = 0;
  // Items whose batch date lies in [from, thru] only (nothing when from is
  // after thru); an invalid from removes the limit.
  void SetDateLimit(const QDate& from, const QDate& thru);
  bool IsPending() const;

 protected:
  struct Kind {
    const char* objectName;
    const char* caption;
    const char* table;
    const char* uniqueField;
    const char* nameTitle;
    const char* printedFormat;
    const char* storageSection;
    int helpContext;
    bool documentColumn;
  };
  TQueueWindow(QWidget* owner, const Kind& kind);
  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  void FormClose(TCloseAction& action) override;
  void resizeEvent(QResizeEvent* e) override;
  virtual QList<int> columnPercents() const = 0;
  // The person's display name ("Unknown" when not found).
  virtual QString personName(qint32 clientId, int dependentId);
  // The columns as fractions of the grid's width, on show and on every
  // resize; not once the user sized them in a grid that keeps its layout.
  void sizeColumns();
  bool userSized_ = false;
  bool sizing_ = false;
  void refilter();
  // Stamps the items with these keys in one transaction and writes the
  // table; false (after the engine's message) when nothing was stamped.
  bool stamp(const QList<QVariantList>& keys);
  QVariantList currentKey() const;
  // A print run over the given pending items (pendingItems(), taken before
  // the run: stamping one moves the table, and the pending-only filter would
  // drop it): shows "Printing" with `printingText`, then for each item still
  // pending makes it current and calls printOne, which prints it into the
  // run's one printer job and returns 1 when it went out, 0 to skip it or -1
  // to end the run (after its message). Each printed item is stamped at once,
  // so Cancel ends the run after the item being printed and exactly the
  // items printed stay stamped. Returns the number of items stamped.
  int printPending(const QList<QVariantList>& items, const QString& printingText,
                   const std::function<int()>& printOne);
  // The keys of the pending items within the date limit, in key order.
  QList<QVariantList> pendingItems();
  TIniFile* ini() const;
  QDate rangeFrom_, rangeThru_;
  Kind kind_;
};

class TfmLetterq : public TQueueWindow {
  Q_OBJECT
 public:
  explicit TfmLetterq(QWidget* owner = nullptr);
  ~TfmLetterq() override;
  std::unique_ptr<TTable> DBqwrite;
  QPushButton* SingleBtn = nullptr;
  void SingleBtnClick();
  int PrintAll() override;

 protected:
  void FormCreate() override;
  QList<int> columnPercents() const override { return {12, 8, 25, 30, 21}; }
};

class TfmLabelq : public TQueueWindow {
  Q_OBJECT
 public:
  explicit TfmLabelq(QWidget* owner = nullptr);
  // The label report ("Tarvico Labels"); its setup dialog chooses printer,
  // preview or a PDF file.
  TReportSystem ReportSystem1;
  int PrintAll() override;

 protected:
  QList<int> columnPercents() const override { return {15, 10, 40, 35}; }
  QString personName(qint32 clientId, int dependentId) override;
};

class TfmEnvelopeq : public TQueueWindow {
  Q_OBJECT
 public:
  explicit TfmEnvelopeq(QWidget* owner = nullptr);
  QPrinter Printer1{QPrinter::HighResolution};
  int PrintAll() override;

 protected:
  QList<int> columnPercents() const override { return {13, 12, 40, 31}; }
};

// The member list's "Batch" for labels and envelopes: appends to LABELQ or
// ENVELOPQ, for each person as many times as its count, a pending item dated
// `date`; all rows or none. Returns false (after the engine's message) when
// the rows could not be written.
struct TQueuedPerson {
  qint32 ClientID = 0;
  int DependentID = 0;
  int Count = 1;
};
bool AppendToPrintQueue(const QString& queueTable, const QDate& date, const QList<TQueuedPerson>& people);

extern TfmLetterq* fmLetterq;
extern TfmLabelq* fmLabelq;
extern TfmEnvelopeq* fmEnvelopeq;
