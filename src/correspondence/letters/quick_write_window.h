// "Quick Write": a library letter merged with a client and chosen dependents,
// previewed, printed in copies or queued; with its small dialogs "Print
// Status", "Batch Letters" and "Select Document".
#pragma once

#include <QDate>
#include <memory>

#include "platform/richtext/rich_document.h"
#include "platform/ui/form.h"

class QCheckBox;
class TDateBox;
class QLabel;
class QListWidget;
class QPushButton;
class TRichEditPanel;
class TDataSet;
class TTable;

// "Print Status": polled by the merge print loop.
class TfmMergePrintStatus : public TForm {
  Q_OBJECT
 public:
  explicit TfmMergePrintStatus(QWidget* owner = nullptr);
  QLabel* PageNoLabel = nullptr;
  QLabel* ClientNameLabel = nullptr;
  QLabel* ErrorLabel = nullptr;
  QPushButton* CancelBtn = nullptr;
  bool Cancelled = false;
};

// "Batch Letters": the batch date of queued items.
class TfmBatchDate : public TForm {
  Q_OBJECT
 public:
  explicit TfmBatchDate(QWidget* owner = nullptr);
  QLabel* ClientName = nullptr;
  QLabel* DocumentName = nullptr;
  QLabel* DocumentNameCaption = nullptr;
  TDateBox* DateEdit1 = nullptr;  // "Batch &Date"; OK takes only a date
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
};

// One person of the member list.
struct TQWMember {
  qint32 ClientID = 0;
  int DependentID = 0;
  QString Name;
};

class TfmQuickWrite : public TForm {
  Q_OBJECT
 public:
  // client: the client window's CLIENT table standing on the client (primary
  // index); depend: its DEPEND table. Both stay the caller's.
  TfmQuickWrite(QWidget* owner, TTable& client, TTable& depend);
  ~TfmQuickWrite() override;

  std::unique_ptr<TTable> DBqwrite;
  std::unique_ptr<TTable> DBletterq;
  QListWidget* MemberList = nullptr;
  QListWidget* DocumentList = nullptr;
  TRichEditPanel* wpDisplay = nullptr;
  QPushButton *PrintBtn = nullptr, *BatchBtn = nullptr, *PreviewBtn = nullptr, *DocumentsBtn = nullptr,
              *HelpBtn = nullptr, *CloseBtn = nullptr, *ZoomOutBtn = nullptr, *ZoomInBtn = nullptr;
  bool MergedView = false;

  const TQWMember* MemberAt(int row) const;
  void LoadDocumentLibrary(const QString& preferred = QString());
  void MemberListClick();
  void DocumentListClick();
  void PreviewBtnClick();
  void PrintBtnClick();
  void BatchBtnClick();
  void DocumentsBtnClick();
  // The merged view's text (for tests and screen readers).
  QString DisplayText() const;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  void fillMembers();
  void showDocument();
  QList<int> selectedRows() const;
  TTable& client_;
  TTable& depend_;
  TDataSet* mergeRow_ = nullptr;
  std::vector<TQWMember> members_;
};

// The client window's Quick Write command: remembers the client table's row
// and index, switches it to the primary index, shows Quick Write modally and
// restores both afterwards.
void RunQuickWrite(QWidget* owner, TTable& client, TTable& depend);

// "Select Document": hands one library document back in WPStore1, with
// AutoMerge telling the caller to merge the new note at once.
class TfmQWSelect : public TForm {
  Q_OBJECT
 public:
  explicit TfmQWSelect(QWidget* owner = nullptr);
  ~TfmQWSelect() override;
  std::unique_ptr<TTable> DBqwrite;
  QListWidget* DocumentList = nullptr;
  TRichEditPanel* wpPreview = nullptr;
  QCheckBox* AutoMerge = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  RichDocument WPStore1;
  void DocumentListClick();
  void OKBtnClick();

 protected:
  void FormCreate() override;
  void FormShow() override;
};
