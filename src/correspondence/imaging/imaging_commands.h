// Connects the imaging windows: File > Imaging (the image browser) and the
// image editor that the container pages of the record windows open.
#pragma once

class TfmMain;
class TTable;
class QWidget;
struct TImageEditRequest;

void RegisterImagingCommands(TfmMain& main);

// Opens the image editor modally on the container row `cimage` stands on
// (the calling contract of every opener).
void ShowImageEdit(QWidget* owner, TTable& cimage, const TImageEditRequest& request);
