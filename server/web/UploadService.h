#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>

class QHttpServer;

namespace cr {

struct ServerServices;

// The upload web service the client posts player pictures and packed log files to:
// SOAP 1.1 calls StartPostFile, PostFile, EndPostFileArch and UpdateAvatarData at
// "/<webservice>/PokerService.asmx". Uploads are accepted only for a player who is logged in
// from the same address the upload comes from, names are plain names, and sizes are capped.
class UploadService {
public:
    static constexpr const char *Namespace = "http://corvalenpoker/webservice/";
    static constexpr qint64 MaxUploadBytes = 8 << 20;

    explicit UploadService(ServerServices &services);
    void InstallRoutes(QHttpServer &http);

    // One SOAP call: the method's parameters in, the result text out ("true", "false", a name).
    QString Call(const QString &method, const std::map<QString, QString> &params, const QHostAddress &from);
    // The response envelope carrying a result.
    static QByteArray Envelope(const QString &method, const QString &result);

private:
    struct Pending {
        QByteArray Data;
        bool Posted = false;
    };
    QString StartPostFile(const std::map<QString, QString> &p);
    QString PostFile(const std::map<QString, QString> &p);
    QString EndPostFileArch(const std::map<QString, QString> &p, const QHostAddress &from);
    QString UpdateAvatarData(const std::map<QString, QString> &p, const QHostAddress &from);
    // The user logged in from that address under that id (or login name), if any.
    bool LoggedInFrom(std::int32_t userId, const std::string &loginName, const QHostAddress &from) const;

    ServerServices &FServices;
    std::map<QString, Pending> FPending;         // by the name StartPostFile handed out
    std::map<std::int32_t, QByteArray> FAvatars; // finished avatar uploads waiting for UpdateAvatarData
};

} // namespace cr
