/*
 * Keeps a cache of server files in Files/ under the data folder, with two catalogs (distributed
 * files and player logos) saved as XML, and runs download jobs against it. A Request call creates
 * a job and sends a request through FRequests; the reply reaches RunCommand, whose handlers fill
 * the file list of each matching requested job. Advance then marks files already cached as done
 * and starts one THTTPGetFileThread at a time, staging into Download/; each worker report comes
 * back through OnDownloadReport, which moves a finished file into the cache, records it in the
 * catalog and calls Advance again. Any hook call may remove jobs, so code after one re-finds the
 * job by identifier, and ending a job removes it and saves both catalogs.
 */
#include "files/TFileManagerModule.h"

#include "core/AppOptions.h"
#include "core/ResultText.h"
#include "core/TLogger.h"
#include "files/PlainFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

// Set by the constructor; the destructor clears it only while it still points to this instance.
TFileManagerModule *FileManagerModule = nullptr;

namespace {

const QString kSizeCompleted = QStringLiteral("SizeCompleted");

void Log(const QString &Message, int Level)
{
    Logger.Log(Message, Level);
}

QString WithSlash(const QString &Folder)
{
    return Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
}

// A missing or non-numeric attribute gives 0.
int ToInt(const char *Text)
{
    bool ok = false;
    const int value = QString::fromUtf8(Text).trimmed().toInt(&ok);
    return ok ? value : 0;
}

// A content hash must be exactly 64 hexadecimal digits, in either case.
bool IsSha256Hex(const QString &Text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    return hex.match(Text).hasMatch();
}

} // namespace

TFileManagerModule::TFileManagerModule(const QString &AppPath, QObject *parent)
    : QObject(parent), FAppPath(WithSlash(AppPath.isEmpty() ? cr::AppOptions::DataDir() : AppPath)),
      FCatalog(std::make_unique<TDataList>()), FLogoCatalog(std::make_unique<TDataList>())
{
    FileManagerModule = this;
    FCacheFolder = FAppPath + QStringLiteral("Files/");
    FDownloadFolder = FCacheFolder + QStringLiteral("Download/");
    // mkpath creates Files/ and Download/ in one call; the folders must be set before LoadCatalog,
    // which opens files under FCacheFolder.
    QDir().mkpath(FDownloadFolder);
    LoadCatalog();
}

TFileManagerModule::~TFileManagerModule()
{
    // Workers still alive are asked to stop before the jobs they report to are destroyed; entries
    // of workers already gone are null and skipped.
    for (const auto &worker : FWorkers) {
        if (worker)
            worker->Stop();
    }
    FJobs.clear();
    SaveCatalog();
    if (FileManagerModule == this)
        FileManagerModule = nullptr;
}

void TFileManagerModule::LoadCatalog()
{
    LoadCatalog(*FCatalog, CatalogFileName());
    LoadCatalog(*FLogoCatalog, LogoCatalogFileName());
    // Runs after both catalogs are loaded, because it checks whether the logo catalog already
    // holds each entry.
    MoveLogoEntries();
}

// Keeps only catalog entries whose file is in the cache, readable, of the recorded size and
// with a usable version; checked from the last entry to the first.
void TFileManagerModule::LoadCatalog(TDataList &Catalog, const QString &FileName)
{
    Catalog.Clear();
    // A catalog file that fails to load leaves an empty catalog, so every file is fetched again.
    if (QFileInfo::exists(FileName) && !Catalog.LoadFromFile(FileName))
        Catalog.Clear();
    // Walking backwards keeps DeleteChild from shifting the indices still to be visited.
    for (int i = Catalog.ChildCount() - 1; i >= 0; --i) {
        const TDataList *item = Catalog.GetChild(i);
        bool keep = item && item->GetInteger(QStringLiteral("version")) > 0;
        if (keep) {
            const QString name = item->GetString(QStringLiteral("name"));
            QFile file(FCacheFolder + name);
            // The name is checked before it forms a path, and a file whose size on disk differs
            // from the recorded size is dropped.
            keep = cr::PlainFileName::IsValid(name) && file.open(QIODevice::ReadOnly) &&
                   file.size() == qint64(item->GetInteger(QStringLiteral("size")));
        }
        if (!keep)
            Catalog.DeleteChild(i);
    }
}

