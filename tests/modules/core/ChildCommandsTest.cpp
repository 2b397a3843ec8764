// The shared failure handler and the child-command dispatch every module's RunCommand uses.
#include "core/ChildCommands.h"
#include "core/Guarded.h"
#include "core/TDataList.h"
#include "core/TLogger.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

// Opens the main log in a throwaway directory at level 3 for the lifetime of one test, so each
// test reads only the lines its own calls wrote. The members are built before the constructor
// body, so the directory exists when Open runs. They are destroyed after the destructor body, so
// the logger is closed before the directory goes.
class MainLog {
public:
    MainLog()
    {
        Logger.Open(FDir.path(), FSettings);
        Logger.SetLevel(3);
    }
    ~MainLog() { Logger.Close(); }
    QString Text() const
    {
        // Flushes first so that lines still held by the logger reach the file before it is read.
        Logger.Flush();
        QFile file(Logger.MainLogName());
        // An unreadable file yields an empty text, which turns every contains check into false.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir FDir;
    TDataList FSettings;
};

// Records each call as "<handler> <element name>", in call order, so a row can check both which
// handler ran and for which child.
struct Recorder {
    QStringList Ran;
    void First(const pugi::xml_node &Node) { Ran << QStringLiteral("first ") + QLatin1String(Node.name()); }
    void Second(const pugi::xml_node &Node) { Ran << QStringLiteral("second ") + QLatin1String(Node.name()); }
    void Fails(const pugi::xml_node &) { throw std::runtime_error("bad reply"); }
};

using Handler = void (Recorder::*)(const pugi::xml_node &);
// Maps child element names to member handlers. RunChildCommands receives this table and the
// expectations show it calls the matching handler on the recorder.
constexpr std::array<std::pair<std::string_view, Handler>, 3> kTable{{
    {"apfirst", &Recorder::First},
    {"apsecond", &Recorder::Second},
    {"apfails", &Recorder::Fails},
}};

// One dispatch row. Reply is parsed and the children of its root are dispatched with Match. Ran is
// the expected call list, and Failed says whether the failure lines must appear in the log.
struct DispatchCase {
    const char *Name;
    const char *Reply;
    cr::NameMatch Match;
    QStringList Ran;
    bool Failed;
};

// Makes gtest print only the row name instead of the raw bytes of the struct.
void PrintTo(const DispatchCase &c, std::ostream *out)
{
    *out << c.Name;
}

class ChildCommandsTest : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(ChildCommandsTest, RunsTheHandlersTheNamesSelect)
{
    const DispatchCase &c = GetParam();
    MainLog log;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(c.Reply));
    Recorder recorder;
    // Per the rows: children run in document order; text nodes and unknown names are skipped;
    // Exact needs the same case; IgnoreCase lowers the element name first. A throwing handler
    // stops the children after it, so apsecond never runs.
    cr::RunChildCommands(recorder, doc.document_element(), kTable, "TestModule", c.Match);
    EXPECT_EQ(recorder.Ran, c.Ran);
    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("TestModule.RunCommand started")));
    // A failure leaves two lines, a "failed" line and one carrying the exception's message, both
    // prefixed with the module name.
    EXPECT_EQ(text.contains(QStringLiteral("TestModule.RunCommand failed")), c.Failed);
    EXPECT_EQ(text.contains(QStringLiteral("TestModule.RunCommand: bad reply")), c.Failed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ChildCommandsTest,
    ::testing::Values(DispatchCase{"ExactInOrder",
                                   "<object><apsecond/>text<apfirst/><apunknown/></object>",
                                   cr::NameMatch::Exact,
                                   {"second apsecond", "first apfirst"},
                                   false},
                      DispatchCase{"ExactSkipsOtherCase",
                                   "<object><APFIRST/><apsecond/></object>",
                                   cr::NameMatch::Exact,
                                   {"second apsecond"},
                                   false},
                      DispatchCase{"IgnoreCaseLowersTheName",
                                   "<object><APFirst/><apsecond/></object>",
                                   cr::NameMatch::IgnoreCase,
                                   {"first APFirst", "second apsecond"},
                                   false},
                      DispatchCase{"AFailureEndsTheReply",
                                   "<object><apfirst/><apfails/><apsecond/></object>",
                                   cr::NameMatch::Exact,
                                   {"first apfirst"},
                                   true}),
    [](const auto &info) { return std::string(info.param.Name); });

// Guarded returns true when the callable finishes and false when it throws. An exception that is
// not a std::exception, such as the int 7, is still caught and logged as failed.
TEST(Guarded, LogsTheFailureAndCarriesOn)
{
    MainLog log;
    EXPECT_TRUE(cr::Guarded("TestModule", "Works", [] {}));
    EXPECT_FALSE(cr::Guarded("TestModule", "Throws", [] { throw std::runtime_error("boom"); }));
    EXPECT_FALSE(cr::Guarded("TestModule", "ThrowsAnything", [] { throw 7; }));
    const QString text = log.Text();
    EXPECT_FALSE(text.contains(QStringLiteral("TestModule.Works failed")));
    EXPECT_TRUE(text.contains(QStringLiteral("TestModule.Throws failed")));
    EXPECT_TRUE(text.contains(QStringLiteral("TestModule.Throws: boom")));
    EXPECT_TRUE(text.contains(QStringLiteral("TestModule.ThrowsAnything failed")));
}

} // namespace
