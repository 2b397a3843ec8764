// A lobby module on a session module in a temporary data folder, with its requests
// recorded instead of sent, and helpers to feed it replies.
#pragma once

#include "core/AppOptions.h"
#include "core/TDataList.h"
#include "core/TSessionModule.h"
#include "lobby/TLobbyModule.h"

#include "RecordingPresenter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>
#include <ostream>
#include <vector>

// Readable QString values in failure messages.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace lobbytest {

// CR_TEST_DATA_DIR comes from the build; lobby reply files live in its lobby subfolder.
inline QString DataFile(const char *Name)
{
    return QStringLiteral(CR_TEST_DATA_DIR "/lobby/") + QLatin1String(Name);
}

// Gives each test a fresh session and lobby over a temporary data folder and settings file. Lobby
// requests are recorded as text in sent, and replies are pushed straight into RunCommand.
class LobbyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp stops the test before any module is built over a missing
        // folder.
        ASSERT_TRUE(dir.isValid());
        // The data folder is given with a trailing slash.
        cr::AppOptions::SetDataDir(dir.path() + QLatin1Char('/'));
        cr::AppOptions::SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session = std::make_unique<TSessionModule>();
        // The global SessionModule points at this session before the lobby is constructed, and
        // TearDown clears it again.
        SessionModule = session.get();
        lobby = std::make_unique<TLobbyModule>();
        // Replaces every outgoing request with a recorder, so tests check what would be sent
        // without any connection.
        lobby->SetRequests(RecordingRequests());
    }

    void TearDown() override
    {
        // The lobby is destroyed first and the global is cleared before the session goes, so the
        // global never points at a freed session while the lobby lives.
        lobby.reset();
        SessionModule = nullptr;
        session.reset();
        // Resets the options so the next test starts from its own folder and settings file.
        cr::AppOptions::Reset();
    }

    // Each request as "<command> <arguments>".
    TLobbyModule::Requests RecordingRequests()
    {
        TLobbyModule::Requests r;
        // Each recorder returns true, so the lobby treats every request as sent.
        auto record = [this](QString Text) {
            sent.push_back(std::move(Text));
            return true;
        };
        r.UpdateSummary = [record] { return record(QStringLiteral("apupdatesummary")); };
        r.UpdateLobby = [record](int Sub, int Process) {
            return record(QStringLiteral("refresh %1 %2").arg(Sub).arg(Process));
        };
        r.GetProcesses = [record](int Sub) { return record(QStringLiteral("apgetprocesses %1").arg(Sub)); };
        r.GetProcessInfo = [record](int ID) { return record(QStringLiteral("apgetprocessinfo %1").arg(ID)); };
        r.GetTournaments = [record](int Sub) {
            return record(QStringLiteral("togettournaments %1").arg(Sub));
        };
        r.GetTournamentInfo = [record](int ID) {
            return record(QStringLiteral("togettournamentinfo %1").arg(ID));
        };
        // Only the subject is recorded; the message body is ignored.
        r.CustomSupport = [record](const QString &Subject, const QString &) {
            return record(QStringLiteral("apcustomsupport ") + Subject);
        };
        r.GetBalanceInfo = [record] { return record(QStringLiteral("aogetbalanceinfo")); };
        return r;
    }

    // Routes one reply object (text of an <object name="lobby"> element).
    void Reply(const QString &Xml)
    {
        pugi::xml_document doc;
        // A fatal assertion here returns from Reply only, so the test continues past a bad reply
        // unless it checks for failure.
        ASSERT_TRUE(doc.load_string(Xml.toUtf8().constData())) << Xml.toStdString();
        // The root element, the <object name="lobby"> node, is what the lobby's command handler
        // takes.
        lobby->RunCommand(doc.document_element());
    }

    void ReplyFile(const char *Name)
    {
        QFile file(DataFile(Name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << Name;
        Reply(QString::fromUtf8(file.readAll()));
    }

    // Statistics and categories, then the Hold'em list shown.
    void ShowHoldem()
    {
        // The order matters: categories from the synchronisation reply, then the table filter and
        // subcategory 1, then its list. Clearing sent afterwards means tests see only their own
        // requests.
        ReplyFile("sync.xml");
        lobby->SetTournamentFilter(false);
        lobby->SelectSubCategory(1);
        ReplyFile("holdem.xml");
        sent.clear();
    }

    void SetSetting(const char *Name, bool On) { session->Settings().SetBoolean(QLatin1String(Name), On); }

    std::vector<int> RowIDs() const
    {
        std::vector<int> ids;
        // With no process list yet, the result is empty rather than a failure.
        if (const TDataList *rows = lobby->Processes()) {
            for (int i = 0; i < rows->ChildCount(); ++i)
                ids.push_back(rows->GetChild(i)->ID());
        }
        return ids;
    }

    TDataList *Subcategory(int ID) const
    {
        TDataList *category = lobby->CurrentCategory();
        // Looks only in the current category; null when there is no category or no such child.
        return category ? category->FindChild(ID) : nullptr;
    }

    QTemporaryDir dir;
    std::unique_ptr<TSessionModule> session;
    std::unique_ptr<TLobbyModule> lobby;
    // Lives as long as the test and records what the modules would show.
    RecordingPresenter presenter;
    // Requests in the order they were made, as command and arguments.
    std::vector<QString> sent;
};

} // namespace lobbytest
