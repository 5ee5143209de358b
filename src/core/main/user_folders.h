// The folders of the user's settings file (section "Directories").
#pragma once

#include <QString>

// The folder the user's settings give for `key` ("Document", "Data",
// "Contact", ...); "" when there is no main window, no settings file or no
// such key.
QString UserDirectory(const QString& key);
