#pragma once
#include "web/AvatarQueue.h"
#include "web/UploadedLogs.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QHttpServer;

namespace cr {

struct ServerServices;

// The upload web service the client posts player pictures and packed log files to:
// SOAP 1.1 calls StartPostFile, PostFile, EndPostFileArch and UpdateAvatarData at
// "/<webservice>/PokerService.asmx". Every call carries the upload token the server handed
// the player's login (header "X-Upload-Token"); an upload belongs to that login from its
// first call, and a call without a live login stores nothing. Names are plain names, sizes
// are capped, unfinished uploads expire. Pictures must be 60 × 60 JPEGs and wait for an
// operator's approval (AvatarQueue); logs are kept per player and day under a quota.
class UploadService : public QObject {
public:
    static constexpr const char *Namespace = "http://corvalenpoker/webservice/";
    static constexpr const char *TokenHeader = "X-Upload-Token";
    static constexpr int PictureSide = 60;
    static constexpr int ModerationIntervalMs = 1000;

    explicit UploadService(ServerServices &services);
    ~UploadService() override;
    void InstallRoutes(QHttpServer &http);

    // One SOAP call: the method's parameters in, the result text out ("true", "false", a name);
    // null for an unknown method.
    QString Call(const QString &method, const std::map<QString, QString> &params, const QByteArray &token);
    // The response envelope carrying a result.
    static QByteArray Envelope(const QString &method, const QString &result);

    // Drops unfinished uploads older than the expiry; named timer handler.
    void ExpiryTimerTimer();
    // Approves old pending pictures when automatic approval is on, and makes approved
    // pictures the players' logos; named timer handler.
    void ModerationTimerTimer();

    AvatarQueue &Avatars() { return *FAvatars; }
    UploadedLogs &Logs() { return FLogs; }
    std::size_t PendingUploads() const { return FPending.size(); }
    // The clock (tests move it).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTimeUtc(); };

private:
    struct Caller {
        std::int32_t UserId = 0;
        std::string LoginName;
    };
    struct Pending {
        std::int32_t UserId = 0;
        QDateTime Started;
        QByteArray Data;
        bool Posted = false;
    };
    std::optional<Caller> LoggedInCaller(const QByteArray &token) const;
    QString StartPostFile(const std::map<QString, QString> &p, const Caller &who);
    QString PostFile(const std::map<QString, QString> &p, const Caller &who);
    QString EndPostFileArch(const std::map<QString, QString> &p, const Caller &who);
    QString UpdateAvatarData(const std::map<QString, QString> &p, const Caller &who);

    ServerServices &FServices;
    std::map<QString, Pending> FPending;       // by the name StartPostFile handed out
    std::map<std::int32_t, Pending> FPictures; // finished pictures waiting for UpdateAvatarData
    std::unique_ptr<AvatarQueue> FAvatars;
    UploadedLogs FLogs;
    QTimer ExpiryTimer;
    QTimer ModerationTimer;
};

} // namespace cr
