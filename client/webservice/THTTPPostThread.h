#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

// Uploads one file to the card room's upload web service by a fixed sequence of SOAP 1.1
// calls: StartPostFile, PostFile (the whole Base64 buffer at once), EndPostFileArch and, for a
// player picture, UpdateAvatarData. The outcome is reported as a text to the result callback:
// "false" when a call fails (transport or HTTP failure) or PostFile answers "false", otherwise
// what EndPostFileArch answered; a failed UpdateAvatarData reports "false" once more. A response
// that is not XML ends the upload without a report.
//
// The calls run asynchronously on the creating thread's event loop (QNetworkAccessManager), so
// every report arrives on that thread. The worker starts when it is created, is a child of its
// owner (it ends with it) and deletes itself after its last step. Every call carries the
// logged-in session's upload token in the header "X-Upload-Token": the service stores nothing
// for a caller without a live login.
class THTTPPostThread : public QObject {
    Q_OBJECT
public:
    using ResultCallback = std::function<void(QObject *Sender, const QString &Result)>;
    using Params = std::vector<std::pair<QString, QString>>;

    // Where the calls go besides the host: the web service name of the connect reply, the
    // session's upload token, and the manager to use (null: one of the worker's own).
    struct Endpoint {
        QString WebService;
        QByteArray SessionToken;
        QNetworkAccessManager *Network = nullptr;
    };

    THTTPPostThread(QObject *Owner, const QString &IsFileArchive, bool UpdateAvatar, int UserID,
                    const QString &SubFolder, const QString &Host, const QString &EntryName, int OrigFileSize,
                    int FileSize, const QString &Buffer, Endpoint Where = CurrentEndpoint());
    ~THTTPPostThread() override;

    void SetOnResult(ResultCallback Callback) { FOnResult = std::move(Callback); }

    // The session module's web service name and the user module's upload token.
    static Endpoint CurrentEndpoint();
    // The request body of one call: declaration, envelope, body, the method element in the
    // service namespace and the parameters in order, values written as XML character data.
    static QByteArray Envelope(const QString &Method, const Params &Parameters);
    // The result of a response body: the text of Envelope → Body → response → result; null
    // when the body is not XML.
    static std::optional<QString> ParseResult(const QByteArray &Response);

    const QString &Response() const { return FResponse; }
    const QString &Result() const { return FResult; }

    static constexpr const char *Namespace = "http://corvalenpoker/webservice/";
    static constexpr const char *UserAgent = "Mozilla/4.0 (compatible; MSIE 6.0b; Windows NT 5.1)";
    static constexpr const char *TokenHeader = "X-Upload-Token";

signals:
    // Bytes of the PostFile request sent so far, of Total.
    void Progress(qint64 Sent, qint64 Total);
    // The upload is over: Success when every call it made succeeded and the service answered
    // "true" at the end of the file.
    void Finished(bool Success);

private:
    enum class Step { StartPostFile, PostFile, EndPostFileArch, UpdateAvatarData, Done };
    void Execute(Step Which);
    void ReplyFinished();
    void Report(const QString &Text);
    void End(bool Success);

    QString FIsFileArchive;
    bool FUpdateAvatar;
    int FUserID;
    QString FSubFolder;
    QString FHost;
    QString FEntryName;
    int FOrigFileSize;
    int FFileSize;
    QString FBuffer;
    Endpoint FWhere;
    ResultCallback FOnResult;
    QString FResponse;
    QString FResult;
    QString FServiceFileName; // what StartPostFile answered
    bool FReportedTrue = false;

    Step FStep = Step::StartPostFile;
    QNetworkAccessManager *FNetwork = nullptr;
    QPointer<QNetworkReply> FReply;
    bool FEnded = false;
};
