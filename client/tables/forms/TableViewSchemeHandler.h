#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace cr {

// Serves a table view's folder to its page under a scheme of the client's own
// ("cpview://table/<file>"), so the page never runs as a file: page and never sees the
// disk. Only regular files inside the folder are served: a path with "..", a back
// slash or an empty segment is refused, and a name whose real path (symbolic links
// resolved) leaves the folder is refused. Every HTML document gets the client's content
// policy as its first element, ahead of anything the page says itself, so a page can
// neither drop nor widen it (a later policy only adds restrictions).
class TableViewSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit TableViewSchemeHandler(QObject *parent = nullptr);

    // The folder whose files are served (without the trailing "/" as well).
    void SetFolder(const QString &Folder) { FFolder = Folder; }
    QString Folder() const { return FFolder; }

    void requestStarted(QWebEngineUrlRequestJob *Job) override;

    // Declares the scheme to the browser engine; must run before the application object
    // exists (the engine reads its schemes once). Calling it again does nothing.
    static void RegisterScheme();
    // The page address of a file name of the view folder.
    static QUrl UrlOf(const QString &FileName);
    // Whether Url is an address of this scheme (any file of it).
    static bool IsViewUrl(const QUrl &Url);
    // The real path of the regular file Url names inside Folder; "" when Url is not one.
    static QString ResolveFile(const QString &Folder, const QUrl &Url);
    // The content type a file is served with, from its extension.
    static QByteArray ContentType(const QString &Path);
    // Document with the client's content policy put in front of the page's own markup
    // (after a leading byte-order mark and doctype, so the page keeps its rendering mode).
    static QByteArray WithPolicy(const QByteArray &Document);
    // The content policy: scripts, styles, pictures and fonts from the view's own files
    // only; no connections, frames, workers, plugins, forms or base changes.
    static QByteArray ContentPolicy();

    static constexpr const char *Scheme = "cpview";
    static constexpr const char *Host = "table";
    // Files larger than this are refused (a view's files are a few hundred KB).
    static constexpr qint64 MaxFileSize = 32 * 1024 * 1024;

private:
    QString FFolder;
};

} // namespace cr
