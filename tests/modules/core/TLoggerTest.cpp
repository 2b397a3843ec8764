#include "core/TLogger.h"

#include "core/TDataList.h"
#include "core/TSettingsStore.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

QString ReadText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

const QString Stamp = QStringLiteral(R"(\[\d\d/\d\d/\d{4}( \d\d:\d\d:\d\d\.\d{3})?\] )");

class TLoggerTest : public ::testing::Test {
protected:
    void Open(std::initializer_list<std::pair<const char *, const char *>> settings = {})
    {
        TDataList tree;
        for (const auto &[name, value] : settings)
            tree.SetString(name, value);
        FLogger.Open(FDir.path(), tree);
    }
    QString Main() const { return ReadText(FDir.filePath("DAZ.log")); }
    QString Process() const { return ReadText(FDir.filePath("Process.log")); }

    QTemporaryDir FDir;
    TLogger FLogger;
};

} // namespace

TEST_F(TLoggerTest, EveryEntryIsPrecededByAnEmptyLine)
{
    FLogger.Log("before open is dropped", 1);
    Open();
    FLogger.Log("SessionModule.StartApplication", 1);
    FLogger.Log("second entry", 2);
    const QRegularExpression expected(QStringLiteral("^\r\n") + Stamp +
                                      "SessionModule\\.StartApplication\r\n\r\n" + Stamp +
                                      "second entry\r\n$");
    EXPECT_TRUE(expected.match(Main()).hasMatch()) << Main().toStdString();
    EXPECT_EQ(Process(), "");
    EXPECT_EQ(FLogger.MainLogName(), FDir.filePath("DAZ.log"));
}

TEST_F(TLoggerTest, ProcessLinesGoToBothFiles)
{
    Open();
    FLogger.Log("ProcessModule relay", 3, true);
    const QRegularExpression expected(QStringLiteral("^\r\n") + Stamp + "ProcessModule relay\r\n$");
    EXPECT_TRUE(expected.match(Main()).hasMatch()) << Main().toStdString();
    EXPECT_TRUE(expected.match(Process()).hasMatch()) << Process().toStdString();
}

TEST_F(TLoggerTest, XmlIsReindentedOnlyInDiagnosticsWithFormatXML)
{
    const QString nested = "<object name=\"lobby\"><command a=\"1\"><item id=\"2\"/></command></object>";
    const QString broken = "<object><unclosed></object>";

    Open({{"Logging", "1"}, {"FormatXML", "true"}});
    FLogger.Log(nested, 2);
    const QString indented = Main();
    EXPECT_FALSE(QRegularExpression(Stamp).match(indented).hasMatch()) << indented.toStdString();
    EXPECT_TRUE(
        indented.contains("\r\n<object name=\"lobby\">\r\n  <command a=\"1\">\r\n    <item id=\"2\" />\r\n"
                          "  </command>\r\n</object>\r\n"))
        << indented.toStdString();

    QFile::remove(FDir.filePath("DAZ.log"));
    FLogger.Log(broken, 2);
    const QRegularExpression failed(QStringLiteral("^\r\n") + Stamp +
                                    "[^:\\r\\n]+:" + QRegularExpression::escape(broken) + "\r\n$");
    EXPECT_TRUE(failed.match(Main()).hasMatch()) << Main().toStdString();

    TLogger plain;
    TDataList off;
    off.SetString("Logging", "0");
    off.SetString("FormatXML", "1");
    QTemporaryDir other;
    plain.Open(other.path(), off);
    plain.Log(nested, 2);
    const QRegularExpression oneLine(QStringLiteral("^\r\n") + Stamp + QRegularExpression::escape(nested) +
                                     "\r\n$");
    EXPECT_TRUE(oneLine.match(ReadText(other.filePath("DAZ.log"))).hasMatch());
}

TEST_F(TLoggerTest, LevelsAboveTheCurrentOneAreSkipped)
{
    Open({{"LogLevel", "1"}});
    FLogger.Log("detail", 3);
    FLogger.Log("failure", 1);
    EXPECT_FALSE(Main().contains("detail"));
    EXPECT_TRUE(Main().contains("failure"));

    FLogger.SetLevel(0);
    FLogger.Log("nothing at level zero", 1);
    EXPECT_FALSE(Main().contains("nothing"));
}

