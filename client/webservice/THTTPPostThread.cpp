/*
 * Runs one upload as a chain of SOAP posts. Execute builds the request for the current step and
 * posts it; ReplyFinished reads the answer, reports where required and calls Execute for the next
 * step; End emits Finished once and schedules deletion. FStep records which call is in flight,
 * FReply holds the one outstanding reply, and FServiceFileName carries StartPostFile's answer into
 * the later calls. The next step is posted only from the previous reply's finished signal, so at
 * most one request is outstanding.
 */
#include "webservice/THTTPPostThread.h"

#include "account/TUserModule.h"
#include "core/TSessionModule.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <pugixml.hpp>

namespace {

// Text as XML character data: the three characters that could start markup are escaped.
QString CharacterData(const QString &Text)
{
    // Quotes are left as they are because values only ever go into element content. Example:
    // "a<b&c" becomes "a&lt;b&amp;c".
    QString out;
    out.reserve(Text.size());
    for (const QChar c : Text) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

const char *MethodName(int Step)
{
    // Indexed by the Step value, so the order must match the enum. Done never gets here because
    // Execute returns for it first.
    static const char *const Names[] = {"StartPostFile", "PostFile", "EndPostFileArch", "UpdateAvatarData"};
    return Names[Step];
}

} // namespace

THTTPPostThread::THTTPPostThread(QObject *Owner, const QString &IsFileArchive, bool UpdateAvatar, int UserID,
                                 const QString &SubFolder, const QString &Host, const QString &EntryName,
                                 int OrigFileSize, int FileSize, const QString &Buffer, Endpoint Where)
    : QObject(Owner), FIsFileArchive(IsFileArchive), FUpdateAvatar(UpdateAvatar), FUserID(UserID),
      FSubFolder(SubFolder), FHost(Host), FEntryName(EntryName), FOrigFileSize(OrigFileSize),
      FFileSize(FileSize), FBuffer(Buffer), FWhere(std::move(Where))
{
    // A manager passed in is used as is; otherwise the worker creates its own as a child, deleted
    // with it.
    FNetwork = FWhere.Network ? FWhere.Network : new QNetworkAccessManager(this);
    // The first call goes out now; its answer can only arrive through the event loop, after
    // the creator has set the callback.
    Execute(Step::StartPostFile);
}

THTTPPostThread::~THTTPPostThread()
{
    if (FReply) {
        // Disconnecting first keeps abort's finished signal from reaching ReplyFinished while the
        // worker is being destroyed.
        FReply->disconnect(this);
        FReply->abort();
        FReply->deleteLater();
    }
}

THTTPPostThread::Endpoint THTTPPostThread::CurrentEndpoint()
{
    // A missing session module or an empty web service name falls back to the default name.
    // Without a logged-in user the token stays empty, and Execute then sends no token header.
    Endpoint where;
    where.WebService = SessionModule && !SessionModule->WebService().isEmpty()
                           ? SessionModule->WebService()
                           : QString::fromLatin1(TSessionModule::DefaultWebService);
    if (UserModule && UserModule->Logged())
        where.SessionToken = UserModule->UploadToken().toLatin1();
    return where;
}

QByteArray THTTPPostThread::Envelope(const QString &Method, const Params &Parameters)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                  "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                  "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                                  "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                  "<soap:Body>");
    // Example: method StartPostFile with fileName "a&b.jpg" adds the method element in the
    // namespace, then <fileName>a&amp;b.jpg</fileName>, then the closing tags.
    text += QLatin1Char('<') + Method + QStringLiteral(" xmlns=\"") + QLatin1String(Namespace) +
            QStringLiteral("\">");
    for (const auto &[name, value] : Parameters)
        text += QLatin1Char('<') + name + QLatin1Char('>') + CharacterData(value) + QStringLiteral("</") +
                name + QLatin1Char('>');
    text += QStringLiteral("</") + Method + QStringLiteral("></soap:Body></soap:Envelope>");
    return text.toUtf8();
}

std::optional<QString> THTTPPostThread::ParseResult(const QByteArray &Response)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(Response.constData(), static_cast<size_t>(Response.size())) ||
        !doc.document_element())
        return std::nullopt;
    // Envelope -> Body -> the method's response element -> its result element -> text.
    const pugi::xml_node text =
        doc.document_element().first_child().first_child().first_child().first_child();
    // pugixml returns a null node past any missing level and an empty value for it. XML of another
    // shape therefore yields an empty result rather than null.
    return QString::fromUtf8(text.value());
}

