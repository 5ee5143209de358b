#include "correspondence/imaging/imaging_commands.h"

#include <QLabel>

#include "clients/images/image_container_tab.h"
#include "core/main/main_window.h"
#include "correspondence/imaging/image_edit.h"
#include "correspondence/imaging/image_view_window.h"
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
  // The container pages of the record windows open the image editor.
  SetImageEditOpener(ShowImageEdit);
  // File > Imaging and its tool button: the image browser, owned by the
  // application.
  main.RegisterChildWindow<TfmImageView>(QStringLiteral("Imaging1"), fmImageView,
                                         [] { return CreateForm<TfmImageView>(nullptr); });
}
