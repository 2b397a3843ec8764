/*
 * Serves the files of one folder to browser pages under a custom scheme with a host part, and
 * refuses every address that leads outside that folder. requestStarted handles each request: it
 * accepts only GET, maps the address to a real path through ResolveFile and checks the file's
 * size. It then reads the whole file, picks a content type from the extension and, for HTML,
 * inserts a content policy meta element before the page's markup. The reply goes through an
 * in-memory buffer owned by the job. UrlOf, IsViewUrl and ResolveFile share the Scheme and Host
 * constants, so every address UrlOf builds passes IsViewUrl.
 */
#include "tables/forms/TableViewSchemeHandler.h"

#include "core/TLogger.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <filesystem>
#include <system_error>

namespace cr {

namespace {

// Content types by lower-case extension; anything else is served as bytes.
const QHash<QString, QByteArray> &ContentTypes()
{
    // Built once on first call; lookups use the lower-cased suffix, so "PNG" and "png" give the
    // same type.
    static const QHash<QString, QByteArray> types{
        {QStringLiteral("html"), "text/html;charset=utf-8"},
        {QStringLiteral("htm"), "text/html;charset=utf-8"},
        {QStringLiteral("js"), "text/javascript;charset=utf-8"},
        {QStringLiteral("mjs"), "text/javascript;charset=utf-8"},
        {QStringLiteral("css"), "text/css;charset=utf-8"},
        {QStringLiteral("json"), "application/json"},
        {QStringLiteral("xml"), "text/xml;charset=utf-8"},
        {QStringLiteral("txt"), "text/plain;charset=utf-8"},
        {QStringLiteral("svg"), "image/svg+xml"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("gif"), "image/gif"},
        {QStringLiteral("webp"), "image/webp"},
        {QStringLiteral("ico"), "image/x-icon"},
        {QStringLiteral("woff"), "font/woff"},
        {QStringLiteral("woff2"), "font/woff2"},
        {QStringLiteral("ttf"), "font/ttf"},
        {QStringLiteral("mp3"), "audio/mpeg"},
        {QStringLiteral("ogg"), "audio/ogg"},
        {QStringLiteral("wav"), "audio/wav"},
    };
    return types;
}

// Uses the error-code overload, so a failed status query yields false instead of throwing.
bool IsRegularFile(const QString &Path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(Path.toStdString()), error) && !error;
}

} // namespace

TableViewSchemeHandler::TableViewSchemeHandler(QObject *parent) : QWebEngineUrlSchemeHandler(parent) {}

void TableViewSchemeHandler::RegisterScheme()
{
    // An unknown scheme comes back with an empty name, so a second call returns here without
    // registering again.
    if (!QWebEngineUrlScheme::schemeByName(Scheme).name().isEmpty())
        return;
    QWebEngineUrlScheme scheme(Scheme);
    // A host part gives the page an origin of its own, so relative addresses and 'self'
    // work as they do on the web. Not local: file: stays out of the page's reach.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl TableViewSchemeHandler::UrlOf(const QString &FileName)
{
    QUrl url;
    url.setScheme(QLatin1String(Scheme));
    url.setHost(QLatin1String(Host));
    url.setPath(QLatin1Char('/') + FileName);
    return url;
}

bool TableViewSchemeHandler::IsViewUrl(const QUrl &Url)
{
    // User info or an explicit port is refused even when scheme and host match, so only the plain
    // form UrlOf builds passes.
    return Url.isValid() && Url.scheme() == QLatin1String(Scheme) && Url.host() == QLatin1String(Host) &&
           Url.userInfo().isEmpty() && Url.port() == -1;
}

QString TableViewSchemeHandler::ResolveFile(const QString &Folder, const QUrl &Url)
{
    if (!IsViewUrl(Url) || Folder.isEmpty())
        return {};
    // Decoding fully before the checks means an encoded "%2e%2e" or "%5c" is caught as ".." or a
    // back slash.
    const QString path = Url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) || path.contains(QChar(0)))
        return {};
    // Split after the leading "/": "/a//b" gives "a", "" and "b" and is refused for the empty
    // segment; a trailing "/" also gives an empty last segment, so folder addresses are refused.
    const QStringList segments = path.mid(1).split(QLatin1Char('/'));
    for (const QString &segment : segments)
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return {};
    // Empty when the folder does not exist, which refuses every request.
    const QString root = QFileInfo(Folder).canonicalFilePath();
    if (root.isEmpty())
        return {};
    // The real path, with every symbolic link resolved, must still be inside the folder.
    const QString real = QFileInfo(root + path).canonicalFilePath();
    // Comparing against root plus "/" stops a sibling such as "/views/t1x" from passing for root
    // "/views/t1". A name that does not exist canonicalizes to "" and is refused.
    if (real.isEmpty() || !real.startsWith(root + QLatin1Char('/')) || !IsRegularFile(real))
        return {};
    return real;
}

