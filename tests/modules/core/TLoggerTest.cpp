/*
 * Tests TLogger against a temporary folder. Each test opens the logger on that folder with
 * settings built into a TDataList, logs entries, and reads DAZ.log and Process.log back. Entries
 * are buffered, so the fixture's readers run the save timer's handler before reading. The static
 * helpers TimeStamp, MaskSecrets and IsDiagnosticsMode are checked on their own, and parameter
 * tables cover secret masking and UTF-8 input. Separate tests cover rotation at the size limit,
 * writes from many threads and the order of buffered and immediate writes.
 */
#include "core/TLogger.h"

#include "core/TDataList.h"
#include "core/TSettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Returns an empty string when the file is missing, so a Process.log that was never created
// compares equal to "".
QString ReadText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Matches the bracketed stamp before each entry. The time part is optional because TimeStamp
// leaves it out at exact midnight, as the TimeStamp test shows.
const QString Stamp = QStringLiteral(R"(\[\d\d/\d\d/\d{4}( \d\d:\d\d:\d\d\.\d{3})?\] )");

class TLoggerTest : public ::testing::Test {
protected:
    // With no pairs, the logger is opened with an empty settings tree.
    void Open(std::initializer_list<std::pair<const char *, const char *>> settings = {})
    {
        TDataList tree;
        for (const auto &[name, value] : settings)
            tree.SetString(name, value);
        FLogger.Open(FDir.path(), tree);
    }
    // What is on disk once the save timer has written what was waiting.
    QString Main()
    {
        // Running the timer's handler writes the entries still waiting, so the read sees
        // everything logged so far.
        FLogger.SaveTimerTimer();
        return ReadText(FDir.filePath("DAZ.log"));
    }
    QString Process()
    {
        FLogger.SaveTimerTimer();
        return ReadText(FDir.filePath("Process.log"));
    }

    QTemporaryDir FDir;
    // Declared after FDir, so the logger is destroyed before the temporary folder is removed,
    // since members are destroyed in reverse order.
    TLogger FLogger;
};

} // namespace

TEST_F(TLoggerTest, EveryEntryIsPrecededByAnEmptyLine)
{
    // Logged before Open, so it must not reach the file; the regex is anchored at ^ to prove
    // nothing comes before the first entry.
    FLogger.Log("before open is dropped", 1);
    Open();
    FLogger.Log("SessionModule.StartApplication", 1);
    FLogger.Log("second entry", 2);
    // Each entry is written as an empty line, the stamp and the text, so the file starts with
    // "\r\n" and entries are separated by a blank line.
    const QRegularExpression expected(QStringLiteral("^\r\n") + Stamp +
                                      "SessionModule\\.StartApplication\r\n\r\n" + Stamp +
                                      "second entry\r\n$");
    EXPECT_TRUE(expected.match(Main()).hasMatch()) << Main().toStdString();
    // Without the process flag nothing reaches Process.log; whether it is absent or empty,
    // ReadText gives "".
    EXPECT_EQ(Process(), "");
    EXPECT_EQ(FLogger.MainLogName(), FDir.filePath("DAZ.log"));
}

TEST_F(TLoggerTest, ProcessLinesGoToBothFiles)
{
    Open();
    // The third argument true copies the entry into Process.log as well as DAZ.log.
    FLogger.Log("ProcessModule relay", 3, true);
    const QRegularExpression expected(QStringLiteral("^\r\n") + Stamp + "ProcessModule relay\r\n$");
    EXPECT_TRUE(expected.match(Main()).hasMatch()) << Main().toStdString();
    EXPECT_TRUE(expected.match(Process()).hasMatch()) << Process().toStdString();
}

