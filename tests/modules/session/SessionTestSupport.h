// A session module with the connection, parser and file manager it talks to, in a
// temporary data folder, the session protocol joining them, message boxes recorded and the
// application's end recorded instead of performed.
#pragma once

#include "core/AppOptions.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TSessionModule.h"
#include "files/TFileManagerModule.h"
#include "net/TParserModule.h"
#include "net/TSessionProtocol.h"
#include "net/TTCPSocketModule.h"

#include "RecordingPresenter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace sessiontest {

inline QString DataFile(const char *Name)
{
    return QStringLiteral(CR_TEST_DATA_DIR "/session/") + QLatin1String(Name);
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        cr::AppOptions::SetDataDir(dir.path() + QLatin1Char('/'));
        cr::AppOptions::SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session = std::make_unique<TSessionModule>();
        SessionModule = session.get();
        Logger.Open(dir.path(), session->Settings());
        session->QuitApplication = [this] { ++quits; };
        session->OnShowExitWindow.Set(nullptr, [this] { ++exitWindows; });
        connection = std::make_unique<TTCPSocketModule>();
        parser = std::make_unique<TParserModule>();
        files = std::make_unique<TFileManagerModule>(dir.path() + QLatin1Char('/'));
        protocol = std::make_unique<TSessionProtocol>();
        files->SetRequests({[this] {
                                ++systemFileRequests;
                                return systemFilesSent;
                            },
                            nullptr, nullptr});
    }

    void TearDown() override
    {
        // Taking the connection down must not start a reconnect.
        session->SetState(ssTerminating);
        protocol.reset();
        files.reset();
        parser.reset();
        connection.reset();
        Logger.Close();
        SessionModule = nullptr;
        session.reset();
        cr::AppOptions::Reset();
    }

    TDataList &Settings() { return session->Settings(); }

    // Routes one reply object as if it had arrived from the server.
    void Receive(const std::string &Xml) { parser->RunCommand(Xml); }

    // The texts of the message boxes shown so far, of one kind.
    std::vector<QString> Shown(TMessagePresenter::Kind Kind) const
    {
        std::vector<QString> texts;
        for (const auto &box : presenter.shown)
            if (box.kind == Kind)
                texts.push_back(box.text);
        return texts;
    }

    QTemporaryDir dir;
    RecordingPresenter presenter;
    std::unique_ptr<TSessionModule> session;
    std::unique_ptr<TTCPSocketModule> connection;
    std::unique_ptr<TParserModule> parser;
    std::unique_ptr<TFileManagerModule> files;
    std::unique_ptr<TSessionProtocol> protocol;
    int quits = 0;
    int exitWindows = 0;
    int systemFileRequests = 0;
    bool systemFilesSent = true;
};

inline const QString UnreachableText = QStringLiteral(
    "CorvalenPoker Servers are unreachable at this time because of network problems or other technical "
    "reasons. Please try connecting again and if this error continues, contact Support.");
inline const QString UpdateFailedText = QStringLiteral(
    "Software updating has failed. Please try updating again and if this error continues, contact support.");
inline const QString GraphicsFailedText = QStringLiteral(
    "Graphic files updating has failed. Please try updating again and if this error continues, "
    "contact support.");

} // namespace sessiontest
