#pragma once

#include "core/AppOptions.h"
#include "core/TSessionModule.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// A session module living in a temporary data folder with its own settings file, so
// window tests never touch the user's settings. Quitting is recorded, not done.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        cr::AppOptions::SetDataDir(FDir.path());
        cr::AppOptions::SetSettingsFile(FDir.filePath(QStringLiteral("settings.ini")));
        FSession = std::make_unique<TSessionModule>();
        SessionModule = FSession.get();
        SessionModule->QuitApplication = [this] { ++quitCalls; };
    }

    void TearDown() override
    {
        SessionModule = nullptr;
        FSession.reset();
        cr::AppOptions::Reset();
    }

    int quitCalls = 0;

private:
    QTemporaryDir FDir;
    std::unique_ptr<TSessionModule> FSession;
};