TEST_F(TLoggerTest, XmlIsReindentedOnlyInDiagnosticsWithFormatXML)
{
    const QString nested = "<object name=\"lobby\"><command a=\"1\"><item id=\"2\"/></command></object>";
    const QString broken = "<object><unclosed></object>";

    // Logging and FormatXML are both on here; the second logger below shows FormatXML with Logging
    // off leaves XML on one line.
    Open({{"Logging", "1"}, {"FormatXML", "true"}});
    FLogger.Log(nested, 2);
    const QString indented = Main();
    // The re-indented entry is written without any stamp in the file.
    EXPECT_FALSE(QRegularExpression(Stamp).match(indented).hasMatch()) << indented.toStdString();
    EXPECT_TRUE(
        indented.contains("\r\n<object name=\"lobby\">\r\n  <command a=\"1\">\r\n    <item id=\"2\" />\r\n"
                          "  </command>\r\n</object>\r\n"))
        << indented.toStdString();

    // Removing the file leaves only the next entry to read; the logger recreates the file, as
    // DeletedLogStartsAfresh checks.
    QFile::remove(FDir.filePath("DAZ.log"));
    FLogger.Log(broken, 2);
    // XML that fails to parse is written on one stamped line: some text without a colon or line
    // break, a colon, then the message unchanged.
    const QRegularExpression failed(QStringLiteral("^\r\n") + Stamp +
                                    "[^:\\r\\n]+:" + QRegularExpression::escape(broken) + "\r\n$");
    EXPECT_TRUE(failed.match(Main()).hasMatch()) << Main().toStdString();

    // A second logger in its own folder keeps its file apart from FLogger's.
    TLogger plain;
    TDataList off;
    off.SetString("Logging", "0");
    off.SetString("FormatXML", "1");
    QTemporaryDir other;
    plain.Open(other.path(), off);
    plain.Log(nested, 2);
    plain.Flush();
    const QRegularExpression oneLine(QStringLiteral("^\r\n") + Stamp + QRegularExpression::escape(nested) +
                                     "\r\n$");
    EXPECT_TRUE(oneLine.match(ReadText(other.filePath("DAZ.log"))).hasMatch());
}

TEST_F(TLoggerTest, LevelsAboveTheCurrentOneAreSkipped)
{
    // With LogLevel 1 a level 3 entry is dropped and a level 1 entry is kept.
    Open({{"LogLevel", "1"}});
    FLogger.Log("detail", 3);
    FLogger.Log("failure", 1);
    EXPECT_FALSE(Main().contains("detail"));
    EXPECT_TRUE(Main().contains("failure"));

    // Level 0 drops even level 1 entries.
    FLogger.SetLevel(0);
    FLogger.Log("nothing at level zero", 1);
    EXPECT_FALSE(Main().contains("nothing"));
}

TEST_F(TLoggerTest, UnwritableFolderLosesLinesWithoutErrors)
{
    // A plain file at this path makes the "not-a-folder/logs" folder impossible to create, so no
    // log file can be opened.
    QFile blocker(FDir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TDataList settings;
    FLogger.Open(FDir.filePath("not-a-folder/logs"), settings);
    // Logging, flushing and closing must carry on without throwing when no file is open.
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
    // "first run line" went with DeleteMainLog and "after delete" with the outside removal, so
    // only the last entry remains.
    EXPECT_FALSE(Main().contains("first run line"));
    EXPECT_FALSE(Main().contains("after delete"));
    EXPECT_TRUE(Main().contains("after external removal"));
}

TEST_F(TLoggerTest, CloseLogsItsLastLineAndStopsTheTimer)
{
    Open();
    // Open starts a save timer firing every 500 ms.
    ASSERT_NE(FLogger.SaveTimer(), nullptr);
    EXPECT_TRUE(FLogger.SaveTimer()->isActive());
    EXPECT_EQ(FLogger.SaveTimer()->interval(), 500);
    // Writes what is waiting first, so Close's own entry is the last thing in the file.
    FLogger.SaveTimerTimer();
    FLogger.Close();
    EXPECT_FALSE(FLogger.SaveTimer()->isActive());
    // Close logs "Logger.DataModuleDestroy" as its final entry and stops the timer.
    EXPECT_TRUE(Main().endsWith("] Logger.DataModuleDestroy\r\n"));
    // Entries logged after Close are dropped.
    FLogger.Log("after close", 1);
    EXPECT_FALSE(Main().contains("after close"));
}

TEST_F(TLoggerTest, ThreadsNeverInterleaveTheirLines)
{
    Open();
    // 8 threads × 300 lines give 2400 entries. Only the even-numbered lines, 1200 in all, are also
    // sent to Process.log.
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
    // Splitting on "\r\n" turns each blank separator line into an empty piece, so every non-empty
    // piece must be one whole entry.
    const QStringList lines = Main().split("\r\n");
    const QRegularExpression entry(QStringLiteral("^") + Stamp + R"(worker \d line \d+ done$)");
    int entries = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        ++entries;
        ASSERT_TRUE(entry.match(lines[i]).hasMatch()) << lines[i].toStdString();
        // A non-empty piece directly before an entry would mean another thread's text landed
        // between the separator and the entry.
        ASSERT_TRUE(lines[i - 1].isEmpty()) << "entry " << i << " not preceded by an empty line";
    }
    EXPECT_EQ(entries, Threads * Lines);
    EXPECT_EQ(Process().count("done"), Threads * Lines / 2);
}