// Earlier versions kept player logos in the file catalog under the user identifier, where
// they shadowed the file of the same identifier; such entries move to the logo catalog.
void TFileManagerModule::MoveLogoEntries()
{
    // An entry with identifier 42 named "PlayerLogo42.jpg" moves; "playerlogo7.jpg" under
    // identifier 42 stays.
    static const QRegularExpression logoName(QStringLiteral("^playerlogo(\\d+)\\.jpg$"),
                                             QRegularExpression::CaseInsensitiveOption);
    for (int i = FCatalog->ChildCount() - 1; i >= 0; --i) {
        const TDataList *item = FCatalog->GetChild(i);
        const auto match = logoName.match(item->GetString(QStringLiteral("name")));
        if (!match.hasMatch() || match.captured(1).toInt() != item->ID())
            continue;
        // An entry the logo catalog already holds wins; the file-catalog copy is deleted either
        // way.
        if (!FLogoCatalog->FindChild(item->ID())) {
            TDataList *entry = FLogoCatalog->GetOrAddChild(item->ID());
            for (int a = 0; a < item->AttributeCount(); ++a)
                entry->SetAttributeValue(entry->AddAttribute(item->GetAttributeName(a)),
                                         item->GetAttributeValue(a));
        }
        FCatalog->DeleteChild(i);
    }
}

TDataList &TFileManagerModule::CatalogOf(const TDownloadSession &Job) const
{
    return Job.IsPlayerLogo() ? *FLogoCatalog : *FCatalog;
}

bool TFileManagerModule::SaveCatalog() const
{
    // Both catalogs are written even when the first fails; the result is true only when both
    // succeed.
    const bool files = FCatalog->SaveToFile(CatalogFileName(), QStringLiteral("filelist"));
    const bool logos = FLogoCatalog->SaveToFile(LogoCatalogFileName(), QStringLiteral("filelist"));
    return files && logos;
}

TDownloadSession *TFileManagerModule::CreateJob(TJobKind Kind, int ItemID, ReportHook Hook, QObject *Owner,
                                                bool PlayerLogo)
{
    // Identifiers come from an increasing counter; FJobs owns the job, and the returned pointer
    // lasts until FinishJob removes it.
    auto job = std::make_unique<TDownloadSession>(FNextJobID++, Kind, ItemID, PlayerLogo);
    if (Hook)
        job->FHook.Set(Owner, std::move(Hook));
    FJobs.push_back(std::move(job));
    return FJobs.back().get();
}

int TFileManagerModule::SendJobRequest(TDownloadSession *Job, bool Sent, bool ReportNow)
{
    // Saved because the hook may finish the job, after which Job must not be touched.
    const int id = Job->FID;
    Job->FStatus = Sent ? jsRequested : jsFailed;
    if (ReportNow)
        Job->CallEventProc();
    // The identifier is returned only when the request went out and the hook left the job in
    // place; a failed send finishes the job unless the hook already did, and gives -1.
    if (Sent && JobByID(id))
        return id;
    if (JobByID(id))
        FinishJob(Job);
    return -1;
}

int TFileManagerModule::RequestSystemFiles(ReportHook Hook, QObject *Owner)
{
    TDownloadSession *job = CreateJob(jkSystem, -1, std::move(Hook), Owner);
    // A request function that is not set counts as not sent.
    const bool sent = FRequests.GetSystemFiles && FRequests.GetSystemFiles();
    return SendJobRequest(job, sent, true);
}

int TFileManagerModule::RequestProcessFiles(int ProcessID, ReportHook Hook, QObject *Owner)
{
    TDownloadSession *job = CreateJob(jkItem, ProcessID, std::move(Hook), Owner);
    const bool sent = FRequests.GetProcessFiles && FRequests.GetProcessFiles(ProcessID);
    return SendJobRequest(job, sent, true);
}

