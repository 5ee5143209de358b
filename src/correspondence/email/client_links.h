// The client window's outward links: web maps and the reverse telephone
// directory in the browser, the desktop's mail program, the built-in mail
// with saving of the sent mail as notes, the notes' "Send Note As E-Mail",
// the LaserApp export, and the client import, import utility and export;
// the dependent editor's dial and mail. WireClientOutwardLinks registers them as client window commands.
#pragma once

#include <QString>

class TfmClient;
class TfmDependEdit;
class QWidget;

// Web endpoints (the hosts are ours to choose).
inline constexpr const char* kMapPage = "https://maps.tarvico.com/pub/agent.dll";
inline constexpr const char* kDirectoryPage = "https://directory.tarvico.com/qry/wp_rl";

struct TMapAddress {
  QString Street, City, State, Zip;
};
// The map page for one address, or a route between two (values encoded).
QString MapUrl(const TMapAddress& first, const TMapAddress* second = nullptr);
// The reverse directory page of a stored number "999-999-9999"; empty when
// the number is empty.
QString ReverseLookupUrl(const QString& number);

// The commands (by the names of the client window's handlers).
void AreaMapClick(TfmClient& w);
void RouteMapClick(TfmClient& w);
void ReverseLookupClick(TfmClient& w);
void UseDefaultMailClick(TfmClient& w);
void SendMailClick(TfmClient& w);
// The dependent editor's "&Dial" (the dependent's preferred phone, when it
// has one) and "E-&Mail" (the built-in mail to the dependent).
void DependentDialClick(TfmDependEdit& e);
void DependentMailClick(TfmDependEdit& e);
void ExportToLaserAppClick(TfmClient& w);
void ImportUtilityClick(TfmClient& w);
void ImportClick(TfmClient& w);
void ExportClick(TfmClient& w);

// The image editor's Send: the compose window addressed to the container's
// owner with the container file attached (the editor removes the file).
void MailImageContainer(QWidget* owner, const QString& toAddress, const QString& attachment);

// Registers the commands above (the dependent editor's too), the notes'
// send hook and the image editor's Send.
void WireClientOutwardLinks();
