/*
 * Serves the SOAP upload endpoint. The route handler parses the envelope and turns the children of
 * the method element into a map from name to text. It passes that map, with the token header, to
 * Call, which finds the handler and matches the token to a live login. An upload then goes through
 * three calls in order: StartPostFile hands out a random name in FPending, PostFile fills that
 * entry with the decoded bytes once, and EndPostFileArch removes it and either keeps a checked
 * picture in FPictures or stores a log file through FLogs. UpdateAvatarData moves a kept picture
 * into the AvatarQueue. Two timers drop stale entries from both maps and make approved queue
 * entries the players' logos.
 */
#include "web/UploadService.h"

#include "config/ServerConfig.h"
#include "files/FileStore.h"
#include "protocol/ConnectionHub.h"
#include "protocol/RandomTokens.h"
#include "protocol/ServerLog.h"
#include "protocol/ServerServices.h"
#include "protocol/Session.h"
#include "web/JpegProbe.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QRegularExpression>
#include <openssl/crypto.h>
#include <pugixml.hpp>
#include <sstream>

namespace cr {

namespace {
// This cap counts every entry in FPending and is checked in StartPostFile next to the per-player
// limit from the configuration.
constexpr std::size_t MaxPendingUploads = 256; // all players together

bool PlainName(const QString &name)
{
    // A name starts with a letter, digit or underscore, followed by up to 63 of those, dots or
    // hyphens, so it is 1 to 64 characters with no slash; the extra ".." test refuses names like
    // "a..b" that the pattern alone lets through.
    static const QRegularExpression Ok(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,63}$"));
    return Ok.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

// A missing parameter gives a null QString, which fails PlainName, reads as 0 with ok false in
// number conversions, and matches no map key.
QString Param(const std::map<QString, QString> &p, const char *name)
{
    const auto it = p.find(QLatin1String(name));
    return it == p.end() ? QString() : it->second;
}

const QString False = QStringLiteral("false");
const QString True = QStringLiteral("true");
} // namespace

UploadService::UploadService(ServerServices &services)
    : FServices(services), FAvatars(std::make_unique<AvatarQueue>(services.Db)),
      FLogs(services.Config.DataDir, services.Config.LogQuotaBytesPerUser)
{
    // The sweep runs four times per expiry period but at most once a second; e.g. 600 s of expiry
    // gives 150000 ms, while 2 s gives 500 ms, which is raised to 1000.
    ExpiryTimer.setInterval(std::max(1000, services.Config.UploadExpirySeconds * 1000 / 4));
    connect(&ExpiryTimer, &QTimer::timeout, this, &UploadService::ExpiryTimerTimer);
    ExpiryTimer.start();
    // Both timers start in the constructor, so uploads expire and approved pictures are applied
    // with no further call from outside.
    ModerationTimer.setInterval(ModerationIntervalMs);
    connect(&ModerationTimer, &QTimer::timeout, this, &UploadService::ModerationTimerTimer);
    ModerationTimer.start();
}

UploadService::~UploadService() = default;

// Builds the Body as "<method>Response" in the service namespace, holding one "<method>Result"
// text element; e.g. "PostFile" and "true" give <PostFileResponse
// xmlns=...><PostFileResult>true</PostFileResult></PostFileResponse>, written without indentation.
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
    // Base64 makes data 4/3 as large and the envelope adds its own bytes, so the limit is
    // UploadMaxBytes × 4/3 + 4096; e.g. a 30000-byte cap allows a body of up to 44096 bytes, and a
    // larger one gets 413 before any parsing.
    http.route(path, QHttpServerRequest::Method::Post, [this](const QHttpServerRequest &request) {
        // The connection watch already refused longer bodies before they were read.
        if (request.body().size() > qint64(FServices.Config.UploadMaxBytes) * 4 / 3 + 4096)
            return QHttpServerResponse(QHttpServerResponse::StatusCode::PayloadTooLarge);
        pugi::xml_document doc;
        if (!doc.load_buffer(request.body().constData(), static_cast<std::size_t>(request.body().size())))
            return QHttpServerResponse(QHttpServerResponse::StatusCode::BadRequest);
        // Envelope -> Body -> the method element, whatever prefixes the sender chose.
        pugi::xml_node body;
        // The last child whose name ends in "Body" is used; when none matches, body stays an empty
        // node, first_child returns an empty node too, and the check below answers 400.
        for (pugi::xml_node n : doc.document_element().children())
            if (QByteArray(n.name()).endsWith("Body"))
                body = n;
        const pugi::xml_node call = body.first_child();
        if (!call)
            return QHttpServerResponse(QHttpServerResponse::StatusCode::BadRequest);
        // Each child element of the call becomes one parameter; when a name repeats, the last
        // value wins.
        std::map<QString, QString> params;
        for (pugi::xml_node p : call.children())
            params[QString::fromUtf8(p.name())] = QString::fromUtf8(p.text().get());
        // The namespace prefix is cut off, so "tns:PostFile" and "PostFile" reach the same
        // handler.
        const QString method = QString::fromUtf8(call.name()).section(QLatin1Char(':'), -1);
        const QString result = Call(method, params, request.value(TokenHeader));
        // Only an unknown method gets 404; a "false" result is still sent in a normal envelope.
        if (result.isNull())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        return QHttpServerResponse(QByteArrayLiteral("text/xml; charset=utf-8"), Envelope(method, result));
    });
}

// For token "42.xyz" the id is 42; a token with no dot, a leading dot, or an id that is not a
// positive number is refused before any lookup.
std::optional<UploadService::Caller> UploadService::LoggedInCaller(const QByteArray &token) const
{
    // "<user id>.<random>": the id finds the user's live connections, the whole token must
    // match one of their sessions.
    const qsizetype dot = token.indexOf('.');
    bool ok = false;
    const std::int32_t userId = dot > 0 ? token.left(dot).toInt(&ok) : 0;
    if (!ok || userId <= 0)
        return std::nullopt;
    // Only connections of that user are searched, and a session counts only when it is logged in
    // as that same user and its token has exactly the same length.
    for (const std::uint64_t c : FServices.Hub.ConnectionsOfUser(userId)) {
        const Session *s = FServices.Hub.FindSession(c);
        if (!s || !s->LoggedIn() || s->UserId != userId || s->UploadToken.size() != std::size_t(token.size()))
            continue;
        // The length check above keeps both reads in bounds, and CRYPTO_memcmp compares in time
        // that does not depend on where the bytes differ.
        if (CRYPTO_memcmp(s->UploadToken.data(), token.constData(), s->UploadToken.size()) == 0)
            return Caller{userId, s->LoginName};
    }
    return std::nullopt;
}

QString UploadService::Call(const QString &method, const std::map<QString, QString> &params,
                            const QByteArray &token)
{
    using Handler = QString (UploadService::*)(const std::map<QString, QString> &, const Caller &);
    static const std::map<QString, Handler> Methods{
        {QStringLiteral("StartPostFile"), &UploadService::StartPostFile},
        {QStringLiteral("PostFile"), &UploadService::PostFile},
        {QStringLiteral("EndPostFileArch"), &UploadService::EndPostFileArch},
        {QStringLiteral("UpdateAvatarData"), &UploadService::UpdateAvatarData},
    };
    const auto handler = Methods.find(method);
    if (handler == Methods.end())
        return QString(); // unknown method
    // A known method without a live login answers "false" without running its handler, and the log
    // line records user 0.
    const std::optional<Caller> who = LoggedInCaller(token);
    const QString result = who ? (this->*handler->second)(params, *who) : False;
    FServices.Log.Write("upload " + method.toStdString() + " by user " +
                        std::to_string(who ? who->UserId : 0) + (who ? "" : " (no live login)") + ": " +
                        result.left(64).toStdString());
    return result;
}

// The client's fileName only has to be a plain name and is not kept; the caller gets a fresh
// random token with ".part" appended.
QString UploadService::StartPostFile(const std::map<QString, QString> &p, const Caller &who)
{
    if (!PlainName(Param(p, "fileName")))
        return False;
    // Expired uploads are swept first so that they do not count toward the limits below.
    ExpiryTimerTimer();
    std::size_t mine = 0;
    for (const auto &[name, pending] : FPending)
        mine += pending.UserId == who.UserId ? 1 : 0;
    // E.g. with a per-player limit of 2 and two of this player's uploads still open, a third start
    // is refused until one of them finishes or expires.
    if (mine >= std::size_t(FServices.Config.PendingUploadsPerUser) || FPending.size() >= MaxPendingUploads)
        return False;
    const QString name = QString::fromStdString(RandomTokens::Token(24)) + QStringLiteral(".part");
    FPending[name] = Pending{who.UserId, Now(), {}, false};
    return name;
}

QString UploadService::PostFile(const std::map<QString, QString> &p, const Caller &who)
{
    // The name must exist and belong to the caller, fileSize must lie between 1 and
    // UploadMaxBytes, and an upload that was already posted is refused, so the whole file arrives
    // in a single call.
    const auto it = FPending.find(Param(p, "fileName"));
    bool sizeOk = false;
    const qint64 size = Param(p, "fileSize").toLongLong(&sizeOk);
    if (it == FPending.end() || it->second.UserId != who.UserId || !sizeOk || size <= 0 ||
        size > FServices.Config.UploadMaxBytes || it->second.Posted)
        return False;
    // Strict decoding refuses any character outside base64, and the decoded length, fileSize and
    // bufLen must all agree; e.g. fileSize 3000 needs 4000 base64 characters that decode to
    // exactly 3000 bytes, plus bufLen 3000.
    const auto decoded =
        QByteArray::fromBase64Encoding(Param(p, "buf").toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size || Param(p, "bufLen").toLongLong() != size)
        return False;
    // Started is left as it was, so the expiry still counts from StartPostFile.
    it->second.Data = decoded.decoded;
    it->second.Posted = true;
    return True;
}

QString UploadService::EndPostFileArch(const std::map<QString, QString> &p, const Caller &who)
{
    const auto it = FPending.find(Param(p, "fileName"));
    if (it == FPending.end() || it->second.UserId != who.UserId || !it->second.Posted)
        return False;
    // The upload leaves FPending before its destination is checked, so any refusal below discards
    // it and the client must start again.
    Pending upload = std::move(it->second);
    FPending.erase(it);
    const QString folder = Param(p, "subFolder");
    const QString entry = Param(p, "entryName");
    // A picture folder is "Avatars/" followed by 1 to 11 letters, digits, underscores or spaces; a
    // log folder is "DAZLogs", then a slash or backslash, then up to 10 digits.
    static const QRegularExpression Avatar(QStringLiteral("^Avatars/([A-Za-z0-9_ ]{1,11})$"));
    static const QRegularExpression Logs(QStringLiteral("^DAZLogs[\\\\/](\\d{1,10})$"));
    if (const auto m = Avatar.match(folder); m.hasMatch()) {
        // The caller's own folder and entry "<user id>.jpg", and a whole 60 × 60 JPEG.
        if (m.captured(1).compare(QString::fromStdString(who.LoginName), Qt::CaseInsensitive) != 0 ||
            entry != QStringLiteral("%1.jpg").arg(who.UserId) ||
            JpegProbe::DecodedSize(upload.Data) != QSize(PictureSide, PictureSide))
            return False;
        // Resetting Started gives UpdateAvatarData a full expiry period; a second picture from the
        // same player replaces the one kept before it.
        upload.Started = Now();
        FPictures[who.UserId] = std::move(upload);
        return True;
    }
    // The number after the folder name must be the caller's id, and the entry must be a plain name
    // because it becomes part of the stored file name.
    if (const auto m = Logs.match(folder); m.hasMatch() && PlainName(entry)) {
        if (m.captured(1).toLongLong() != who.UserId)
            return False;
        const QString stored = FLogs.Store(who.UserId, entry, upload.Data, Now());
        if (stored.isEmpty())
            return False;
        FServices.Log.Write("log file of user " + std::to_string(who.UserId) + " stored as " +
                            stored.toStdString());
        return True;
    }
    return False;
}

// E.g. user 42 must send UserID 42, file "42.jpg" and the byte count of the kept JPEG; a missing
// size reads as 0 and never matches, because a kept picture is never empty.
QString UploadService::UpdateAvatarData(const std::map<QString, QString> &p, const Caller &who)
{
    bool ok = false;
    const std::int32_t userId = Param(p, "UserID").toInt(&ok);
    const auto it = FPictures.find(who.UserId);
    if (!ok || userId != who.UserId || it == FPictures.end() ||
        Param(p, "file") != QStringLiteral("%1.jpg").arg(userId) ||
        Param(p, "size").toLongLong() != it->second.Data.size())
        return False;
    // After it is queued the picture leaves FPictures, so repeating the call answers "false".
    const std::int64_t id = FAvatars->Submit(userId, who.LoginName, it->second.Data, Now());
    FPictures.erase(it);
    FServices.Log.Write("picture " + std::to_string(id) + " of user " + std::to_string(userId) +
                        " waits for approval");
    return True;
}

// Both maps hold Pending values, so one generic lambda removes every entry whose Started lies
// before now minus the expiry; erase returns the next iterator, which keeps the loop valid while
// entries are removed.
void UploadService::ExpiryTimerTimer()
{
    const QDateTime cutoff = Now().addSecs(-FServices.Config.UploadExpirySeconds);
    const auto expire = [&](auto &map) {
        for (auto it = map.begin(); it != map.end();)
            it = it->second.Started < cutoff ? map.erase(it) : std::next(it);
    };
    expire(FPending);
    expire(FPictures);
}

void UploadService::ModerationTimerTimer()
{
    const QDateTime now = Now();
    // A negative setting turns automatic approval off, 0 approves every pending picture on the
    // next round, and e.g. 3600 approves pictures submitted an hour or more ago.
    const int autoSeconds = FServices.Config.AvatarAutoApproveSeconds;
    if (autoSeconds >= 0)
        FAvatars->ApproveSubmittedBefore(now.addSecs(-autoSeconds), now);
    // Without a file store, approvals still happen but approved entries wait in the queue.
    if (!FServices.Files)
        return;
    // An entry is marked applied only after its logo was saved, so a failed save leaves it
    // approved and it is tried again one moderation interval later.
    for (const AvatarQueue::Entry &e : FAvatars->Approved()) {
        if (!FServices.Files->SavePlayerLogo(e.UserId, e.Jpeg))
            continue; // tried again on the next round
        FAvatars->MarkApplied(e.Id, now);
        FServices.Log.Write("picture " + std::to_string(e.Id) + " is now the logo of user " +
                            std::to_string(e.UserId));
    }
}

} // namespace cr
