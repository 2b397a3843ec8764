#pragma once
#include "files/StoredFile.h"
#include "store/Migration.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <vector>

class QHttpServer;

namespace cr {

class Database;
class ServerLog;
struct ServerConfig;

// The files the server hands out over HTTP under /files/<area>/<name>: the system files
// (table view, logos, skin pictures), player logos and the client update. Each file has a
// stable id and a version kept in the database that grows when its content changes, and
// its SHA-256. Only names in the catalog are ever served, so a request cannot reach
// anything else on disk.
class FileStore {
public:
    struct UpdateOffer {
        std::string Url;
        std::int64_t Size = 0;
        std::string Sha256;
        std::string Signature; // Base64 Ed25519
    };

    FileStore(Database &db, ServerLog &log, const ServerConfig &config);

    static std::vector<Migration> Migrations();
    // Where the table view and the built-in system files are found when the config names none.
    static QString FindTableViewDir();
    static QString FindBuiltInSystemDir();

    void SetBaseUrl(const std::string &base) { FBaseUrl = base; }
    // Reads the folders, hashes the files and updates ids and versions.
    void Scan();
    std::vector<StoredFile> SystemFiles() const;
    std::optional<StoredFile> PlayerLogo(std::int32_t userId) const;
    // Stores a player's logo (JPEG bytes) as a new version.
    bool SavePlayerLogo(std::int32_t userId, const QByteArray &jpeg);
    const std::optional<UpdateOffer> &ClientUpdate() const { return FUpdate; }
    // The file behind /files/<area>/<name>, if the catalog has it.
    std::optional<StoredFile> Lookup(const QString &area, const QString &name) const;
    void InstallRoutes(QHttpServer &http);

private:
    StoredFile Register(const QString &area, const QString &path, const QString &name, int contentType);
    std::string Url(const StoredFile &f) const;

    Database &FDb;
    ServerLog &FLog;
    const ServerConfig &FConfig;
    std::string FBaseUrl;
    std::map<std::pair<QString, QString>, StoredFile> FFiles; // by (area, name)
    std::optional<UpdateOffer> FUpdate;
};

} // namespace cr
