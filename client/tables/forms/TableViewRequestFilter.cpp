#include "tables/forms/TableViewRequestFilter.h"

#include "core/TLogger.h"
#include "tables/forms/TableViewSchemeHandler.h"

#include <QWebEngineUrlRequestInfo>

namespace cr {

namespace {

// A hostile page can ask for many addresses: the table log names the first ones and
// then only counts.
constexpr int LoggedBlocks = 20;

} // namespace

TableViewRequestFilter::TableViewRequestFilter(QObject *parent) : QWebEngineUrlRequestInterceptor(parent) {}

bool TableViewRequestFilter::Allows(const QUrl &Url)
{
    return TableViewSchemeHandler::IsViewUrl(Url);
}

void TableViewRequestFilter::interceptRequest(QWebEngineUrlRequestInfo &Info)
{
    if (Allows(Info.requestUrl()))
        return;
    Info.block(true);
    ++FBlocked;
    if (FBlocked <= LoggedBlocks)
        Logger.Log(
            QStringLiteral("TableViewRequestFilter: blocked %1")
                .arg(Info.requestUrl().toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo).left(200)),
            1, true);
    else if (FBlocked % 1000 == 0)
        Logger.Log(QStringLiteral("TableViewRequestFilter: %1 requests blocked").arg(FBlocked), 1, true);
}

} // namespace cr