int TFileManagerModule::RequestPlayerLogo(int UserID, int Version, ReportHook Hook, QObject *Owner)
{
    // A cached logo at the requested version or newer needs no job, and -1 is returned just as for
    // a failed request.
    if (const TDataList *cached = FLogoCatalog->FindChild(UserID);
        cached && cached->GetInteger(QStringLiteral("version")) >= Version)
        return -1;
    TDownloadSession *job = CreateJob(jkItem, UserID, std::move(Hook), Owner, true);
    const bool sent = FRequests.GetPlayerLogo && FRequests.GetPlayerLogo(UserID);
    // Logo jobs skip the immediate report of the requested status; a failed send still reports
    // through FinishJob's path only if the job remains.
    return SendJobRequest(job, sent, false);
}

QString TFileManagerModule::PlayerLogoPath(int UserID) const
{
    const TDataList *cached = FLogoCatalog->FindChild(UserID);
    // Gives an empty path when no logo for the user is cached.
    return cached ? FCacheFolder + cached->GetString(QStringLiteral("name")) : QString();
}

void TFileManagerModule::AddLogoNames(pugi::xml_node Node) const
{
    for (const QString &name : FLogoNames)
        Node.append_child("logo").append_attribute("filename").set_value(name.toUtf8().constData());
}

const TDownloadSession *TFileManagerModule::FindJob(int JobID) const
{
    return JobByID(JobID);
}

TDownloadSession *TFileManagerModule::JobByID(int JobID) const
{
    // Returns null once a job has been removed, which callers use to learn whether a hook ended
    // it.
    for (auto it = FJobs.rbegin(); it != FJobs.rend(); ++it) {
        if ((*it)->FID == JobID)
            return it->get();
    }
    return nullptr;
}

// The jobs waiting for a list, in creation order, by identifier: handling one job may
// finish it or start others, so the list is not walked while it changes.
std::vector<int> TFileManagerModule::RequestedJobs(TJobKind Kind, int ItemID, bool PlayerLogo) const
{
    // Every requested job for the same list gets it: two callers that asked for process 5 are both
    // filled from one reply.
    std::vector<int> ids;
    for (const auto &job : FJobs) {
        if (job->FKind == Kind && job->FStatus == jsRequested && job->FPlayerLogo == PlayerLogo &&
            (Kind == jkSystem || job->FItemID == ItemID))
            ids.push_back(job->FID);
    }
    return ids;
}

void TFileManagerModule::RunCommand(const pugi::xml_node &Node)
{
    // Maps command element names to handlers; unknown elements are ignored.
    static const std::map<std::string, CommandHandler> handlers = {
        {"fmgetprocessfiles", &TFileManagerModule::OnProcessFiles},
        {"fmgetsystemfiles", &TFileManagerModule::OnSystemFiles},
        {"fmgetplayerlogo", &TFileManagerModule::OnPlayerLogo},
    };
    // An exception from any handler ends the walk over the remaining commands and is logged at
    // level 1.
    try {
        Log(QStringLiteral("FileManagerModule.RunCommand started"), 2);
        for (pugi::xml_node command = Node.first_child(); command; command = command.next_sibling()) {
            if (command.type() != pugi::node_element)
                continue;
            Log(QStringLiteral("FileManagerModule.RunCommand found ") + QString::fromUtf8(command.name()), 2);
            const auto handler = handlers.find(command.name());
            if (handler != handlers.end())
                (this->*handler->second)(command);
        }
    } catch (...) {
        Log(QStringLiteral("FileManagerModule.RunCommand failed"), 1);
    }
}

void TFileManagerModule::OnProcessFiles(const pugi::xml_node &Node)
{
    const int processID = ToInt(Node.attribute("processid").value());
    for (int id : RequestedJobs(jkItem, processID)) {
        if (TDownloadSession *job = JobByID(id))
            LoadJobFiles(job, Node);
    }
}