QByteArray TableViewSchemeHandler::ContentType(const QString &Path)
{
    return ContentTypes().value(QFileInfo(Path).suffix().toLower(),
                                QByteArrayLiteral("application/octet-stream"));
}

QByteArray TableViewSchemeHandler::ContentPolicy()
{
    // Every source is the scheme itself ("cpview:"). Inline code is allowed for styles only, so
    // scripts must come from the folder's files.
    const QByteArray self = QByteArray(Scheme) + ':';
    return "default-src 'none'; script-src " + self + "; style-src " + self + " 'unsafe-inline'; img-src " +
           self + "; font-src " + self + "; media-src " + self +
           "; connect-src 'none'; frame-src 'none'; child-src 'none'; worker-src 'none'; object-src 'none'; "
           "manifest-src 'none'; form-action 'none'; base-uri 'none'";
}

QByteArray TableViewSchemeHandler::WithPolicy(const QByteArray &Document)
{
    const QByteArray meta =
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" + ContentPolicy() + "\">";
    // A UTF-8 byte-order mark (three bytes) stays first, so the meta element goes after it.
    qsizetype at = Document.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    static const QRegularExpression Doctype(QStringLiteral(R"(^\s*<!doctype[^>]*>)"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The doctype is ASCII, so its length in characters is its length in bytes.
    const QRegularExpressionMatch match = Doctype.match(QString::fromLatin1(Document.mid(at, 1024)));
    if (match.hasMatch())
        at += match.capturedLength();
    QByteArray document = Document;
    document.insert(at, meta);
    return document;
}

void TableViewSchemeHandler::requestStarted(QWebEngineUrlRequestJob *Job)
{
    const QUrl url = Job->requestUrl();
    // Any other method fails with RequestDenied before a file is touched.
    if (Job->requestMethod() != QByteArrayLiteral("GET")) {
        Job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString path = ResolveFile(FFolder, url);
    QFile file(path);
    // A non-resolvable address, a file over MaxFileSize (32 MiB) and a file that cannot be opened
    // all end the same way: the address is logged, cut to 200 characters, and reported as not
    // found.
    if (path.isEmpty() || file.size() > MaxFileSize || !file.open(QIODevice::ReadOnly)) {
        Logger.Log(QStringLiteral("TableViewSchemeHandler: refused %1").arg(url.toDisplayString().left(200)),
                   1, true);
        Job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const QByteArray type = ContentType(path);
    // The whole file is held in memory; the size check above bounds it.
    QByteArray body = file.readAll();
    if (type.startsWith("text/html"))
        body = WithPolicy(body);
    // Parented to the job, so the buffer is deleted with the job after the reply is read.
    auto *buffer = new QBuffer(Job);
    buffer->setData(body);
    buffer->open(QIODevice::ReadOnly);
    Job->reply(type, buffer);
}

} // namespace cr
