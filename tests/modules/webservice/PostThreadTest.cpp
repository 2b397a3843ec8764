// The upload worker against a loopback SOAP service: the envelopes and the call sequence, the
// reports for each call failing in turn, and the log upload the lobby's command 46 starts.
#include "FakeSoapService.h"
#include "webservice/THTTPPostThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <gtest/gtest.h>

using crtest::FakeSoapService;
using Answer = FakeSoapService::Answer;

namespace {

// Runs the event loop in slices of up to 50 ms between checks of pred, so signals and network
// replies delivered to this thread can arrive. It returns false once ms milliseconds pass without
// pred holding.
template <class Pred> bool WaitFor(Pred pred, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Reports collects the OnResult strings in the order they came, Methods the call sequence with
// repeats collapsed, and Finished and Success come from the Finished signal.
struct Outcome {
    std::vector<QString> Reports;
    std::vector<QString> Methods;
    bool Finished = false;
    bool Success = false;
};

// Runs one upload to the end (the worker deletes itself) and returns what it did.
Outcome RunUpload(FakeSoapService &Service, bool UpdateAvatar, const QByteArray &Data,
                  bool WithCallback = true)
{
    // The worker's parent lives on the stack, so if the worker has not deleted itself by the time
    // this function returns, Qt deletes it together with owner.
    QObject owner;
    Outcome out;
    // Every call must carry the token given here: the first test checks each recorded call against
    // "7.token-abc".
    THTTPPostThread::Endpoint where{QStringLiteral("Svc"), QByteArray("7.token-abc"), nullptr};
    // A picture goes to the avatar folder as 7.jpg, and anything else goes to the log folder as
    // DAZ.pack. Both size arguments are the raw byte count, and the payload travels as base64
    // text.
    auto *worker = new THTTPPostThread(
        &owner, QStringLiteral("false"), UpdateAvatar, 7,
        UpdateAvatar ? QStringLiteral("Avatars/erin") : QStringLiteral("DAZLogs\\7"), Service.Host(),
        UpdateAvatar ? QStringLiteral("7.jpg") : QStringLiteral("DAZ.pack"), static_cast<int>(Data.size()),
        static_cast<int>(Data.size()), QString::fromLatin1(Data.toBase64()), where);
    // The QPointer turns null when the worker is destroyed; the wait below uses that to detect the
    // end of the upload.
    QPointer<THTTPPostThread> alive(worker);
    if (WithCallback)
        worker->SetOnResult([&](QObject *Sender, const QString &Result) {
            EXPECT_EQ(Sender, worker);
            out.Reports.push_back(Result);
        });
    QObject::connect(worker, &THTTPPostThread::Finished, [&](bool Success) {
        out.Finished = true;
        out.Success = Success;
    });
    EXPECT_TRUE(WaitFor([&] { return alive.isNull(); })) << "the worker never ended";
    // The network layer sends a request again once when the connection drops before any
    // answer; the worker itself makes each call once.
    for (const auto &c : Service.Calls)
        if (out.Methods.empty() || out.Methods.back() != c.Method)
            out.Methods.push_back(c.Method);
    return out;
}

// AllFour is the full order of calls for a picture; a log upload stops after the first three.
const std::vector<QString> AllFour{"StartPostFile", "PostFile", "EndPostFileArch", "UpdateAvatarData"};

TEST(PostThread, APictureGoesInFourCallsWithTheFixedEnvelopes)
{
    FakeSoapService service;
    service.Script = {{"StartPostFile", {Answer::Result, "srv-123.part"}},
                      {"PostFile", {Answer::Result, "true"}},
                      {"EndPostFileArch", {Answer::Result, "true"}},
                      {"UpdateAvatarData", {Answer::Result, "true"}}};
    const QByteArray data(10000, '\x5a');
    const Outcome out = RunUpload(service, true, data);
    EXPECT_EQ(out.Methods, AllFour);
    EXPECT_EQ(out.Reports, std::vector<QString>{"true"});
    EXPECT_TRUE(out.Success);

    const auto &calls = service.Calls;
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].Params.at("fileName"), "7.jpg");
    // Every later call names the file by what StartPostFile answered ("srv-123.part"), while
    // entryName and UpdateAvatarData keep the local name 7.jpg.
    EXPECT_EQ(calls[1].Params.at("fileName"), "srv-123.part");
    EXPECT_EQ(calls[1].Params.at("fileSize"), "10000");
    EXPECT_EQ(calls[1].Params.at("bufLen"), "10000");
    // Base64 turns every 3 bytes into 4 characters: 10000 bytes take ceil(10000 / 3) = 3334
    // groups, and 3334 × 4 = 13336 characters.
    EXPECT_EQ(calls[1].Params.at("buf").size(), 13336);
    EXPECT_EQ(calls[2].Params, (std::map<QString, QString>{{"subFolder", "Avatars/erin"},
                                                           {"fileName", "srv-123.part"},
                                                           {"entryName", "7.jpg"},
                                                           {"fileSize", "10000"},
                                                           {"origFileSize", "10000"},
                                                           {"IsFileArchive", "false"}}));
    EXPECT_EQ(calls[3].Params,
              (std::map<QString, QString>{{"UserID", "7"}, {"file", "7.jpg"}, {"size", "10000"}}));
    // The SOAPAction header of each call is the service namespace followed by the method name.
    for (const auto &c : calls) {
        EXPECT_EQ(c.SoapAction, "http://corvalenpoker/webservice/" + c.Method.toUtf8());
        EXPECT_EQ(c.Token, "7.token-abc");
        EXPECT_EQ(c.UserAgent, "Mozilla/4.0 (compatible; MSIE 6.0b; Windows NT 5.1)");
    }
    // The exact text of one envelope: no white space between the parts.
    EXPECT_EQ(calls[0].Body,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
              "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><StartPostFile "
              "xmlns=\"http://corvalenpoker/webservice/\"><fileName>7.jpg</fileName></StartPostFile>"
              "</soap:Body></soap:Envelope>");
}