TEST(TLoggerFormat, TimeStamp)
{
    // TimeStamp writes month/day/year with zero padding and milliseconds in three digits, so 7 ms
    // becomes ".007".
    EXPECT_EQ(TLogger::TimeStamp(QDateTime(QDate(2007, 3, 5), QTime(14, 3, 9, 7))),
              "03/05/2007 14:03:09.007");
    EXPECT_EQ(TLogger::TimeStamp(QDateTime(QDate(2007, 3, 5), QTime(0, 0, 0, 1))), "03/05/2007 00:00:00.001");
    // At exactly midnight with zero milliseconds the time is left out; one millisecond later it is
    // kept.
    EXPECT_EQ(TLogger::TimeStamp(QDateTime(QDate(2007, 3, 5), QTime(0, 0))), "03/05/2007");
}

// The label names the test instance, message is the input to MaskSecrets, and masked is the
// expected output.
struct MaskRow {
    const char *label;
    const char *message;
    const char *masked;
};

class MaskSecretsTest : public ::testing::TestWithParam<MaskRow> {};

TEST_P(MaskSecretsTest, SecretsAreMaskedWhateverTheirForm)
{
    // Compared as std::string so a failure prints both texts.
    EXPECT_EQ(TLogger::MaskSecrets(QString::fromUtf8(GetParam().message)).toStdString(), GetParam().masked);
}

// Well-formed messages are masked on their parsed form and written back canonically when
// something was masked; other text gets the scan.
const MaskRow maskRows[] = {
    {"Attribute", R"(<login loginname="bob" password="s3cret"/>)",
     R"(<login loginname="bob" password="********"/>)"},
    {"SpacesAroundEquals", R"(<uslogin loginname="bob" password = "s3cret"/>)",
     R"(<uslogin loginname="bob" password="********"/>)"},
    {"CardWithSpacesAndSingleQuotes", R"(<aodeposit number = "4111111111111111" cvv ='123' amount="5"/>)",
     R"(<aodeposit number="********" cvv="********" amount="5"/>)"},
    {"TabsAndLineBreaksAroundEquals", "<c newpassword\n=\t'x' oldpassword\r\n= \"y\"/>",
     R"(<c newpassword="********" oldpassword="********"/>)"},
    {"NamesInAnyCase", R"(<c NewPassword="b" CVV="1" MagicWord="k"/>)",
     R"(<c NewPassword="********" CVV="********" MagicWord="********"/>)"},
    {"InsideTheEnvelope",
     R"(<objects><object name="user"><uslogin password = "p" x="1"/></object></objects>)",
     R"(<objects><object name="user"><uslogin password="********" x="1"/></object></objects>)"},
    {"MagicWordInConnectReply", R"(<connect magicword="k3y" sessionid="9"/>)",
     R"(<connect magicword="********" sessionid="9"/>)"},
    {"NamespacePrefix", R"(<a xmlns:x="u" x:password="p"/>)", R"(<a xmlns:x="u" x:password="********"/>)"},
    {"ElementForm", "<password>abc</password>", "<password>********</password>"},
    {"ElementWithCData", "<card><number><![CDATA[4111111111111111]]></number></card>",
     "<card><number>********</number></card>"},
    {"EscapedRequestInAnAttribute", R"(<log text="&lt;login password=&quot;s3&quot;/&gt;"/>)",
     R"(<log text="&lt;login password=&quot;********&quot;/>"/>)"},
    {"SimilarNamesKeepTheMessageAsItWas", R"(<a phonenumber = '5' passwordhint="x"/>)",
     R"(<a phonenumber = '5' passwordhint="x"/>)"},
    {"UnterminatedValue", R"(<a password="abc)", R"(<a password="********)"},
    {"PrefixedRelayLine", R"(%1203,7*<gaaction><chat password = 'x' cvv= "1"/></gaaction>)",
     R"(%1203,7*<gaaction><chat password = '********' cvv= "********"/></gaaction>)"},
    {"TruncatedElement", "<deposit><number>4111111111111111</number><cvv>12",
     "<deposit><number>********</number><cvv>12"},
    {"UnquotedInText", "login failed for password=abc after 3 tries",
     "login failed for password=******** after 3 tries"},
    {"PlainText", "UserModule.Do_Login failed", "UserModule.Do_Login failed"},
    {"UploadTokenInLoginReply", R"(<uologin result="0" userid="7" uploadtoken="9f2c41aa"/>)",
     R"(<uologin result="0" userid="7" uploadtoken="********"/>)"},
    {"UploadTokenInText", "upload refused, uploadtoken=9f2c41aa expired",
     "upload refused, uploadtoken=******** expired"},
};