void TFileManagerModule::OnSystemFiles(const pugi::xml_node &Node)
{
    for (int id : RequestedJobs(jkSystem, -1)) {
        if (TDownloadSession *job = JobByID(id))
            LoadJobFiles(job, Node);
    }
    // Logo names are rebuilt from every child whose name starts with "logo" in any case, such as
    // "Logo3.png", after the jobs are served.
    FLogoNames.clear();
    for (pugi::xml_node file = Node.first_child(); file; file = file.next_sibling()) {
        const QString name = QString::fromUtf8(file.attribute("name").value());
        if (name.left(4).toLower() == QLatin1String("logo"))
            FLogoNames.append(name);
    }
}

void TFileManagerModule::OnPlayerLogo(const pugi::xml_node &Node)
{
    pugi::xml_node first = Node.first_child();
    if (!first)
        return;
    // The logo is cached under the player's identifier.
    const int userID = ToInt(first.attribute("userid").value());
    // The first entry's fileid is overwritten with the user identifier, so the logo file is keyed
    // by user in the job and in the logo catalog.
    pugi::xml_attribute fileID = first.attribute("fileid");
    if (!fileID)
        fileID = first.append_attribute("fileid");
    fileID.set_value(userID);
    for (int id : RequestedJobs(jkItem, userID, true)) {
        if (TDownloadSession *job = JobByID(id))
            LoadJobFiles(job, Node);
    }
}

void TFileManagerModule::LoadJobFiles(TDownloadSession *Job, const pugi::xml_node &Node)
{
    // A job that is no longer waiting, already holds a list, or receives a reply with a nonzero
    // result code fails; a second reply for the same job therefore fails it.
    if (Job->FStatus != jsRequested || Job->FFiles->ChildCount() > 0 || cr::ReplyResultCode(Node) != 0) {
        FailJob(Job);
        return;
    }
    // Only element children become files, so text and comments in the reply are skipped.
    std::vector<pugi::xml_node> entries;
    for (pugi::xml_node entry = Node.first_child(); entry; entry = entry.next_sibling()) {
        if (entry.type() == pugi::node_element)
            entries.push_back(entry);
    }
    try {
        // Each file item takes its entry's fileid as identifier and the listed state as value
        // after its attributes are loaded.
        Job->FFiles->SetChildCount(int(entries.size()));
        for (int i = 0; i < int(entries.size()); ++i) {
            TDataList *file =
                Job->FFiles->CreateChildAt(ToInt(entries[size_t(i)].attribute("fileid").value()), i);
            file->LoadFromXMLNode(entries[size_t(i)], false);
            file->SetValue(int(fsListed));
        }
    } catch (const std::exception &) {
        // An entry the data tree cannot hold is an invalid list.
        FailJob(Job);
        return;
    }
    JobListed(Job);
}

void TFileManagerModule::JobListed(TDownloadSession *Job)
{
    if (Job->FStatus != jsRequested) {
        FailJob(Job);
    } else if (Job->FFiles->ChildCount() == 0) {
        Job->FStatus = jsDone;
        Job->CallEventProc();
        FinishJob(Job);
    } else {
        Job->FStatus = jsDownloading;
        Advance(Job, 0, 0);
    }
}

bool TFileManagerModule::IsCached(const TDownloadSession &Job, const TDataList &File) const
{
    // The catalog is chosen by IsPlayerLogo; version and size must both match the listing.
    const TDataList *cached = CatalogOf(Job).FindChild(File.ID());
    if (!cached ||
        cached->GetInteger(QStringLiteral("version")) != File.GetInteger(QStringLiteral("version")) ||
        cached->GetInteger(QStringLiteral("size")) != File.GetInteger(QStringLiteral("size")))
        return false;
    // A known content hash that changed means new content under the same version.
    const QString cachedHash = cached->GetString(QStringLiteral("sha256"));
    // An entry without a hash is accepted on version and size alone; hashes compare ignoring case.
    return cachedHash.isEmpty() ||
           cachedHash.compare(File.GetString(QStringLiteral("sha256")), Qt::CaseInsensitive) == 0;
}

