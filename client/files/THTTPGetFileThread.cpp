/*
 * Carries out one download: the constructor defers Execute to the event loop, Execute checks the
 * inputs and the address and sends a GET on the given or shared QNetworkAccessManager, and the
 * reply's readyRead and finished signals feed TakePieces, which buffers the body in FData and
 * reports progress. ReplyFinished tells network and HTTP errors from success, and Complete checks
 * the size and the optional SHA-256 before writing the file. Every path ends in End or Stop, which
 * detach the reply and schedule the worker's own deletion. FEnded and FStopped keep it from ending
 * twice or reporting after Stop.
 */
#include "files/THTTPGetFileThread.h"

#include "core/TLogger.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

namespace {

// Asks the operating system for the proxy of every request, as the system's own internet
// functions would.
class SystemProxyFactory : public QNetworkProxyFactory {
public:
    // Delegates to systemProxyForQuery, so the proxy is looked up again for each request rather
    // than fixed once.
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        return systemProxyForQuery(query);
    }
};

// Created on first use and parented to the application object. The QPointer turns null if that
// object destroys the manager, and the next call then builds a new one. The manager takes
// ownership of the proxy factory.
QNetworkAccessManager *SharedNetwork()
{
    static QPointer<QNetworkAccessManager> shared;
    if (!shared) {
        shared = new QNetworkAccessManager(QCoreApplication::instance());
        shared->setProxyFactory(new SystemProxyFactory);
        // Follows redirects except those from https down to http.
        shared->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return shared;
}

} // namespace

THTTPGetFileThread::THTTPGetFileThread(int FileID, ReportHook Hook, int ExpectedSize, int ContentTypeID,
                                       int FileTypeID, const QString &FileType, const QString &FilePath,
                                       const QString &FileName, const QString &URL, int Version, int JobID,
                                       QNetworkAccessManager *Network)
    : FFileID(FileID), FJobID(JobID), FURL(URL), FURLFileSize(ExpectedSize), FFileName(FileName),
      FFilePath(FilePath), FFileType(FileType), FFileTypeID(FileTypeID), FContentTypeID(ContentTypeID),
      FVersion(Version), FStatus(dsStarted), FHook(std::move(Hook)), FNetwork(Network)
{
    // The first report must not reach the caller inside this constructor.
    QTimer::singleShot(0, this, &THTTPGetFileThread::Execute);
}

// Runs when the owner deletes a worker in mid-transfer. It disconnects first, so the finished
// signal caused by the abort cannot reach ReplyFinished on an object being destroyed.
THTTPGetFileThread::~THTTPGetFileThread()
{
    if (FReply) {
        FReply->disconnect(this);
        FReply->abort();
    }
}

// An early exit leaves dsFailed set, so End's final report carries the failure. A missing path, an
// empty URL or a size of zero or less gives only that final report, with no dsStarted report
// before it.
void THTTPGetFileThread::Execute()
{
    if (FStopped)
        return;
    FStatus = dsFailed;
    if (FFilePath.isEmpty() || FURL.isEmpty() || FURLFileSize <= 0) {
        End();
        return;
    }
    FReceived = 0;
    FStatus = dsStarted;
    // The hook may call Stop from inside this report, which is why FStopped is checked right
    // after.
    Report();
    if (FStopped)
        return;

    const QUrl url(FURL);
    // Only web addresses: a server-named "file:" or other scheme must not read local files.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        Fail(QStringLiteral("InternetOpenURL failed"));
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "*/*");
    request.setRawHeader("User-Agent", kAgentName);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    // Caching is turned off both in the headers and in the manager's cache attributes, so each
    // attempt fetches fresh bytes.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Set on each request as well, so a manager supplied by the caller follows the same redirect
    // rule whatever its own default is.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkAccessManager *network = FNetwork ? FNetwork : SharedNetwork();
    FReply = network->get(request);
    // Parenting ties the reply's lifetime to the worker's, even before End's deleteLater runs.
    FReply->setParent(this);
    FStatus = dsReceiving;
    connect(FReply, &QNetworkReply::readyRead, this, &THTTPGetFileThread::ReplyReadyRead);
    connect(FReply, &QNetworkReply::finished, this, &THTTPGetFileThread::ReplyFinished);
}

