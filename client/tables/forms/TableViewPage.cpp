/*
 * Confines one table page. Navigation goes ahead only for addresses of the view scheme, every
 * feature permission request is refused as it arrives, and only script errors are written to the
 * table log.
 */
#include "tables/forms/TableViewPage.h"

#include "core/TLogger.h"
#include "tables/forms/TableViewSchemeHandler.h"

#include <QFileInfo>
#include <QUrl>

namespace cr {

TableViewPage::TableViewPage(QWebEngineProfile *Profile, QObject *parent) : QWebEnginePage(Profile, parent)
{
    // Each request is answered with a denial as soon as it is signalled, so no prompt is shown.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &Origin, Feature Wanted) {
                setFeaturePermission(Origin, Wanted, PermissionDeniedByUser);
            });
}

bool TableViewPage::IsViewUrl(const QUrl &Url)
{
    return TableViewSchemeHandler::IsViewUrl(Url);
}

bool TableViewPage::acceptNavigationRequest(const QUrl &Url, NavigationType, bool IsMainFrame)
{
    // Main frames and subframes face the same test; a refused subframe is logged with "frame, " in
    // front of the address.
    if (IsViewUrl(Url))
        return true;
    Logger.Log(QStringLiteral("TableViewPage: navigation refused (%1%2)")
                   .arg(IsMainFrame ? QString() : QStringLiteral("frame, "), Url.toDisplayString()),
               1, true);
    return false;
}

void TableViewPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel Level, const QString &Message,
                                             int Line, const QString &Source)
{
    // Warnings and informational messages are dropped.
    if (Level != ErrorMessageLevel)
        return;
    // Only the file name of the script's source is logged, not its full address.
    Logger.Log(
        QStringLiteral("TableViewPage: %1 (%2:%3)").arg(Message, QFileInfo(Source).fileName()).arg(Line), 1,
        true);
}

} // namespace cr
