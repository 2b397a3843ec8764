#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebEngineScript>

#include <memory>

class QWebEngineProfile;
class QWebEngineSettings;

namespace cr {

class TableViewRequestFilter;
class TableViewSchemeHandler;

// The confinement of one table view: a private in-memory browser profile whose pages
// see only the view folder's files (through TableViewSchemeHandler, with the client's
// content policy), whose every other request is blocked (TableViewRequestFilter), and
// whose page settings keep local files, remote addresses, plugins, new windows and
// prefetching out of reach, and whose frames have no peer connections. The page talks
// to the client only through its web channel.
class TableViewSandbox : public QObject {
    Q_OBJECT
public:
    explicit TableViewSandbox(QObject *parent = nullptr);
    ~TableViewSandbox() override;

    // The sandbox the tables of one view folder share: created by the first of them, gone
    // with the last (and the browser engine's page processes with it).
    static std::shared_ptr<TableViewSandbox> SharedFor(const QString &Folder);
    // Off: every table gets a sandbox of its own (the benchmark compares both).
    static void SetSharing(bool Shared);

    QWebEngineProfile *Profile() const { return FProfile; }
    TableViewRequestFilter *Filter() const { return FFilter; }
    // Serves Path's folder and gives the address of Path for the page to load.
    QUrl Serve(const QString &Path);
    // Readies the browser engine for table views; must run before the application object
    // exists: declares the view scheme, keeps peer connections off UDP unless proxied
    // (a second line behind the page script below) and lets the table pages share one page
    // process, adding to QTWEBENGINE_CHROMIUM_FLAGS.
    static void PrepareEngine();
    // The settings every table page runs with.
    static void Apply(QWebEngineSettings &Settings);
    // The script the profile runs first in every frame: it takes the peer-connection
    // classes away, which would otherwise reach the network past every check.
    static QWebEngineScript WithoutPeerConnections();

private:
    TableViewSchemeHandler *FHandler = nullptr;
    TableViewRequestFilter *FFilter = nullptr;
    QWebEngineProfile *FProfile = nullptr;
};

} // namespace cr