// While the transfer runs it reads only whole 4096-byte pieces, and AtEnd lets the short remainder
// through. Example: with a listed size of 10000, the first two pieces report at Received 4096 and
// 8192. The last 1808 bytes are read at finish and make no report, because Received then equals
// the size.
bool THTTPGetFileThread::TakePieces(bool AtEnd)
{
    while (FReply && !FStopped) {
        const qint64 available = FReply->bytesAvailable();
        if (available <= 0 || (!AtEnd && available < kPieceSize))
            break;
        const QByteArray piece = FReply->read(kPieceSize);
        if (piece.isEmpty())
            break;
        FData.append(piece);
        FReceived = int(qMin<qint64>(FData.size(), INT_MAX));
        if (FData.size() > FURLFileSize) {
            // More than listed: the outcome is failed whatever follows, so stop reading.
            FReply->disconnect(this);
            FReply->abort();
            // The empty text leaves the overrun out of the log; the hook still sees dsFailed.
            Fail(QString());
            return false;
        }
        if (FReceived != FURLFileSize && piece.size() >= kPieceSize)
            Report();
    }
    // False when a hook called Stop during a report, which tells ReplyFinished to go no further.
    return !FStopped;
}

void THTTPGetFileThread::ReplyReadyRead()
{
    TakePieces(false);
}

// Drains what is left of the body first, since finished can arrive while bytes are still unread.
// An overrun or a Stop during that drain ends the method here.
void THTTPGetFileThread::ReplyFinished()
{
    if (FStopped || FEnded || !FReply)
        return;
    if (!TakePieces(true) || FEnded)
        return;
    const QNetworkReply::NetworkError error = FReply->error();
    const int httpStatus = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Example: a 404 with an error page gives opened false and logs "InternetOpenURL failed". A
    // connection dropped under status 200 after some body arrived logs "InternetReadFile failed".
    if (error != QNetworkReply::NoError || httpStatus >= 400) {
        // Nothing of the body arrived: the address itself could not be opened.
        const bool opened = httpStatus > 0 && httpStatus < 400 && !FData.isEmpty();
        Fail(opened ? QStringLiteral("InternetReadFile failed") : QStringLiteral("InternetOpenURL failed"));
        return;
    }
    Complete();
}

// A short body fails without a log line. The hash is compared only when one was set, as lower-case
// hex against toHex's lower-case output.
void THTTPGetFileThread::Complete()
{
    if (FReceived != FURLFileSize) {
        Fail(QString());
        return;
    }
    if (!FExpectedSha256.isEmpty()) {
        const QString actual =
            QString::fromLatin1(QCryptographicHash::hash(FData, QCryptographicHash::Sha256).toHex());
        if (actual != FExpectedSha256) {
            Fail(QStringLiteral("SHA-256 mismatch"));
            return;
        }
    }
    // Written whole and atomically: a leftover of an earlier attempt is replaced only by a
    // complete new file.
    QSaveFile file(FFilePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(FData) != FData.size() || !file.commit()) {
        Fail(QStringLiteral("Cannot write file"));
        return;
    }
    // The buffer is freed before the final report; Received keeps the byte count.
    FData.clear();
    FStatus = dsDone;
    End();
}

// An empty FailureText means nothing is logged. In every case the buffer is dropped and End makes
// the dsFailed report.
void THTTPGetFileThread::Fail(const QString &FailureText)
{
    if (!FailureText.isEmpty())
        LogFailure(FailureText);
    FData.clear();
    FStatus = dsFailed;
    End();
}

void THTTPGetFileThread::LogFailure(const QString &FailureText) const
{
    Logger.Log(FailureText + QStringLiteral(", URL=") + FURL + QStringLiteral(", FFilePath=\"") + FFilePath +
                   QStringLiteral("\", URLFileSize=") + QString::number(FURLFileSize),
               1);
}

// Guarded by FEnded so it runs once. The reply is detached before the final report, so no network
// signal reaches the worker while the hook runs. deleteLater keeps the worker readable during that
// report.
void THTTPGetFileThread::End()
{
    if (FEnded)
        return;
    FEnded = true;
    if (FReply) {
        FReply->disconnect(this);
        FReply->deleteLater();
    }
    if (!FStopped)
        Report();
    deleteLater();
}

// Exceptions from the hook are logged and swallowed, so they do not propagate into the signal
// handlers that called Report.
void THTTPGetFileThread::Report()
{
    if (!FHook || FStopped)
        return;
    try {
        FHook(*this);
    } catch (const std::exception &e) {
        Logger.Log(QStringLiteral("THTTPGetFileThread.Report failed: ") + QString::fromUtf8(e.what()), 1);
    } catch (...) {
        Logger.Log(QStringLiteral("THTTPGetFileThread.Report failed"), 1);
    }
}

// Stopped is set before the abort, so reports and signals that come later are ignored. Setting
// FEnded keeps a later End from reporting or scheduling a second deletion. After End has run, this
// only aborts a reply that is still present.
void THTTPGetFileThread::Stop()
{
    if (FStopped)
        return;
    FStopped = true;
    FData.clear();
    if (FReply) {
        FReply->disconnect(this);
        FReply->abort();
    }
    if (!FEnded) {
        FEnded = true;
        deleteLater();
    }
}
