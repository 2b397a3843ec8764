/*
 * Drives a paged export. Start checks the dates and folder and sends the first request with after
 * id 0; each reply comes back through the apgethandrecords handler registered in the constructor.
 * Run_GetHandRecords formats the hands of a reply into FTexts, keyed by file name. A reply with
 * more=1 asks for the next page after the highest hand id seen; the final reply writes every file
 * and fires OnExportDone. Any error code, send failure, write failure or exception goes through
 * Fail, and FRunning both blocks a second Start and makes replies be ignored while no export runs.
 */
#include "tables/HandHistoryExport.h"

#include "HandHistoryText.h"
#include "account/TUserModule.h"
#include "core/AppOptions.h"
#include "core/ResultText.h"
#include "core/TLogger.h"
#include "net/TParserModule.h"
#include "tables/TProcessModule.h"

#include <QDir>
#include <QSaveFile>

#include <sstream>

cr::HandHistoryExport *HandHistoryExporter = nullptr;

namespace cr {

HandHistoryExport::HandHistoryExport(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("HandHistoryExport"));
    // The default request builds an apgethandrecords API message through ParserModule; SetRequest
    // replaces it.
    FRequest = [this](const QString &FromDay, const QString &ToDay, qint64 After) {
        if (!ParserModule)
            return false;
        pugi::xml_document doc;
        pugi::xml_node node;
        if (!ParserModule->XMLInit(doc, okApi, "apgethandrecords", node))
            return false;
        // userid is 0 when no source is set or, by default, when no UserModule exists.
        node.append_attribute("userid") = FUserID ? FUserID() : 0;
        node.append_attribute("fromday") = FromDay.toUtf8().constData();
        node.append_attribute("today") = ToDay.toUtf8().constData();
        node.append_attribute("afterhandid") = static_cast<long long>(After);
        return ParserModule->XMLSend(doc);
    };
    FUserID = [] { return UserModule ? UserModule->UserID() : 0; };
    HandHistoryExporter = this;
    // Registered only if ProcessModule exists at construction; otherwise replies are never routed
    // here.
    if (ProcessModule)
        ProcessModule->SetServerHandler("apgethandrecords",
                                        [this](const pugi::xml_node &Node) { Run_GetHandRecords(Node); });
}

HandHistoryExport::~HandHistoryExport()
{
    if (ProcessModule)
        ProcessModule->SetServerHandler("apgethandrecords", nullptr);
    if (HandHistoryExporter == this)
        HandHistoryExporter = nullptr;
}

QString HandHistoryExport::DefaultFolder()
{
    return AppOptions::DataDir() + QStringLiteral("HandHistory");
}

bool HandHistoryExport::Start(const QDate &From, const QDate &To, const QString &Folder)
{
    // Rejects invalid dates, a range that ends before it starts, an empty folder, or a second
    // export while one is running.
    if (FRunning || !From.isValid() || !To.isValid() || To < From || Folder.isEmpty())
        return false;
    FFrom = From;
    FTo = To;
    FFolder = Folder;
    FHands = 0;
    FTexts.clear();
    FRunning = true;
    // When the first send fails, FRunning is undone so a later Start is allowed; OnExportFailed is
    // not fired.
    if (!RequestPage(0)) {
        FRunning = false;
        return false;
    }
    return true;
}

bool HandHistoryExport::RequestPage(qint64 After)
{
    // Both days are sent in ISO form (yyyy-MM-dd).
    return FRequest && FRequest(FFrom.toString(Qt::ISODate), FTo.toString(Qt::ISODate), After);
}

void HandHistoryExport::Fail(const QString &Text)
{
    // FRunning is cleared first, so pages still arriving after a failure are ignored.
    FRunning = false;
    FTexts.clear();
    Logger.Log(QStringLiteral("ProcessModule.ExportHandHistories failed: ") + Text, 1);
    OnExportFailed(Text);
}

void HandHistoryExport::Run_GetHandRecords(const pugi::xml_node &Node)
{
    if (!FRunning)
        return;
    try {
        const int code = ReplyResultCode(Node);
        if (code != 0) {
            Fail(ResultText(code));
            return;
        }
        const int me = FUserID ? FUserID() : 0;
        qint64 last = 0;
        for (pugi::xml_node hand = Node.child("hand"); hand; hand = hand.next_sibling("hand")) {
            // The cursor is the highest hand id of the page, not the last one listed: hands 101,
            // 105 and 103 give 105 for the next request.
            last = std::max<qint64>(last, hand.attribute("handid").as_llong());
            std::ostringstream content;
            for (pugi::xml_node n = hand.first_child(); n; n = n.next_sibling())
                n.print(content, "", pugi::format_raw | pugi::format_no_declaration);
            const std::int64_t started = hand.attribute("started").as_llong();
            const std::string text = HandHistoryText::Format(content.str(), started, me);
            // A hand the formatter returns as empty is neither written nor counted in FHands.
            if (text.empty())
                continue;
            const QString file = QString::fromStdString(
                HandHistoryText::FileName(hand.attribute("tablename").as_string(), started));
            std::string &body = FTexts[file];
            // Hands that share a file name are joined with HandHistoryText::Separator; the first
            // one gets none.
            body += (body.empty() ? "" : HandHistoryText::Separator) + text;
            ++FHands;
        }
        // A page with more=1 but no positive hand id ends the export here instead of asking again
        // with the same cursor.
        if (Node.attribute("more").as_int() == 1 && last > 0) {
            if (!RequestPage(last))
                Fail(QStringLiteral("The request could not be sent."));
            return;
        }
        int files = 0;
        // Files are written only after the last page; writing stops at the first file that fails,
        // and files already committed stay on disk.
        if (!WriteFiles(files)) {
            Fail(QStringLiteral("The files could not be written to ") + FFolder);
            return;
        }
        FRunning = false;
        FTexts.clear();
        OnExportDone(files, FHands, FFolder);
    } catch (const std::exception &Error) {
        Fail(QString::fromLocal8Bit(Error.what()));
    }
}

bool HandHistoryExport::WriteFiles(int &Files)
{
    QDir dir(FFolder);
    if (!dir.mkpath(QStringLiteral(".")))
        return false;
    for (const auto &[name, text] : FTexts) {
        QSaveFile out(dir.filePath(name));
        const QByteArray bytes = QByteArray::fromStdString(text);
        // QSaveFile replaces the target only on commit, so a short write leaves any earlier file
        // untouched.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            return false;
        ++Files;
    }
    return true;
}

} // namespace cr