void THTTPPostThread::Execute(Step Which)
{
    // Set before posting so ReplyFinished knows which call its answer belongs to.
    FStep = Which;
    // fileSize, bufLen and size all carry FFileSize as the creator passed it, whatever the length
    // of FBuffer.
    const QString size = QString::number(FFileSize);
    Params params;
    switch (Which) {
    case Step::StartPostFile:
        params = {{QStringLiteral("fileName"), FEntryName}};
        break;
    case Step::PostFile:
        params = {{QStringLiteral("fileName"), FServiceFileName},
                  {QStringLiteral("fileSize"), size},
                  {QStringLiteral("buf"), FBuffer},
                  {QStringLiteral("bufLen"), size}};
        break;
    case Step::EndPostFileArch:
        params = {{QStringLiteral("subFolder"), FSubFolder},
                  {QStringLiteral("fileName"), FServiceFileName},
                  {QStringLiteral("entryName"), FEntryName},
                  {QStringLiteral("fileSize"), size},
                  {QStringLiteral("origFileSize"), QString::number(FOrigFileSize)},
                  {QStringLiteral("IsFileArchive"), FIsFileArchive}};
        break;
    case Step::UpdateAvatarData:
        params = {{QStringLiteral("UserID"), QString::number(FUserID)},
                  {QStringLiteral("file"), FEntryName},
                  {QStringLiteral("size"), size}};
        break;
    case Step::Done:
        return;
    }
    const QString method = QLatin1String(MethodName(static_cast<int>(Which)));
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    // The host setting may carry a port ("127.0.0.1:8080").
    const QUrl hostPart = QUrl::fromUserInput(QStringLiteral("http://") + FHost);
    url.setHost(hostPart.host());
    // fromUserInput gives port −1 when the setting names none, so a port is set only when one was
    // given.
    if (hostPart.port() > 0)
        url.setPort(hostPart.port());
    url.setPath(QLatin1Char('/') + FWhere.WebService + QStringLiteral("/PokerService.asmx"));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(UserAgent));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/xml; charset=utf-8"));
    // SOAPAction is the namespace followed directly by the method name, matching the namespace of
    // the method element in the body.
    request.setRawHeader("SOAPAction", (QLatin1String(Namespace) + method).toUtf8());
    if (!FWhere.SessionToken.isEmpty())
        request.setRawHeader(TokenHeader, FWhere.SessionToken);
    FReply = FNetwork->post(request, Envelope(method, params));
    // Upload progress is forwarded only for PostFile, the call that carries the buffer.
    if (Which == Step::PostFile)
        connect(FReply, &QNetworkReply::uploadProgress, this, &THTTPPostThread::Progress);
    connect(FReply, &QNetworkReply::finished, this, &THTTPPostThread::ReplyFinished);
}

void THTTPPostThread::ReplyFinished()
{
    QNetworkReply *reply = FReply;
    if (!reply)
        return;
    // Cleared first so the destructor does not abort a finished reply. The reply itself is deleted
    // later because this runs inside its own signal.
    FReply = nullptr;
    reply->deleteLater();
    // A missing status reads as 0 and counts as a failure, like any status outside 200–299.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        Report(QStringLiteral("false"));
        End(false);
        return;
    }
    FResponse = QString::fromUtf8(reply->readAll());
    // An empty body leaves FResult holding the previous step's result.
    if (!FResponse.isEmpty()) {
        const std::optional<QString> parsed = ParseResult(FResponse.toUtf8());
        if (!parsed) { // not XML: the upload ends without a report
            End(false);
            return;
        }
        FResult = *parsed;
    }
    switch (FStep) {
    case Step::StartPostFile:
        // The service's answer names the file that PostFile and EndPostFileArch refer to.
        FServiceFileName = FResult;
        Execute(Step::PostFile);
        break;
    case Step::PostFile:
        // Any PostFile answer other than exactly "false" goes on to the closing call.
        if (FResult == QLatin1String("false")) {
            Report(FResult);
            End(false);
        } else {
            Execute(Step::EndPostFileArch);
        }
        break;
    case Step::EndPostFileArch:
        Report(FResult);
        // Kept because the final Finished, sent after UpdateAvatarData, still reflects this
        // answer.
        FReportedTrue = FResult == QLatin1String("true");
        if (FUpdateAvatar)
            Execute(Step::UpdateAvatarData);
        else
            End(FReportedTrue);
        break;
    case Step::UpdateAvatarData:
        // Its result is not reported; only a failed call is (handled above).
        End(FReportedTrue);
        break;
    case Step::Done:
        break;
    }
}

void THTTPPostThread::Report(const QString &Text)
{
    // Without a callback the text is dropped.
    if (FOnResult)
        FOnResult(this, Text);
}

void THTTPPostThread::End(bool Success)
{
    // Guards against a second End, so Finished is emitted only once.
    if (FEnded)
        return;
    FEnded = true;
    FStep = Step::Done;
    emit Finished(Success);
    // Deferred deletion lets slots connected to Finished still use the worker.
    deleteLater();
}