// Each label becomes the test's name, so labels must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Forms, MaskSecretsTest, ::testing::ValuesIn(maskRows),
                         [](const auto &Info) { return std::string(Info.param.label); });

TEST_F(TLoggerTest, MaskingAppliesToWrittenLines)
{
    Open({{"Logging", "1"}, {"FormatXML", "1"}});
    // The first entry also goes to Process.log, so masking is checked in both files; the written
    // form has no spaces around "=".
    FLogger.Log(R"(<object name="user"><uslogin password = "hunter2"/></object>)", 2, true);
    FLogger.Log(R"(<object name="cashier"><aodeposit number ='4111111111111111' cvv = "737"/></object>)", 2);
    for (const QString &text : {Main(), Process()}) {
        EXPECT_FALSE(text.contains("hunter2")) << text.toStdString();
        EXPECT_TRUE(text.contains(R"(password="********")")) << text.toStdString();
    }
    // The second entry has no process flag, so its card number and cvv are checked only in
    // DAZ.log.
    EXPECT_FALSE(Main().contains("4111111111111111"));
    EXPECT_FALSE(Main().contains("737"));
}

TEST_F(TLoggerTest, FilesRotateToOneOlderFileAtTheSizeLimit)
{
    Open();
    // Each entry is about 130 bytes: 100 characters of text, a 26-character stamp and 4 line-break
    // bytes. 120 entries make about 15600 bytes, so the files rotate many times over the 2000-byte
    // limit.
    constexpr qint64 Limit = 2000;
    FLogger.SetSizeLimit(Limit);
    const QString filler(90, QLatin1Char('x'));
    constexpr int Entries = 120;
    for (int i = 0; i < Entries; ++i)
        FLogger.Log(QStringLiteral("entry %1 ").arg(i, 3, 10, QLatin1Char('0')) + filler, 1, i % 2 == 0);

    // One entry is a little over 120 bytes with its stamp and line breaks.
    constexpr qint64 OneEntry = 160;
    for (const char *name : {"DAZ.log", "Process.log"}) {
        SCOPED_TRACE(name);
        const QFileInfo current(FDir.filePath(name));
        const QFileInfo older(FDir.filePath(QString::fromLatin1(name) + ".1"));
        ASSERT_TRUE(current.exists());
        ASSERT_TRUE(older.exists());
        // A file may go past the limit by at most one entry, and the older file may fall short of
        // it by at most one entry.
        EXPECT_LE(current.size(), Limit + OneEntry);
        EXPECT_LE(older.size(), Limit + OneEntry);
        EXPECT_GT(older.size(), Limit - OneEntry);
        // Only one older file is kept; no ".2" file appears.
        EXPECT_FALSE(QFile::exists(FDir.filePath(QString::fromLatin1(name) + ".2")));
    }
    // The two files hold the newest entries without a gap, and every entry is whole.
    const QString both = ReadText(FDir.filePath("DAZ.log.1")) + Main();
    const QRegularExpression entry(QStringLiteral("entry (\\d{3}) x{90}\r\n"));
    // -1 lets the first match have any number; each later match must be one more than the one
    // before.
    int expected = -1;
    for (auto it = entry.globalMatch(both); it.hasNext();) {
        const int n = it.next().captured(1).toInt();
        if (expected >= 0) {
            EXPECT_EQ(n, expected);
        }
        expected = n + 1;
    }
    // The last entry found must be 119, which leaves expected at 120.
    EXPECT_EQ(expected, Entries);
    // Rotation happens between entries, so the current file begins with an entry's leading empty
    // line.
    EXPECT_TRUE(Main().startsWith("\r\n["));

    // A fresh run's main log starts without the older file of the last run.
    FLogger.DeleteMainLog();
    // DeleteMainLog removes DAZ.log.1 too but leaves both Process.log files.
    EXPECT_FALSE(QFile::exists(FDir.filePath("DAZ.log.1")));
    EXPECT_TRUE(QFile::exists(FDir.filePath("Process.log.1")));
}

