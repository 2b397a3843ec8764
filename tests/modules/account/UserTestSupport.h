// A user module on a session module and a lobby module in a temporary data folder,
// with its requests recorded instead of sent and a clock the test moves.
#pragma once

#include "account/CredentialVault.h"
#include "account/TUserModule.h"
#include "core/AppOptions.h"
#include "core/TDataList.h"
#include "core/TSessionModule.h"
#include "lobby/TLobbyModule.h"

#include "RecordingPresenter.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <map>
#include <memory>
#include <ostream>

// Lets googletest print a QString in a failed assertion as quoted text; googletest finds this
// overload through argument-dependent lookup because it sits in the same (global) namespace as
// QString.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace usertest {

// A credential store in memory; Reachable false stands for a headless machine.
class MemoryVault final : public cr::CredentialVault {
public:
    // The return value says only whether the store could be reached, and Found says whether the
    // key is there. When Reachable is false, Found is false and Value is empty even if entries
    // holds the key. entries[Key] runs only when Found is true, so a lookup never inserts an empty
    // entry.
    bool Read(const QString &Key, QString &Value, bool &Found) override
    {
        Found = Reachable && entries.count(Key) > 0;
        Value = Found ? entries[Key] : QString();
        return Reachable;
    }
    // Changes entries only while the store is reachable. Otherwise it returns false and keeps the
    // map, so the caller sees the failure.
    bool Write(const QString &Key, const QString &Value) override
    {
        if (Reachable)
            entries[Key] = Value;
        return Reachable;
    }
    bool Remove(const QString &Key) override
    {
        if (Reachable)
            entries.erase(Key);
        return Reachable;
    }

    // Turning this off does not clear entries. A test can make the store unreachable and later
    // reachable again with the earlier values still in place.
    bool Reachable = true;
    std::map<QString, QString> entries;
};

class UserTest : public ::testing::Test {
protected:
    // The data folder and settings file are pointed at the temporary folder before any module is
    // built, so anything the modules write lands there. The global SessionModule is set to the new
    // session so code that reaches the session through it finds this one.
    void SetUp() override
    {
        // An ASSERT failure here returns from SetUp, and googletest then skips the test body.
        ASSERT_TRUE(dir.isValid());
        cr::AppOptions::SetDataDir(dir.path() + QLatin1Char('/'));
        cr::AppOptions::SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session = std::make_unique<TSessionModule>();
        SessionModule = session.get();
        // Replaces the session's quit action, so a test reads quit instead of the process ending.
        session->QuitApplication = [this] { quit = true; };
        lobby = std::make_unique<TLobbyModule>();
        MakeUser();
    }

    // Destroys the modules in the reverse order of creation. SessionModule is cleared before the
    // session is freed so the global never points at a destroyed object, and the options are reset
    // last.
    void TearDown() override
    {
        user.reset();
        lobby.reset();
        SessionModule = nullptr;
        session.reset();
        cr::AppOptions::Reset();
    }

    // A fresh user module (as on the next start) with no credential store.
    void MakeUser()
    {
        // Destroying the old module first means two user modules never exist at once. Plain
        // assignment would build the new one before freeing the old.
        user.reset();
        user = std::make_unique<TUserModule>();
        user->SetCredentialVault(nullptr);
        user->SetRequests(RecordingRequests());
        // These hooks read the fixture fields at call time through this, so a test that changes
        // now or playMoney affects the next call without rebuilding the module.
        user->Hooks().Now = [this] { return now; };
        user->Hooks().PlayMoneyTotal = [this] { return playMoney; };
        // Only label 2 has a name; every other label reads as empty.
        user->Hooks().NoteLabelName = [](int Label) {
            return Label == 2 ? QStringLiteral("Fish") : QString();
        };
    }

    // Each request appends one text line to sent and reports success. Register and UpdateProfile
    // record only some of their arguments; for example, Register for "bob" with SexID 1 records
    // "uoregister bob 1".
    TUserModule::Requests RecordingRequests()
    {
        TUserModule::Requests r;
        // Each request lambda holds its own copy of record, which captures this, so the requests
        // stay usable only while the fixture lives.
        auto record = [this](const QString &Text) {
            sent << Text;
            return true;
        };
        r.Login = [record](const QString &Name, const QString &Password) {
            // The two-argument arg fills %1 and %2 in one pass, so a name that contains "%2" is
            // not substituted a second time.
            return record(QStringLiteral("uologin %1 %2").arg(Name, Password));
        };
        r.Logout = [record] { return record(QStringLiteral("uologout")); };
        r.Register = [record](const QString &Name, const QString &, const QString &, const QString &,
                              const QString &, const QString &, bool, int SexID) {
            return record(QStringLiteral("uoregister %1 %2").arg(Name).arg(SexID));
        };
        r.GetProfile = [record] { return record(QStringLiteral("uogetprofile")); };
        r.GetStatistics = [record] { return record(QStringLiteral("uogetstatistics")); };
        r.GetBalanceInfo = [record] { return record(QStringLiteral("aogetbalanceinfo")); };
        r.GetMailingAddress = [record] { return record(QStringLiteral("aogetmailingaddress")); };
        r.ChangePassword = [record](const QString &New, const QString &Old) {
            return record(QStringLiteral("uochangepassword %1 %2").arg(New, Old));
        };
        r.UpdateProfile = [record](const QString &, const QString &, const QString &, bool, int Avatar,
                                   int Sex) {
            return record(QStringLiteral("uoupdateprofile avatar=%1 sex=%2").arg(Avatar).arg(Sex));
        };
        r.GetLeaderBoard = [record](const QString &Type) {
            return record(QStringLiteral("togetleaderboard ") + Type);
        };
        r.ChangeBalance = [record](int UserID) {
            return record(QStringLiteral("aochangebalance %1").arg(UserID));
        };
        return r;
    }

    // Feeds one reply object, e.g. Reply(R"(<uologin result="0" userid="5"/>)").
    void Reply(const char *Commands)
    {
        pugi::xml_document doc;
        // Wraps the commands in an object named "user", the form RunCommand expects. If the XML
        // fails to parse, the ASSERT returns from this helper only, and the test goes on.
        const std::string text = std::string("<object name=\"user\">") + Commands + "</object>";
        ASSERT_TRUE(doc.load_string(text.c_str()));
        user->RunCommand(doc.child("object"));
    }

    // Sends the login, then feeds a successful reply with user id 42. The assert stops only this
    // helper, so callers that depend on being logged in should check HasFatalFailure or Logged
    // themselves.
    void LogIn(const char *Name = "alice", const char *Password = "secret1", bool Remember = false)
    {
        user->Login(QString::fromLatin1(Name), QString::fromLatin1(Password), Remember);
        Reply(R"(<uologin result="0" userid="42"/>)");
        ASSERT_TRUE(user->Logged());
    }

    // Reads from the session's settings, which SetUp pointed at settings.ini in the temporary
    // folder.
    QString Setting(const char *Name) const { return session->Settings().GetString(QLatin1String(Name)); }

    // Declared first so it is destroyed last, after every member that may write into the folder.
    QTemporaryDir dir;
    // Declared before the modules, so it is built before them and outlives them.
    RecordingPresenter presenter;
    std::unique_ptr<TSessionModule> session;
    std::unique_ptr<TLobbyModule> lobby;
    std::unique_ptr<TUserModule> user;
    QStringList sent;
    // A test moves the module's clock by assigning this field; the Now hook returns it.
    TDateTime now = 46000.5;
    TCurrency playMoney;
    // Set only by the session's QuitApplication action installed in SetUp.
    bool quit = false;
};

} // namespace usertest
