/*
 * Checks how the data folder and settings file are chosen: by default the folder beside the
 * executable with no settings file, and otherwise from "--opt value" or "--opt=value" arguments or
 * from the setters, with paths made absolute. The options are held through static calls, so the
 * fixture resets them after each test to keep values from carrying over.
 */
#include "core/AppOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AppOptionsTest : public ::testing::Test {
protected:
    void TearDown() override { cr::AppOptions::Reset(); }
};

} // namespace

TEST_F(AppOptionsTest, DefaultsToTheExecutableFolder)
{
    EXPECT_EQ(cr::AppOptions::DataDir(), QCoreApplication::applicationDirPath() + "/");
    EXPECT_TRUE(cr::AppOptions::SettingsFile().isEmpty());
}

TEST_F(AppOptionsTest, ParsesBothOptionForms)
{
    QTemporaryDir dir;
    const QString data = dir.filePath("data/nested");
    // "-platform offscreen" is an unrelated option and is skipped; the named data folder is
    // created if missing.
    cr::AppOptions::Parse({"corvalenpoker", "-platform", "offscreen", "--data-dir", data,
                           "--settings=" + dir.filePath("s.ini")});
    EXPECT_EQ(cr::AppOptions::DataDir(), data + "/");
    EXPECT_TRUE(QDir(data).exists()) << "a named data folder is created";
    EXPECT_EQ(cr::AppOptions::SettingsFile(), dir.filePath("s.ini"));

    // The "./" is collapsed and the trailing slash is not doubled. "--settings" with no value
    // after it leaves the earlier file in place.
    cr::AppOptions::Parse({"corvalenpoker", "--data-dir=" + dir.path() + "/./data/", "--settings"});
    EXPECT_EQ(cr::AppOptions::DataDir(), dir.filePath("data") + "/");
    EXPECT_EQ(cr::AppOptions::SettingsFile(), dir.filePath("s.ini"))
        << "an option without its value is ignored";
}

TEST_F(AppOptionsTest, RelativePathsBecomeAbsolute)
{
    cr::AppOptions::SetDataDir("relative");
    EXPECT_EQ(cr::AppOptions::DataDir(), QDir::current().absoluteFilePath("relative") + "/");
    cr::AppOptions::SetSettingsFile("s.ini");
    EXPECT_EQ(cr::AppOptions::SettingsFile(), QDir::current().absoluteFilePath("s.ini"));
}
