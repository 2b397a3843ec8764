#pragma once
#include <QString>
#include <functional>

class QHttpServer;

namespace cr {

// The web pages the client opens: the welcome page, the help pages, the network status page
// and the web cashier page. Plain HTML; anything taken from the request is HTML-escaped.
class WebPages {
public:
    struct Status {
        int Connections = 0;
        int LoggedIn = 0;
        qint64 UptimeSeconds = 0;
    };
    using StatusFn = std::function<Status()>;

    static void InstallRoutes(QHttpServer &http, StatusFn status);
    // Wraps a body in the site's page frame; title is escaped.
    static QString Page(const QString &title, const QString &bodyHtml);
    static QString WebCashierPage(const QString &officeName, const QString &userName);
    static QString NetworkStatusPage(const Status &status);
};

} // namespace cr
