#pragma once

#include "core/TEventSlot.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <map>

#include <pugixml.hpp>

namespace cr {

// Exports the player's hands of a period as hand-history text files, one per table and
// day, in the layout tracking tools import. The server sends the hands as the player saw
// them, a page at a time ("apgethandrecords"); each is written with the same writer the
// server uses for mailed histories. The files are written when the last page is in, each
// replaced atomically.
class HandHistoryExport : public QObject {
    Q_OBJECT
public:
    // Sends one page request; false when it could not be sent.
    using PageRequest = std::function<bool(const QString &FromDay, const QString &ToDay, qint64 AfterHandID)>;

    explicit HandHistoryExport(QObject *parent = nullptr);
    ~HandHistoryExport() override;

    void SetRequest(PageRequest Request) { FRequest = std::move(Request); }
    void SetUserID(std::function<int()> Source) { FUserID = std::move(Source); }

    // The folder exports go to unless the player picks another.
    static QString DefaultFolder();
    // Starts an export of the days From to To (UTC days, both included) into Folder.
    // False when one is already running or the request could not be sent.
    bool Start(const QDate &From, const QDate &To, const QString &Folder);
    bool Running() const { return FRunning; }
    // The server's page.
    void Run_GetHandRecords(const pugi::xml_node &Node);

    // Files written, hands written, the folder.
    TEventSlot<int, int, QString> OnExportDone;
    TEventSlot<QString> OnExportFailed;

private:
    void Fail(const QString &Text);
    bool RequestPage(qint64 After);
    bool WriteFiles(int &Files);

    PageRequest FRequest;
    std::function<int()> FUserID;
    bool FRunning = false;
    QDate FFrom;
    QDate FTo;
    QString FFolder;
    int FHands = 0;
    std::map<QString, std::string> FTexts; // file name -> its hands
};

} // namespace cr

// The application's hand-history export (null outside its lifetime).
extern cr::HandHistoryExport *HandHistoryExporter;
