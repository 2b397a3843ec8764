#pragma once

#include <QString>
#include <QWebEnginePage>

class QWebEngineProfile;

namespace cr {

// The page of one table view. It stays on the view's own files: it navigates only to
// local files in the folder of the view it was opened with, opens no other windows and
// logs the page's script errors into the table log.
class TableViewPage : public QWebEnginePage {
    Q_OBJECT
public:
    TableViewPage(QWebEngineProfile *Profile, QObject *parent = nullptr);

    // The folder the page may load files from (with a trailing "/").
    void SetViewFolder(const QString &Folder) { FFolder = Folder; }
    // Whether a page may navigate to Url when its view lives in Folder.
    static bool IsViewUrl(const QUrl &Url, const QString &Folder);

protected:
    bool acceptNavigationRequest(const QUrl &Url, NavigationType Type, bool IsMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel Level, const QString &Message, int Line,
                                  const QString &Source) override;

private:
    QString FFolder;
};

} // namespace cr