TEST_F(TLoggerTest, UnwritableFolderLosesLinesWithoutErrors)
{
    QFile blocker(FDir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TDataList settings;
    FLogger.Open(FDir.filePath("not-a-folder/logs"), settings);
    EXPECT_NO_THROW(FLogger.Log("lost", 1, true));
    EXPECT_NO_THROW(FLogger.Flush());
    EXPECT_NO_THROW(FLogger.Close());
    EXPECT_FALSE(QFile::exists(FDir.filePath("not-a-folder/logs/DAZ.log")));
}

TEST_F(TLoggerTest, DeletedLogStartsAfresh)
{
    Open();
    FLogger.Log("first run line", 1);
    FLogger.DeleteMainLog();
    EXPECT_FALSE(QFile::exists(FDir.filePath("DAZ.log")));
    FLogger.Log("after delete", 1);
    // A file removed behind the logger's back is recreated too, not written while unlinked.
    QFile::remove(FDir.filePath("DAZ.log"));
    FLogger.Log("after external removal", 1);
    EXPECT_FALSE(Main().contains("first run line"));
    EXPECT_FALSE(Main().contains("after delete"));
    EXPECT_TRUE(Main().contains("after external removal"));
}

TEST_F(TLoggerTest, CloseLogsItsLastLineAndStopsTheTimer)
{
    Open();
    ASSERT_NE(FLogger.SaveTimer(), nullptr);
    EXPECT_TRUE(FLogger.SaveTimer()->isActive());
    EXPECT_EQ(FLogger.SaveTimer()->interval(), 500);
    FLogger.SaveTimerTimer();
    FLogger.Close();
    EXPECT_FALSE(FLogger.SaveTimer()->isActive());
    EXPECT_TRUE(Main().endsWith("] Logger.DataModuleDestroy\r\n"));
    FLogger.Log("after close", 1);
    EXPECT_FALSE(Main().contains("after close"));
}

TEST_F(TLoggerTest, ThreadsNeverInterleaveTheirLines)
{
    Open();
    constexpr int Threads = 8;
    constexpr int Lines = 300;
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([this, t] {
            for (int i = 0; i < Lines; ++i)
                FLogger.Log(QStringLiteral("worker %1 line %2 done").arg(t).arg(i), 2, i % 2 == 0);
        });
    }
    for (auto &w : workers)
        w.join();
    const QStringList lines = Main().split("\r\n");
    const QRegularExpression entry(QStringLiteral("^") + Stamp + R"(worker \d line \d+ done$)");
    int entries = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        ++entries;
        ASSERT_TRUE(entry.match(lines[i]).hasMatch()) << lines[i].toStdString();
        ASSERT_TRUE(lines[i - 1].isEmpty()) << "entry " << i << " not preceded by an empty line";
    }
    EXPECT_EQ(entries, Threads * Lines);
    EXPECT_EQ(Process().count("done"), Threads * Lines / 2);
}

TEST(TLoggerFormat, TimeStamp)
{
    EXPECT_EQ(TLogger::TimeStamp(QDateTime(QDate(2007, 3, 5), QTime(14, 3, 9, 7))),
              "03/05/2007 14:03:09.007");
    EXPECT_EQ(TLogger::TimeStamp(QDateTime(QDate(2007, 3, 5), QTime(0, 0, 0, 1))), "03/05/2007 00:00:00.001");
    EXPECT_EQ(TLogger::TimeStamp(QDateTime(QDate(2007, 3, 5), QTime(0, 0))), "03/05/2007");
}

TEST(TLoggerFormat, SecretsAreMasked)
{
    const struct {
        const char *label;
        const char *message;
        const char *masked;
    } rows[] = {
        {"password", R"(<login loginname="bob" password="s3cret"/>)",
         R"(<login loginname="bob" password="********"/>)"},
        {"new and old", R"(<c oldpassword='a' NewPassword = "b"/>)",
         R"(<c oldpassword='********' NewPassword = "********"/>)"},
        {"card", R"(<deposit number="4111111111111111" cvv="123" amount="5"/>)",
         R"(<deposit number="********" cvv="********" amount="5"/>)"},
        {"magic word", R"(<connect magicword="k3y" sessionid="9"/>)",
         R"(<connect magicword="********" sessionid="9"/>)"},
        {"element form", "<password>abc</password>", "<password>********</password>"},
        {"unterminated value", R"(<a password="abc)", R"(<a password="********)"},
        {"similar names stay", R"(<a phonenumber="5" passwordhint="x"/>)",
         R"(<a phonenumber="5" passwordhint="x"/>)"},
        {"plain text", "UserModule.Do_Login failed", "UserModule.Do_Login failed"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(TLogger::MaskSecrets(QString::fromUtf8(row.message)), QString::fromUtf8(row.masked));
    }
}

TEST_F(TLoggerTest, MaskingAppliesToWrittenLines)
{
    Open();
    FLogger.Log(R"(<object name="user"><uslogin password="hunter2"/></object>)", 2);
    EXPECT_FALSE(Main().contains("hunter2"));
    EXPECT_TRUE(Main().contains(R"(password="********")"));
}

TEST(TLoggerDiagnostics, NeedsLoggingAndTheAccessCode)
{
    const QString code = "R8W3N6Y1L4P9Z2X7C5V0B3M8Q1T6K4J9H2G7F5D0S3A8E1U6W4R9";
    const struct {
        const char *label;
        const char *logging;
        QString entered;
        bool expected;
    } rows[] = {
        {"both", "1", code, true},
        {"logging true word", "TRUE", code, true},
        {"logging off", "0", code, false},
        {"wrong code", "1", code.left(51) + "X", false},
        {"code in lower case", "1", code.toLower(), false},
        {"no code", "1", "", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        TDataList settings;
        TSettingsStore::ApplyDefaults(settings);
        settings.SetString("Logging", row.logging);
        settings.SetString(TSettingsStore::LoggingCode, row.entered);
        EXPECT_EQ(TLogger::IsDiagnosticsMode(settings), row.expected);
    }
}
