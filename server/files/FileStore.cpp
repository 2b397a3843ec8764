/*
 * Finds the folders of table views and system files and registers each file found, together with
 * player logos and an optional signed client update; it then serves them over HTTP at
 * /files/<area>/<name>. Register hashes a file with SHA-256 and records it in the stored_files
 * table under its area and name. It raises the version when the hash changes and puts the result
 * into the in-memory FFiles map. Scan rebuilds that map from scratch, so lookups, SystemFiles,
 * PlayerLogo and the route see only files registered since the last Scan or logo save. URLs are
 * built from FBaseUrl plus the area and name.
 */
#include "files/FileStore.h"

#include "config/ServerConfig.h"
#include "files/UpdateSigner.h"
#include "protocol/ServerLog.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QSaveFile>

namespace cr {

namespace {
const QString SystemArea = QStringLiteral("system");
const QString LogoArea = QStringLiteral("logos");
const QString UpdateArea = QStringLiteral("update");
const QString UpdateName = QStringLiteral("CorvalenPoker_Update.exe");

int FileTypeId(const QString &ext)
{
    // Suffixes are matched lowercased; any suffix not listed gets 6.
    static const std::map<QString, int> Ids = {
        {QStringLiteral("html"), 1}, {QStringLiteral("js"), 2},  {QStringLiteral("mjs"), 2},
        {QStringLiteral("css"), 3},  {QStringLiteral("svg"), 4}, {QStringLiteral("png"), 4},
        {QStringLiteral("jpg"), 4},  {QStringLiteral("gif"), 4}, {QStringLiteral("wav"), 5},
        {QStringLiteral("mp3"), 5},  {QStringLiteral("exe"), 7}};
    const auto it = Ids.find(ext.toLower());
    return it == Ids.end() ? 6 : it->second;
}

// The first folder among the installed share folder beside the binary, the source tree
// the binary was built from, and the folders above the program's and the working folder
// that holds `relative`.
QString FindFolder(const QString &installed, const QString &relative)
{
    QStringList candidates;
    // applicationDirPath needs a QCoreApplication instance, so without one only the source tree
    // and the working folder are searched.
    if (QCoreApplication::instance())
        candidates << QDir(QCoreApplication::applicationDirPath())
                          .filePath(QStringLiteral("../share/cardroomd/") + installed);
#ifdef CR_SERVER_SOURCE_TREE
    candidates << QDir(QStringLiteral(CR_SERVER_SOURCE_TREE)).filePath(relative);
#endif
    QStringList starts = {QDir::currentPath()};
    if (QCoreApplication::instance())
        starts.prepend(QCoreApplication::applicationDirPath());
    for (const QString &start : starts) {
        QDir dir(start);
        // Tries the start folder and up to four folders above it, stopping early at the root.
        for (int i = 0; i < 5; ++i) {
            candidates << dir.filePath(relative);
            if (!dir.cdUp())
                break;
        }
    }
    for (const QString &candidate : candidates)
        if (QFileInfo(candidate).isDir())
            return QDir(candidate).absolutePath();
    return {};
}
// A folder the file store must serve: not found, or named but missing, stops the start.
void RequireFolder(const QString &dir, const std::string &what, const std::string &option)
{
    // Empty means neither the option nor the search gave a folder. A folder named by the option
    // that is absent fails the second check.
    if (dir.isEmpty())
        throw std::runtime_error("no " + what + " folder found (give " + option + " DIR)");
    if (!QFileInfo(dir).isDir())
        throw std::runtime_error(what + " folder " + dir.toStdString() + " does not exist");
}
} // namespace

FileStore::FileStore(Database &db, ServerLog &log, const ServerConfig &config)
    : FDb(db), FLog(log), FConfig(config)
{
}

std::vector<Migration> FileStore::Migrations()
{
    // The UNIQUE(area, name) pair is the same key that Register looks up and that FFiles uses.
    return {Migration{"files", 1, [](Database &db) {
                          db.Exec(QStringLiteral("CREATE TABLE stored_files ("
                                                 " file_id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                                 " area TEXT NOT NULL, name TEXT NOT NULL,"
                                                 " sha256 TEXT NOT NULL, version INTEGER NOT NULL,"
                                                 " UNIQUE(area, name))"));
                      }}};
}

QString FileStore::FindTableViewDir()
{
    return FindFolder(QStringLiteral("tableviews/holdem"), QStringLiteral("tableviews/holdem"));
}

QString FileStore::FindBuiltInSystemDir()
{
    return FindFolder(QStringLiteral("system"), QStringLiteral("server/data/system"));
}

StoredFile FileStore::Register(const QString &area, const QString &path, const QString &name, int contentType)
{
    QFile in(path);
    // Throws std::runtime_error when the file cannot be opened. The hash and the size come from
    // the same bytes read here.
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    const QByteArray bytes = in.readAll();
    const QString sha =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    QSqlQuery q = FDb.Exec(
        QStringLiteral("SELECT file_id, sha256, version FROM stored_files WHERE area = ? AND name = ?"),
        {area, name});
    StoredFile f;
    if (q.next()) {
        f.FileId = q.value(0).toInt();
        f.Version = q.value(2).toInt();
        // The same content keeps the stored version; changed content raises it by one, so version
        // 3 becomes 4.
        if (q.value(1).toString() != sha) {
            ++f.Version;
            FDb.Exec(QStringLiteral("UPDATE stored_files SET sha256 = ?, version = ? WHERE file_id = ?"),
                     {sha, f.Version, f.FileId});
        }
    } else {
        f.Version = 1;
        FDb.Exec(QStringLiteral("INSERT INTO stored_files (area, name, sha256, version) VALUES (?, ?, ?, 1)"),
                 {area, name, sha});
        f.FileId = static_cast<std::int32_t>(FDb.LastInsertId());
    }
    f.Name = name.toStdString();
    f.Size = bytes.size();
    f.FileType = QFileInfo(name).suffix().toLower().toStdString();
    f.FileTypeId = FileTypeId(QFileInfo(name).suffix());
    f.ContentTypeId = contentType;
    f.Sha256 = sha.toStdString();
    f.Area = area;
    f.Path = QFileInfo(path).absoluteFilePath();
    // Replaces any earlier entry with the same area and name.
    FFiles[{area, name}] = f;
    return f;
}

void FileStore::Scan()
{
    // Clearing first drops files that were removed from disk since the last Scan from the map,
    // though their rows stay in stored_files.
    FFiles.clear();
    FUpdate.reset();
    const auto scanDir = [&](const QString &dir, const std::function<int(const QString &)> &contentOf) {
        if (dir.isEmpty())
            return;
        // Takes only readable regular files directly in the folder, in name order; subfolders are
        // not walked.
        const QFileInfoList entries =
            QDir(dir).entryInfoList(QDir::Files | QDir::Readable | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &fi : entries)
            FDb.Transaction([&] {
                Register(SystemArea, fi.absoluteFilePath(), fi.fileName(), contentOf(fi.fileName()));
            });
    };
    const QString views = FConfig.TableViewsDir.isEmpty() ? FindTableViewDir() : FConfig.TableViewsDir;
    RequireFolder(views, "table view", "--table-views");
    FLog.Write("file store: table views from " + views.toStdString());
    // Table views and system files both go into the system area, and only the content type tells
    // them apart; index.html is the table view itself.
    scanDir(views, [](const QString &name) {
        return name == QLatin1String("index.html") ? content::TableView : content::TableViewPart;
    });
    const QString system = FConfig.SystemFilesDir.isEmpty() ? FindBuiltInSystemDir() : FConfig.SystemFilesDir;
    RequireFolder(system, "system files", "--system-files");
    scanDir(system, [](const QString &name) {
        // Names starting with "logo" in any case become logos, and all others become skin
        // pictures.
        return name.startsWith(QLatin1String("logo"), Qt::CaseInsensitive) ? content::Logo
                                                                           : content::SkinPicture;
    });
    // Player logos come from the logos folder under the file store folder; a missing folder yields
    // no entries.
    const QDir logos(QDir(FConfig.FileStoreDir()).filePath(LogoArea));
    for (const QFileInfo &fi : logos.entryInfoList(QDir::Files | QDir::Readable, QDir::Name))
        FDb.Transaction(
            [&] { Register(LogoArea, fi.absoluteFilePath(), fi.fileName(), content::PlayerLogo); });
    if (!FConfig.UpdateFile.isEmpty()) {
        QString error;
        QFile in(FConfig.UpdateFile);
        if (!in.open(QIODevice::ReadOnly)) {
            FLog.Write("client update not offered: cannot read " + FConfig.UpdateFile.toStdString());
        } else if (const auto sig = UpdateSigner::Sign(FConfig.UpdateSigningKeyFile, in.readAll(), &error);
                   !sig) {
            FLog.Write("client update not offered: " + error.toStdString());
        } else {
            const StoredFile f = FDb.Transaction(
                [&] { return Register(UpdateArea, FConfig.UpdateFile, UpdateName, content::ClientUpdate); });
            // The offer carries the URL, size and hash from Register, with the signature over the
            // bytes read above.
            FUpdate = UpdateOffer{Url(f), f.Size, f.Sha256, sig->toStdString()};
        }
    }
    FLog.Write("file store: " + std::to_string(FFiles.size()) + " files");
}

std::string FileStore::Url(const StoredFile &f) const
{
    return FBaseUrl + "/files/" + f.Area.toStdString() + "/" + f.Name;
}

std::vector<StoredFile> FileStore::SystemFiles() const
{
    std::vector<StoredFile> out;
    for (const auto &[key, f] : FFiles)
        if (f.Area == SystemArea) {
            out.push_back(f);
            // Location is filled only here and in PlayerLogo; Register does not set it on FFiles
            // entries.
            out.back().Location = Url(f);
        }
    return out;
}

std::optional<StoredFile> FileStore::PlayerLogo(std::int32_t userId) const
{
    // Uses the same name pattern that SavePlayerLogo writes, so a saved logo is found by user id.
    auto f = Lookup(LogoArea, QStringLiteral("playerlogo%1.jpg").arg(userId));
    if (f)
        f->Location = Url(*f);
    return f;
}

bool FileStore::SavePlayerLogo(std::int32_t userId, const QByteArray &jpeg)
{
    const QDir dir(QDir(FConfig.FileStoreDir()).filePath(LogoArea));
    // mkpath creates the logos folder and its parents when missing; on failure it returns false
    // with nothing written.
    if (!dir.mkpath(QStringLiteral(".")))
        return false;
    const QString name = QStringLiteral("playerlogo%1.jpg").arg(userId);
    QSaveFile out(dir.filePath(name));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier logo in place.
    if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size() || !out.commit())
        return false;
    // Registering updates FFiles at once, with a new version when the picture changed, so the logo
    // is served without another Scan.
    FDb.Transaction([&] { Register(LogoArea, dir.filePath(name), name, content::PlayerLogo); });
    return true;
}

std::optional<StoredFile> FileStore::Lookup(const QString &area, const QString &name) const
{
    const auto it = FFiles.find({area, name});
    if (it == FFiles.end())
        return std::nullopt;
    return it->second;
}

void FileStore::InstallRoutes(QHttpServer &http)
{
    http.route(QStringLiteral("/files/<arg>/<arg>"), [this](const QString &area, const QString &name) {
        const auto f = Lookup(area, name);
        // Only names registered in FFiles are served; anything else gets 404.
        if (!f)
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        // The file is read from disk at request time, using the absolute path Register recorded.
        return QHttpServerResponse::fromFile(f->Path);
    });
}

} // namespace cr