TEST_F(TLoggerTest, AnEntryLargerThanTheLimitStillGetsWritten)
{
    Open();
    // The 100-byte limit is below the 500-character entry, which is still written whole into a
    // fresh file, while "first" moves to DAZ.log.1.
    FLogger.SetSizeLimit(100);
    FLogger.Log("first", 1);
    FLogger.Log(QString(500, QLatin1Char('y')), 1);
    EXPECT_TRUE(Main().contains(QString(500, QLatin1Char('y'))));
    EXPECT_FALSE(Main().contains("first"));
    EXPECT_TRUE(ReadText(FDir.filePath("DAZ.log.1")).contains("first"));
}

TEST(TLoggerSizeSetting, LimitComesFromTheSettingInMegabytes)
{
    // Absent, zero, negative, non-numeric, fractional and oversized values all fall back to 20 MB.
    // Surrounding spaces are trimmed, so " 7 " gives 7 MB.
    constexpr qint64 MB = 1024 * 1024;
    const struct {
        const char *label;
        const char *value;
        qint64 expected;
    } rows[] = {
        {"absent", nullptr, 20 * MB},  {"five", "5", 5 * MB},        {"spaces", " 7 ", 7 * MB},
        {"zero", "0", 20 * MB},        {"negative", "-3", 20 * MB},  {"not a number", "lots", 20 * MB},
        {"absurd", "999999", 20 * MB}, {"fraction", "2.5", 20 * MB},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        QTemporaryDir dir;
        TDataList settings;
        if (row.value)
            settings.SetString("LogSizeLimitMB", row.value);
        TLogger logger;
        logger.Open(dir.path(), settings);
        EXPECT_EQ(logger.SizeLimit(), row.expected);
    }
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
    // Diagnostics mode needs a true Logging value, in any letter case, and the exact code. A code
    // differing in its last character or in letter case is refused, as is no code.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        TDataList settings;
        // Defaults fill every other setting, so only Logging and the entered code change between
        // rows.
        TSettingsStore::ApplyDefaults(settings);
        settings.SetString("Logging", row.logging);
        settings.SetString(TSettingsStore::LoggingCode, row.entered);
        EXPECT_EQ(TLogger::IsDiagnosticsMode(settings), row.expected);
    }
}

// A message logged as UTF-8 bytes (as it came off the wire) is written exactly as the same
// message logged as text: plain lines are copied, others converted and masked.
struct Utf8Row {
    const char *label;
    // Held as std::string so a row can carry bytes that are not valid UTF-8.
    std::string bytes;
};

