#pragma once

#include <QString>
#include <QWebEnginePage>

class QWebEngineProfile;

namespace cr {

// The page of one table view. It stays on the view's own files: it navigates only to
// addresses of the view scheme (TableViewSchemeHandler, which serves only the view's
// folder), opens no other windows, refuses every permission the page asks for and logs
// the page's script errors into the table log.
class TableViewPage : public QWebEnginePage {
    Q_OBJECT
public:
    TableViewPage(QWebEngineProfile *Profile, QObject *parent = nullptr);

    // Whether the page may navigate to Url.
    static bool IsViewUrl(const QUrl &Url);

protected:
    bool acceptNavigationRequest(const QUrl &Url, NavigationType Type, bool IsMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel Level, const QString &Message, int Line,
                                  const QString &Source) override;
};

} // namespace cr
