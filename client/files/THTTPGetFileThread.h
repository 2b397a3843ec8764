#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

enum TDownloadStatus { dsStarted, dsReceiving, dsFailed, dsDone };

// Downloads one file named by the server into a local file and reports its progress to one
// hook: dsStarted, dsReceiving after every full 4096-byte piece (unless that piece completes
// the file), then dsDone or dsFailed. The whole file is held in memory and written only when
// it arrived complete with the expected size (and, when given, the expected SHA-256), so a
// failed download leaves no file behind.
//
// The transfer runs asynchronously on the thread's event loop (QNetworkAccessManager with
// redirects followed and the system proxy); every report reaches the hook on that thread.
// The worker deletes itself after its final report, or when told to stop, in which case it
// makes no final report. The hook must not keep the worker after returning.
class THTTPGetFileThread : public QObject {
    Q_OBJECT
public:
    using ReportHook = std::function<void(THTTPGetFileThread &)>;

    // Stores the values and starts as soon as control returns to the event loop. Network is
    // the manager to use; by default a shared one of the application.
    THTTPGetFileThread(int FileID, ReportHook Hook, int ExpectedSize, int ContentTypeID, int FileTypeID,
                       const QString &FileType, const QString &FilePath, const QString &FileName,
                       const QString &URL, int Version, int JobID, QNetworkAccessManager *Network = nullptr);
    ~THTTPGetFileThread() override;

    // Lower-case hex SHA-256 the content must have; a mismatch is a failed download.
    // Set before control returns to the event loop.
    void SetExpectedSha256(const QString &Hex) { FExpectedSha256 = Hex.toLower(); }

    // Ends the transfer without a final report; the worker deletes itself.
    void Stop();
    bool Stopped() const { return FStopped; }

    int FileID() const { return FFileID; }
    int JobID() const { return FJobID; }
    const QString &URL() const { return FURL; }
    int URLFileSize() const { return FURLFileSize; }
    int Received() const { return FReceived; }
    const QString &FileName() const { return FFileName; }
    const QString &FilePath() const { return FFilePath; }
    const QString &FileType() const { return FFileType; }
    int FileTypeID() const { return FFileTypeID; }
    int ContentTypeID() const { return FContentTypeID; }
    int Version() const { return FVersion; }
    TDownloadStatus Status() const { return FStatus; }

    static constexpr int kPieceSize = 4096;
    static constexpr const char *kAgentName = "CorvalenPoker.exe";

private:
    void Execute();
    void ReplyReadyRead();
    void ReplyFinished();
    // Takes whole pieces from the reply (and the short last piece when AtEnd); false once
    // the transfer is over (stopped, or more bytes than expected).
    bool TakePieces(bool AtEnd);
    void Fail(const QString &FailureText);
    void Complete();
    void Report();
    void End();
    void LogFailure(const QString &FailureText) const;

    int FFileID;
    int FJobID;
    QString FURL;
    int FURLFileSize;
    int FReceived = 0;
    QString FFileName;
    QString FFilePath;
    QString FFileType;
    int FFileTypeID;
    int FContentTypeID;
    int FVersion;
    TDownloadStatus FStatus = dsFailed;
    ReportHook FHook;
    QString FExpectedSha256;

    QNetworkAccessManager *FNetwork;
    QPointer<QNetworkReply> FReply;
    QByteArray FData;
    bool FStopped = false;
    bool FEnded = false;
};
