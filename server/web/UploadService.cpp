#include "web/UploadService.h"

#include "config/ServerConfig.h"
#include "files/FileStore.h"
#include "protocol/ConnectionHub.h"
#include "protocol/RandomTokens.h"
#include "protocol/ServerLog.h"
#include "protocol/ServerServices.h"
#include "protocol/Session.h"

#include <QDateTime>
#include <QDir>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QRegularExpression>
#include <QSaveFile>
#include <pugixml.hpp>
#include <sstream>

namespace cr {

namespace {
constexpr std::size_t MaxPendingUploads = 64;

bool PlainName(const QString &name)
{
    static const QRegularExpression Ok(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,63}$"));
    return Ok.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

QString Param(const std::map<QString, QString> &p, const char *name)
{
    const auto it = p.find(QLatin1String(name));
    return it == p.end() ? QString() : it->second;
}
} // namespace

UploadService::UploadService(ServerServices &services) : FServices(services) {}

QByteArray UploadService::Envelope(const QString &method, const QString &result)
{
    pugi::xml_document doc;
    pugi::xml_node env = doc.append_child("soap:Envelope");
    env.append_attribute("xmlns:xsi").set_value("http://www.w3.org/2001/XMLSchema-instance");
    env.append_attribute("xmlns:xsd").set_value("http://www.w3.org/2001/XMLSchema");
    env.append_attribute("xmlns:soap").set_value("http://schemas.xmlsoap.org/soap/envelope/");
    pugi::xml_node response =
        env.append_child("soap:Body").append_child((method + "Response").toUtf8().constData());
    response.append_attribute("xmlns").set_value(Namespace);
    response.append_child((method + "Result").toUtf8().constData()).text().set(result.toUtf8().constData());
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

void UploadService::InstallRoutes(QHttpServer &http)
{
    const QString path = QStringLiteral("/%1/PokerService.asmx").arg(FServices.Config.WebService);
    http.route(path, QHttpServerRequest::Method::Post, [this](const QHttpServerRequest &request) {
        if (request.body().size() > MaxUploadBytes * 4 / 3 + 4096)
            return QHttpServerResponse(QHttpServerResponse::StatusCode::PayloadTooLarge);
        pugi::xml_document doc;
        if (!doc.load_buffer(request.body().constData(), static_cast<std::size_t>(request.body().size())))
            return QHttpServerResponse(QHttpServerResponse::StatusCode::BadRequest);
        // Envelope -> Body -> the method element, whatever prefixes the sender chose.
        pugi::xml_node body;
        for (pugi::xml_node n : doc.document_element().children())
            if (QByteArray(n.name()).endsWith("Body"))
                body = n;
        const pugi::xml_node call = body.first_child();
        if (!call)
            return QHttpServerResponse(QHttpServerResponse::StatusCode::BadRequest);
        std::map<QString, QString> params;
        for (pugi::xml_node p : call.children())
            params[QString::fromUtf8(p.name())] = QString::fromUtf8(p.text().get());
        const QString method = QString::fromUtf8(call.name()).section(QLatin1Char(':'), -1);
        const QString result = Call(method, params, request.remoteAddress());
        if (result.isNull())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        return QHttpServerResponse(QByteArrayLiteral("text/xml; charset=utf-8"), Envelope(method, result));
    });
}

QString UploadService::Call(const QString &method, const std::map<QString, QString> &params,
                            const QHostAddress &from)
{
    QString result;
    if (method == QLatin1String("StartPostFile"))
        result = StartPostFile(params);
    else if (method == QLatin1String("PostFile"))
        result = PostFile(params);
    else if (method == QLatin1String("EndPostFileArch"))
        result = EndPostFileArch(params, from);
    else if (method == QLatin1String("UpdateAvatarData"))
        result = UpdateAvatarData(params, from);
    else
        return QString(); // unknown method
    FServices.Log.Write("upload " + method.toStdString() + " from " + from.toString().toStdString() + ": " +
                        result.left(64).toStdString());
    return result;
}

QString UploadService::StartPostFile(const std::map<QString, QString> &p)
{
    if (!PlainName(Param(p, "fileName")))
        return QStringLiteral("false");
    if (FPending.size() >= MaxPendingUploads)
        FPending.erase(FPending.begin()); // abandoned uploads do not pile up
    const QString name = QString::fromStdString(RandomTokens::Token(24)) + QStringLiteral(".part");
    FPending[name] = Pending{};
    return name;
}

QString UploadService::PostFile(const std::map<QString, QString> &p)
{
    const auto it = FPending.find(Param(p, "fileName"));
    bool sizeOk = false;
    const qint64 size = Param(p, "fileSize").toLongLong(&sizeOk);
    if (it == FPending.end() || !sizeOk || size <= 0 || size > MaxUploadBytes || it->second.Posted)
        return QStringLiteral("false");
    const auto decoded =
        QByteArray::fromBase64Encoding(Param(p, "buf").toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size || Param(p, "bufLen").toLongLong() != size)
        return QStringLiteral("false");
    it->second.Data = decoded.decoded;
    it->second.Posted = true;
    return QStringLiteral("true");
}

bool UploadService::LoggedInFrom(std::int32_t userId, const std::string &loginName,
                                 const QHostAddress &from) const
{
    // The upload carries no credential, so it must come from where that player is logged in.
    const auto same = [&](const Session &s) {
        const QString peer = QString::fromStdString(s.PeerAddress).section(QLatin1Char(':'), 0, -2);
        return QHostAddress(peer).isEqual(from, QHostAddress::TolerantConversion);
    };
    for (const std::uint64_t c : FServices.Hub.ConnectionsOfUser(userId)) {
        if (const Session *s = FServices.Hub.FindSession(c))
            if (same(*s) && (loginName.empty() ||
                             QString::fromStdString(s->LoginName)
                                     .compare(QString::fromStdString(loginName), Qt::CaseInsensitive) == 0))
                return true;
    }
    return false;
}

QString UploadService::EndPostFileArch(const std::map<QString, QString> &p, const QHostAddress &from)
{
    const auto it = FPending.find(Param(p, "fileName"));
    if (it == FPending.end() || !it->second.Posted)
        return QStringLiteral("false");
    const QByteArray data = it->second.Data;
    FPending.erase(it);
    const QString folder = Param(p, "subFolder");
    const QString entry = Param(p, "entryName");
    static const QRegularExpression Avatar(QStringLiteral("^Avatars/([A-Za-z0-9_ ]{1,11})$"));
    static const QRegularExpression Logs(QStringLiteral("^DAZLogs[\\\\/](\\d{1,10})$"));
    if (const auto m = Avatar.match(folder); m.hasMatch()) {
        // entryName is "<userid>.jpg"; the picture must be a JPEG of a player logged in from here.
        static const QRegularExpression Jpg(QStringLiteral("^(\\d{1,10})\\.jpg$"));
        const auto e = Jpg.match(entry);
        const std::int32_t userId = e.hasMatch() ? e.captured(1).toInt() : 0;
        if (userId <= 0 || !data.startsWith("\xff\xd8\xff") ||
            !LoggedInFrom(userId, m.captured(1).toStdString(), from))
            return QStringLiteral("false");
        FAvatars[userId] = data;
        return QStringLiteral("true");
    }
    if (const auto m = Logs.match(folder); m.hasMatch() && PlainName(entry)) {
        // Log files are kept for support; user 0 (nobody logged in) is accepted too.
        const QDir dir(
            QDir(FServices.Config.DataDir).filePath(QStringLiteral("uploads/logs/%1").arg(m.captured(1))));
        if (!dir.mkpath(QStringLiteral(".")))
            return QStringLiteral("false");
        QSaveFile out(
            dir.filePath(QStringLiteral("%1-%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(entry)));
        if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
            return QStringLiteral("false");
        return QStringLiteral("true");
    }
    return QStringLiteral("false");
}

QString UploadService::UpdateAvatarData(const std::map<QString, QString> &p, const QHostAddress &from)
{
    bool ok = false;
    const std::int32_t userId = Param(p, "UserID").toInt(&ok);
    const auto it = FAvatars.find(userId);
    if (!ok || it == FAvatars.end() || Param(p, "file") != QStringLiteral("%1.jpg").arg(userId) ||
        Param(p, "size").toLongLong() != it->second.size() || !LoggedInFrom(userId, {}, from) ||
        !FServices.Files)
        return QStringLiteral("false");
    const bool saved = FServices.Files->SavePlayerLogo(userId, it->second);
    FAvatars.erase(it);
    return saved ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace cr