// One pass over the job's files: takes the progress of the file being downloaded, marks
// files already in the cache as done, checks that the job can still succeed, reports, and
// starts the next file when none is downloading.
void TFileManagerModule::Advance(TDownloadSession *Job, int FileID, int Bytes)
{
    qint64 total = 0;
    qint64 completed = 0;
    bool allDone = true;
    bool downloading = false;
    bool invalid = false;
    TDataList *firstListed = nullptr;

    TDataList &files = *Job->FFiles;
    for (int i = 0; i < files.ChildCount(); ++i) {
        TDataList *file = files.GetChild(i);
        if (!file) {
            invalid = true;
            break;
        }
        const int size = file->GetInteger(QStringLiteral("size"));
        const TFileState state = TDownloadSession::FileState(*file);
        // A name that is not a plain file name or a missing content hash is refused before
        // anything touches the disk.
        if (state == 0 || state == fsFailed || size <= 0 ||
            !cr::PlainFileName::IsValid(file->GetString(QStringLiteral("name"))) ||
            !IsSha256Hex(file->GetString(QStringLiteral("sha256")))) {
            invalid = true;
            break;
        }
        // Only a real report updates progress, so Advance(Job, 0, 0) changes no byte counts.
        if (FileID > 0 && Bytes > 0 && file->ID() == FileID)
            file->SetInteger(kSizeCompleted, Bytes);
        if (TDownloadSession::FileState(*file) != fsDone && IsCached(*Job, *file)) {
            file->SetValue(int(fsDone));
            file->SetInteger(kSizeCompleted, size);
        }
        const TFileState now = TDownloadSession::FileState(*file);
        if (now == fsListed && !firstListed)
            firstListed = file;
        if (now == fsDownloading)
            downloading = true;
        if (now != fsDone)
            allDone = false;
        // Sums are kept in qint64 so many large files cannot overflow an int.
        total += size;
        completed += file->GetInteger(kSizeCompleted);
    }

    // Consistency checks: all files done with bytes short of the total, bytes complete with files
    // still pending, or files pending with none downloading and none left to start all fail the
    // job.
    if (invalid || total <= 0 || (allDone && completed != total) || (!allDone && completed == total) ||
        (!allDone && !downloading && !firstListed)) {
        FailJob(Job);
        return;
    }
    // Files of 300 and 700 bytes with the first done give 300 of 1000, so 30 percent; the clamp
    // holds the result to 0..100 when a completed count exceeds its size.
    Job->FPercent = int(std::clamp<qint64>(qRound64(double(completed) * 100.0 / double(total)), 0, 100));
    if (allDone) {
        Job->FStatus = jsDone;
        const int id = Job->FID;
        Job->CallEventProc();
        if (TDownloadSession *job = JobByID(id))
            FinishJob(job);
        return;
    }
    // A job reports as requested until some bytes count toward it.
    Job->FStatus = Job->FPercent > 0 ? jsDownloading : jsRequested;
    const int id = Job->FID;
    Job->CallEventProc();
    // The hook may have ended the job, so it is looked up again before use.
    Job = JobByID(id);
    // Only one file per job downloads at a time; the next starts on a later pass once the current
    // one is no longer downloading.
    if (!Job || downloading || !firstListed)
        return;
    StartDownload(Job, firstListed);
}

void TFileManagerModule::StartDownload(TDownloadSession *Job, TDataList *File)
{
    // Marking the file downloading makes later passes count it as in progress and start no other
    // file.
    File->SetValue(int(fsDownloading));
    File->SetInteger(kSizeCompleted, 0);
    const QString name = File->GetString(QStringLiteral("name"));
    // The worker stages into Download/ under the file's name and reports through OnDownloadReport;
    // it is tracked only through a QPointer, which turns null once the worker object is destroyed.
    auto *worker = new THTTPGetFileThread(
        File->ID(), [this](THTTPGetFileThread &Worker) { OnDownloadReport(Worker); },
        File->GetInteger(QStringLiteral("size")), File->GetInteger(QStringLiteral("contenttypeid")),
        File->GetInteger(QStringLiteral("filetypeid")), File->GetString(QStringLiteral("filetype")),
        FDownloadFolder + name, name, File->GetString(QStringLiteral("location")),
        File->GetInteger(QStringLiteral("version")), Job->FID, FNetwork);
    worker->SetExpectedSha256(File->GetString(QStringLiteral("sha256")));
    // Forget workers that have ended before remembering the new one.
    std::erase_if(FWorkers, [](const QPointer<THTTPGetFileThread> &w) { return w.isNull(); });
    FWorkers.emplace_back(worker);
}

