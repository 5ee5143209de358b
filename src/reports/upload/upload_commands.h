// Registers Utilities > Zip Compress Database To Tarvico FTP.
#pragma once

class TfmMain;

void RegisterUploadCommands(TfmMain& main);
