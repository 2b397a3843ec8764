#include "tables/forms/TableViewPage.h"

#include "core/TLogger.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace cr {

TableViewPage::TableViewPage(QWebEngineProfile *Profile, QObject *parent) : QWebEnginePage(Profile, parent) {}

bool TableViewPage::IsViewUrl(const QUrl &Url, const QString &Folder)
{
    if (!Url.isLocalFile() || Folder.isEmpty())
        return false;
    const QString path = QDir::cleanPath(QFileInfo(Url.toLocalFile()).absoluteFilePath());
    const QString folder = QDir::cleanPath(QFileInfo(Folder).absoluteFilePath()) + QLatin1Char('/');
    return path.startsWith(folder);
}

bool TableViewPage::acceptNavigationRequest(const QUrl &Url, NavigationType, bool IsMainFrame)
{
    if (IsViewUrl(Url, FFolder))
        return true;
    Logger.Log(QStringLiteral("TableViewPage: navigation refused (%1%2)")
                   .arg(IsMainFrame ? QString() : QStringLiteral("frame, "), Url.toDisplayString()),
               1, true);
    return false;
}

void TableViewPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel Level, const QString &Message,
                                             int Line, const QString &Source)
{
    if (Level != ErrorMessageLevel)
        return;
    Logger.Log(
        QStringLiteral("TableViewPage: %1 (%2:%3)").arg(Message, QFileInfo(Source).fileName()).arg(Line), 1,
        true);
}

} // namespace cr
