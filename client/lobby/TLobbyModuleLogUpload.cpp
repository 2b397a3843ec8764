// The lobby's log upload (command 46): the main log, packed, handed to the log upload.
#include "lobby/TLobbyModule.h"

#include "Base64.h"
#include "Zlib.h"
#include "core/AppOptions.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TMessagePresenter.h"
#include "core/TSessionModule.h"

#include <QFile>

namespace {

// The newest lines a large log keeps when it is uploaded.
constexpr int LogUploadLines = 10000;

// The lines of a text as a line list reads them: CR LF, LF or CR ends a line, and a
// final line end adds no empty line.
QList<QByteArray> SplitLines(const QByteArray &Text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(Text.mid(start, i - start));
        if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < Text.size())
        lines.append(Text.mid(start));
    return lines;
}

} // namespace

QByteArray TLobbyModule::LogUploadText(const QByteArray &Log)
{
    const QList<QByteArray> lines = SplitLines(Log);
    if (lines.size() <= LogUploadLines)
        return Log;
    // A long log goes newest first, so the reader starts with what just happened.
    QByteArray text;
    for (qsizetype i = lines.size() - 1; i >= lines.size() - 1 - LogUploadLines; --i)
        text += "\r\n" + lines[i];
    return text;
}

void TLobbyModule::SendLogFile()
{
    Logger.Flush();
    const QString folder = SessionModule ? SessionModule->AppPath() : cr::AppOptions::DataDir();
    QFile file(folder + QStringLiteral("DAZ.log"));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = LogUploadText(file.readAll());
    file.close();

    const cr::Bytes packed =
        cr::PackString(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    const std::string base64 = cr::EncodeBase64(packed);
    const QString host = Settings().GetString(QStringLiteral("webservicehost"));
    const int userID = FLinks.UserID ? FLinks.UserID() : 0;
    // The upload service keeps logs for logged-in players only.
    if (userID <= 0) {
        cr::MessagePresenter().Present(TMessagePresenter::Kind::Info,
                                       QStringLiteral("Please log in before sending the log file."),
                                       QStringLiteral("Information..."));
        return;
    }
    const QString remoteFolder = QStringLiteral("DAZLogs\\") + QString::number(userID);
    const QString buffer = QString::fromLatin1(base64.data(), static_cast<qsizetype>(base64.size()));
    const int size = static_cast<int>(packed.size());
    if (!FLinks.StartLogUpload(host, remoteFolder, QStringLiteral("DAZ.pack"), size, buffer,
                               QStringLiteral("false")))
        Logger.Log(QStringLiteral("LobbyModule.SendLogFile: no log upload available"), 2);
}
