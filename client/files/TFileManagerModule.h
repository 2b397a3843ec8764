#pragma once

#include "files/TDownloadSession.h"
#include "files/THTTPGetFileThread.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;

// The file manager: keeps the cache of the files the server distributes (system files, the
// files of each table, player logos) in "<data dir>/Files/", with its catalogs "filelist.xml"
// (files by file identifier) and "logolist.xml" (player logos by user identifier, kept apart
// because the two identifier spaces overlap), and brings them up to date on request. A caller asks for a set
// of files; the manager asks the server for the list, downloads what is missing or outdated one file at a
// time through the download worker, checks each file's SHA-256, moves it into the cache and reports the job's
// progress to the caller's hook.
class TFileManagerModule : public QObject {
    Q_OBJECT
public:
    // The three list requests. The session protocol sets them to the parser module's Send_
    // operations and routes the "filemanager" replies here; unset, nothing is requested.
    struct Requests {
        std::function<bool()> GetSystemFiles;
        std::function<bool(int)> GetProcessFiles;
        std::function<bool(int)> GetPlayerLogo;
    };
    using ReportHook = std::function<void(TDownloadSession &)>;

    // AppPath is the program's data folder (default: the --data-dir folder); the cache
    // folders are created when missing and the catalog is loaded and checked.
    explicit TFileManagerModule(const QString &AppPath = QString(), QObject *parent = nullptr);
    ~TFileManagerModule() override;

    void SetRequests(Requests Senders) { FRequests = std::move(Senders); }
    // The network manager the download workers use (default: the application's shared one).
    void SetNetwork(QNetworkAccessManager *Network) { FNetwork = Network; }

    // Each returns the job identifier, or -1 when the request could not be sent.
    int RequestSystemFiles(ReportHook Hook, QObject *Owner);
    int RequestProcessFiles(int ProcessID, ReportHook Hook, QObject *Owner);
    // -1 at once, without a request, when the cached logo's version is at least Version.
    int RequestPlayerLogo(int UserID, int Version, ReportHook Hook, QObject *Owner);
    // The cached logo of that player ("" when none is cached).
    QString PlayerLogoPath(int UserID) const;

    // Appends one <logo filename="..."/> child to Node per system logo name.
    void AddLogoNames(pugi::xml_node Node) const;
    const QStringList &LogoNames() const { return FLogoNames; }

    // The routed handler for the "filemanager" object.
    void RunCommand(const pugi::xml_node &Node);

    const QString &CacheFolder() const { return FCacheFolder; }
    const QString &DownloadFolder() const { return FDownloadFolder; }
    QString CatalogFileName() const { return FCacheFolder + QStringLiteral("filelist.xml"); }
    QString LogoCatalogFileName() const { return FCacheFolder + QStringLiteral("logolist.xml"); }
    const TDataList &Catalog() const { return *FCatalog; }
    const TDataList &LogoCatalog() const { return *FLogoCatalog; }
    // The job with that identifier, or nullptr once it has finished.
    const TDownloadSession *FindJob(int JobID) const;
    int JobCount() const { return int(FJobs.size()); }

    static constexpr const char *kLogName = "FileManagerModule";

private:
    using CommandHandler = void (TFileManagerModule::*)(const pugi::xml_node &);

    void LoadCatalog();
    void LoadCatalog(TDataList &Catalog, const QString &FileName);
    void MoveLogoEntries();
    TDataList &CatalogOf(const TDownloadSession &Job) const;
    TDownloadSession *CreateJob(TJobKind Kind, int ItemID, ReportHook Hook, QObject *Owner,
                                bool PlayerLogo = false);
    int SendJobRequest(TDownloadSession *Job, bool Sent, bool ReportNow);
    TDownloadSession *JobByID(int JobID) const;
    std::vector<int> RequestedJobs(TJobKind Kind, int ItemID, bool PlayerLogo = false) const;

    void OnProcessFiles(const pugi::xml_node &Node);
    void OnSystemFiles(const pugi::xml_node &Node);
    void OnPlayerLogo(const pugi::xml_node &Node);
    void LoadJobFiles(TDownloadSession *Job, const pugi::xml_node &Node);
    void JobListed(TDownloadSession *Job);
    void Advance(TDownloadSession *Job, int FileID, int Bytes);
    void StartDownload(TDownloadSession *Job, TDataList *File);
    void OnDownloadReport(THTTPGetFileThread &Worker);
    bool MoveIntoCache(const TDownloadSession &Job, TDataList *File, const THTTPGetFileThread &Worker);
    void FailJob(TDownloadSession *Job);
    void FinishJob(TDownloadSession *Job);
    bool SaveCatalog() const;
    bool IsCached(const TDownloadSession &Job, const TDataList &File) const;

    QString FAppPath;
    QString FCacheFolder;
    QString FDownloadFolder;
    std::unique_ptr<TDataList> FCatalog;
    std::unique_ptr<TDataList> FLogoCatalog;
    QStringList FLogoNames;
    int FNextJobID = 1;
    std::vector<std::unique_ptr<TDownloadSession>> FJobs;
    std::vector<QPointer<THTTPGetFileThread>> FWorkers;
    Requests FRequests;
    QNetworkAccessManager *FNetwork = nullptr;
};

// The one file manager of the client (null outside its lifetime).
extern TFileManagerModule *FileManagerModule;
