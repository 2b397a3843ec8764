#pragma once

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

namespace cr {

// Stands between a table view's page and every request it makes: only addresses of the
// view's own scheme pass (see TableViewSchemeHandler); remote addresses, file: and
// data: addresses and anything else are blocked and logged in the table log. It holds
// even for a page whose content policy has been worked around.
class TableViewRequestFilter : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit TableViewRequestFilter(QObject *parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo &Info) override;

    // Whether a request for Url may go ahead.
    static bool Allows(const QUrl &Url);
    // How many requests were blocked so far.
    int BlockedCount() const { return FBlocked; }

private:
    int FBlocked = 0;
};

} // namespace cr