void TFileManagerModule::OnDownloadReport(THTTPGetFileThread &Worker)
{
    // A report without a file or job identifier stops its worker.
    if (Worker.FileID() <= 0 || Worker.JobID() <= 0) {
        Worker.Stop();
        return;
    }
    // The job may already have ended, in which case its worker is stopped.
    TDownloadSession *job = JobByID(Worker.JobID());
    if (!job) {
        Worker.Stop();
        return;
    }
    TDataList *file = job->FFiles->FindChild(Worker.FileID());
    if (Worker.Status() == dsFailed && file)
        file->SetValue(int(fsFailed));
    // A failed move marks the file failed, so the following Advance fails the job.
    if (Worker.Status() == dsDone && file && !MoveIntoCache(*job, file, Worker)) {
        file->SetValue(int(fsFailed));
        Log(QStringLiteral("FileManagerModule.OnHTTPDownloadProgress copy failed: ") + Worker.FileName(), 3);
    }
    // The received byte count becomes the file's completed size in this pass.
    Advance(job, Worker.FileID(), Worker.Received());
}

// Replaces the cached copy by the staged download and records it in the catalog.
bool TFileManagerModule::MoveIntoCache(const TDownloadSession &Job, TDataList *File,
                                       const THTTPGetFileThread &Worker)
{
    const QString name = Worker.FileName();
    // The worker's name is checked again before it forms a path.
    if (!cr::PlainFileName::IsValid(name))
        return false;
    const QString staged = FDownloadFolder + name;
    const QString target = FCacheFolder + name;
    // The target is removed first because QFile::rename and QFile::copy do not overwrite an
    // existing file; when rename fails, a copy followed by removing the staged file is tried.
    QFile::remove(target);
    if (!QFile::rename(staged, target)) {
        if (!QFile::copy(staged, target))
            return false;
        QFile::remove(staged);
    }
    TDataList *entry = CatalogOf(Job).GetOrAddChild(File->ID());
    entry->SetString(QStringLiteral("name"), name);
    // Recording the bytes received lets the next LoadCatalog compare the size on disk.
    entry->SetInteger(QStringLiteral("size"), Worker.Received());
    entry->SetInteger(QStringLiteral("version"), Worker.Version());
    entry->SetString(QStringLiteral("filetype"), Worker.FileType());
    entry->SetInteger(QStringLiteral("filetypeid"), Worker.FileTypeID());
    entry->SetInteger(QStringLiteral("contenttypeid"), Worker.ContentTypeID());
    // Stored in lower case, the form IsCached compares against.
    entry->SetString(QStringLiteral("sha256"), File->GetString(QStringLiteral("sha256")).toLower());
    return true;
}

void TFileManagerModule::FailJob(TDownloadSession *Job)
{
    Job->FStatus = jsFailed;
    // Progress is zeroed before reporting; the job ends only if the hook left it in place.
    Job->FPercent = 0;
    const int id = Job->FID;
    Job->CallEventProc();
    if (TDownloadSession *job = JobByID(id))
        FinishJob(job);
}

void TFileManagerModule::FinishJob(TDownloadSession *Job)
{
    // Removing the unique_ptr destroys the job, so any pointer to it is invalid afterwards; the
    // catalogs are saved each time a job ends.
    std::erase_if(FJobs, [Job](const std::unique_ptr<TDownloadSession> &j) { return j.get() == Job; });
    SaveCatalog();
}