class TLoggerUtf8Test : public TLoggerTest, public ::testing::WithParamInterface<Utf8Row> {};

TEST_P(TLoggerUtf8Test, WritesWhatTheTextFormWrites)
{
    const std::string &bytes = GetParam().bytes;
    Open();
    FLogger.LogUtf8(bytes, 2, true);
    // The "--" line separates the byte form from the text form, so the output splits into two
    // halves to compare.
    FLogger.Log(QStringLiteral("--"), 2, true);
    FLogger.Log(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())), 2, true);
    const QRegularExpression stamp(Stamp);
    for (QString text : {Main(), Process()}) {
        // The two stamps can differ in time, so they are removed before the halves are compared.
        text.remove(stamp);
        const QStringList halves = text.split(QStringLiteral("\r\n--\r\n"));
        ASSERT_EQ(halves.size(), 2) << text.toStdString();
        EXPECT_EQ(halves[0].toStdString(), halves[1].toStdString());
        // The secrets in the rows must be masked in both forms and in both files.
        EXPECT_FALSE(text.contains(QStringLiteral("s3cret")));
        EXPECT_FALSE(text.contains(QStringLiteral("9f2c41aa")));
    }
}

// Rows cover a plain reply, secrets in capitals, a token late in a long line, non-ASCII text,
// invalid UTF-8, a short literal and an empty message.
const Utf8Row utf8Rows[] = {
    {"PlainReply", R"(<object name="lobby"><apupdatesummary result="0" players="120"/></object>)"},
    {"PasswordAttribute", R"(<object name="user"><uslogin loginname="bob" password="s3cret"/></object>)"},
    {"SecretNameInCapitals", R"(<object name="user"><uslogin LOGINNAME="bob" PASSWORD="s3cret"/></object>)"},
    {"UploadTokenPastTheFirstBlocks",
     R"(<object name="user"><uologin result="0" userid="1234567" loginname="player" uploadtoken="9f2c41aa"/></object>)"},
    {"NonAsciiName", "<object name=\"user\"><uologin loginname=\"J\xc3\xbcrgen \xe2\x82\xac\"/></object>"},
    {"NonAsciiWithASecret", "<chat text=\"gr\xc3\xbc\xc3\x9f password=s3cret\"/>"},
    {"BrokenUtf8", "<chat text=\"a\xff\xfe b\"/>"},
    {"ShortLiteral", "ConnectionModule Receive:"},
    {"Empty", ""},
};

INSTANTIATE_TEST_SUITE_P(Forms, TLoggerUtf8Test, ::testing::ValuesIn(utf8Rows),
                         [](const auto &Info) { return std::string(Info.param.label); });

// Entries written by the 32 KB flushes, the level 1 flushes and the timer come out whole,
// in the order they were logged.
TEST_F(TLoggerTest, BufferedAndImmediateWritesKeepTheOrder)
{
    Open();
    // Each entry is about 80 bytes with stamp and line breaks, so 3000 make about 240 KB, several
    // times the 32 KB buffer.
    constexpr int Entries = 3000; // several buffer flushes
    for (int i = 0; i < Entries; ++i) {
        const std::string line = "entry " + std::to_string(i) + " " + std::string(40, 'x');
        // Entries 0, 500, … 2500 are level 1 and logged as text; the rest go through LogUtf8 at
        // level 3, so both paths and both kinds of write interleave.
        if (i % 500 == 0)
            FLogger.Log(QString::fromStdString(line), 1);
        else
            FLogger.LogUtf8(line, 3);
    }
    const QString text = Main();
    const QRegularExpression entry(QStringLiteral("\r\n") + Stamp + QStringLiteral("entry (?<n>\\d+) x{40}\r\n"));
    int expected = 0;
    // expected counts matches and must equal each entry's number, so a missing, repeated or
    // reordered entry fails at once.
    for (auto it = entry.globalMatch(text); it.hasNext(); ++expected)
        ASSERT_EQ(it.next().captured(QStringLiteral("n")).toInt(), expected);
    EXPECT_EQ(expected, Entries);
}