// Envelope escapes &, < and > in the values. ParseResult reads the innermost text of a four-deep
// answer like this one, unescaping it, and returns no value when the text is not well-formed XML.
TEST(PostThread, EnvelopeValuesAreEscaped)
{
    const QByteArray body =
        THTTPPostThread::Envelope("EndPostFileArch", {{"subFolder", "Avatars/a&b<c>"}, {"fileName", "x"}});
    EXPECT_TRUE(body.contains("<subFolder>Avatars/a&amp;b&lt;c&gt;</subFolder>"));
    EXPECT_EQ(THTTPPostThread::ParseResult("<a><b><c><d>text &amp; more</d></c></b></a>"),
              std::optional<QString>("text & more"));
    EXPECT_FALSE(THTTPPostThread::ParseResult("not xml <").has_value());
}

// One failure scenario: which call misbehaves, how it misbehaves, and the calls and reports
// expected as a result.
struct FailCase {
    const char *Name;
    const char *Method; // the call that fails
    Answer How;
    std::vector<QString> Methods; // calls made
    std::vector<QString> Reports;
};

class PostThreadFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(PostThreadFailure, EndsTheUploadAndReportsAsItShould)
{
    FakeSoapService service;
    service.Script = {{"StartPostFile", {Answer::Result, "srv.part"}},
                      {"PostFile", {Answer::Result, "true"}},
                      {"EndPostFileArch", {Answer::Result, "true"}},
                      {"UpdateAvatarData", {Answer::Result, "true"}}};
    // Only the failing method's answer is replaced; with Answer::Result this means the call
    // answers "false" as a normal result.
    service.Script[GetParam().Method] = {GetParam().How, "false"};
    const Outcome out = RunUpload(service, true, QByteArray(500, 'q'));
    EXPECT_EQ(out.Methods, GetParam().Methods);
    EXPECT_EQ(out.Reports, GetParam().Reports);
    EXPECT_TRUE(out.Finished);
    EXPECT_FALSE(out.Success);
}

const std::vector<QString> Start{"StartPostFile"};
const std::vector<QString> StartPost{"StartPostFile", "PostFile"};
const std::vector<QString> ThreeCalls{"StartPostFile", "PostFile", "EndPostFileArch"};
const std::vector<QString> False{"false"};
const std::vector<QString> None{};

// An HTTP error or a dropped connection on the first call reports "false", but an answer that is
// not XML ends the upload with no report at all. EndPostFileArch answering "false" still reaches
// UpdateAvatarData, with a single "false" report. A failure of UpdateAvatarData comes after a
// "true" report has already been made, so two reports arrive. Every row must end with Finished
// emitted and Success false.
INSTANTIATE_TEST_SUITE_P(
    Upload, PostThreadFailure,
    ::testing::Values(FailCase{"StartHttpError", "StartPostFile", Answer::HttpError, Start, False},
                      FailCase{"StartDropped", "StartPostFile", Answer::Drop, Start, False},
                      FailCase{"StartNotXmlEndsSilently", "StartPostFile", Answer::NotXml, Start, None},
                      FailCase{"PostHttpError", "PostFile", Answer::HttpError, StartPost, False},
                      FailCase{"PostAnswersFalse", "PostFile", Answer::Result, StartPost, False},
                      FailCase{"EndDropped", "EndPostFileArch", Answer::Drop, ThreeCalls, False},
                      FailCase{"EndAnswersFalse", "EndPostFileArch", Answer::Result, AllFour, False},
                      FailCase{"AvatarFailsAfterTrue", "UpdateAvatarData", Answer::HttpError, AllFour,
                               std::vector<QString>{"true", "false"}}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// With UpdateAvatar false the fourth call is never made, and since no callback is set, nothing is
// reported. The backslash in the log folder reaches the service unchanged.
TEST(PostThread, ALogUploadRunsThreeCallsAndReportsNothing)
{
    FakeSoapService service;
    service.Script = {{"StartPostFile", {Answer::Result, "log.part"}},
                      {"PostFile", {Answer::Result, "true"}},
                      {"EndPostFileArch", {Answer::Result, "true"}}};
    const Outcome out = RunUpload(service, false, QByteArray("packed"), false);
    EXPECT_EQ(out.Methods, ThreeCalls);
    EXPECT_TRUE(out.Reports.empty());
    EXPECT_TRUE(out.Success);
    EXPECT_EQ(service.Calls[2].Params.at("subFolder"), "DAZLogs\\7");
}

// An empty token and a port with no SOAP service: the worker ends and reports "false" exactly
// once. The block makes owner go out of scope before Reports is read.
TEST(PostThread, AHostWithoutAServiceFailsOnce)
{
    Outcome out;
    {
        QObject owner;
        THTTPPostThread::Endpoint where{QStringLiteral("Svc"), {}, nullptr};
        auto *worker = new THTTPPostThread(&owner, "false", true, 1, "Avatars/x", "127.0.0.1:1", "1.jpg", 3,
                                           3, "AAAA", where);
        QPointer<THTTPPostThread> alive(worker);
        worker->SetOnResult([&](QObject *, const QString &r) { out.Reports.push_back(r); });
        ASSERT_TRUE(WaitFor([&] { return alive.isNull(); }));
    }
    EXPECT_EQ(out.Reports, False);
}

} // namespace
