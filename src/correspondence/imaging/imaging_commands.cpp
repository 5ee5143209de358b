#include "correspondence/imaging/imaging_commands.h"

#include <QLabel>

#include "clients/images/image_container_tab.h"
#include "core/main/main_window.h"
#include "correspondence/imaging/image_edit.h"
#include "platform/db/table.h"
#include "platform/ui/busy_cursor.h"

void ShowImageEdit(QWidget* owner, TTable& cimage, const TImageEditRequest& request) {
  (void)owner;  // owned by the application, as the editor always is
  TfmImageEdit* f = nullptr;
  {
    TBusyCursor busy;
    f = CreateForm<TfmImageEdit>(nullptr);
    fmImageEdit = f;
    f->DScimage.setDataSet(&cimage);
    f->ClientID = request.ClientID;
    f->DependentID = qint16(request.DependentID);
    f->SequenceNo = qint16(request.SequenceNo);
    f->FileType = qint16(request.FileType);
    f->ImageType = qint16(request.ImageType);
    f->ImageDescriptionLabel->setText(request.Caption);
  }
  f->ShowModal();
  f->DScimage.setDataSet(nullptr);
  f->Free();
}

void RegisterImagingCommands(TfmMain& main) {
  (void)main;
  SetImageEditOpener(ShowImageEdit);
}
