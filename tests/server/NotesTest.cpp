// Player notes on the server: kept per (author, subject), answered only to their author,
// with a colour label, a size cap and a clear refusal above it.
#include "CardRoomTestServer.h"
#include "accounts/AccountsModule.h"
#include "notes/NotesModule.h"
#include "protocol/ResultCodes.h"

using namespace crtest;

namespace {

// Starts a test server, creates three demo accounts and logs Carol in over a plain connection. The
// notes commands address the ids that CreateDemoAccount returns.
class Notes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Server.Start());
        auto &s = Server.Server().Services();
        Carol = cr::AccountsModule::CreateDemoAccount(s, "carol", "carol123");
        Dave = cr::AccountsModule::CreateDemoAccount(s, "dave", "dave1234");
        Erin = cr::AccountsModule::CreateDemoAccount(s, "erin", "erin1234");
        CarolClient = std::make_unique<WireClient>(Server.Server(), cr::Transport::Plain);
        // Login returns the user id, so comparing it with Carol checks that the session belongs to
        // the account just made.
        ASSERT_EQ(CarolClient->Login("carol", "carol123"), Carol);
    }

    static pugi::xml_node Reply(const pugi::xml_document &Doc, const char *Command)
    {
        return Doc.child("object").child(Command);
    }

    // Builds the save request through pugixml, so notes holding newlines, ampersands or control
    // characters are escaped as attribute text. When Label is null no label attribute is sent,
    // which is the case where the stored label must survive.
    std::unique_ptr<pugi::xml_document> Save(WireClient &Client, int Author, int Subject,
                                             const std::string &Notes, const char *Label = nullptr)
    {
        pugi::xml_document req;
        pugi::xml_node n = req.append_child("apsavenotes");
        n.append_attribute("userid") = Author;
        n.append_attribute("foruserid") = Subject;
        n.append_attribute("notes") = Notes.c_str();
        if (Label)
            n.append_attribute("label") = Label;
        std::ostringstream out;
        // format_raw without a declaration yields a single line, with no indentation or whitespace
        // around the command.
        req.save(out, "", pugi::format_raw | pugi::format_no_declaration);
        Client.Request("api", out.str());
        return Client.Expect("apsavenotes");
    }

    // Builds the request text directly because it carries only two integers, which need no
    // escaping.
    std::unique_ptr<pugi::xml_document> Get(WireClient &Client, int Author, int Subject)
    {
        Client.Request("api", "<apgetnotes userid=\"" + std::to_string(Author) + "\" foruserid=\"" +
                                  std::to_string(Subject) + "\"/>");
        return Client.Expect("apgetnotes");
    }

    TestServer Server;
    std::int32_t Carol = 0;
    std::int32_t Dave = 0;
    std::int32_t Erin = 0;
    std::unique_ptr<WireClient> CarolClient;
};

TEST_F(Notes, AreKeptPerAuthorAndReturnedOnlyToTheirAuthor)
{
    auto saved = Save(*CarolClient, Carol, Dave, "raises\nevery button", "3");
    EXPECT_STREQ(saved->child("object").attribute("name").value(), "process");
    // as_int(-1) makes a missing result attribute fail against 0 instead of passing as a default
    // zero.
    EXPECT_EQ(Reply(*saved, "apsavenotes").attribute("result").as_int(-1), 0);
    EXPECT_EQ(Reply(*saved, "apsavenotes").attribute("foruserid").as_int(), Dave);

    auto got = Get(*CarolClient, Carol, Dave);
    const pugi::xml_node reply = Reply(*got, "apgetnotes");
    EXPECT_EQ(reply.attribute("result").as_int(-1), 0);
    EXPECT_STREQ(reply.attribute("notes").value(), "raises\nevery button");
    EXPECT_EQ(reply.attribute("label").as_int(), 3);

    // Erin keeps her own notes about Dave and never sees Carol's.
    WireClient erin(Server.Server(), cr::Transport::Plain);
    ASSERT_EQ(erin.Login("erin", "erin1234"), Erin);
    // A pair with no note answers with empty notes rather than a refusal.
    EXPECT_STREQ(Reply(*Get(erin, Erin, Dave), "apgetnotes").attribute("notes").value(), "");
    Save(erin, Erin, Dave, "tight");
    EXPECT_STREQ(Reply(*Get(*CarolClient, Carol, Dave), "apgetnotes").attribute("notes").value(),
                 "raises\nevery button");

    // Asking or saving in Carol's name from Erin's connection is refused and changes nothing.
    EXPECT_EQ(Reply(*Get(erin, Carol, Dave), "apgetnotes").attribute("result").as_int(-1),
              cr::result::WrongRequest);
    EXPECT_EQ(Reply(*Save(erin, Carol, Dave, "overwritten"), "apsavenotes").attribute("result").as_int(-1),
              cr::result::WrongRequest);
    EXPECT_STREQ(Reply(*Get(*CarolClient, Carol, Dave), "apgetnotes").attribute("notes").value(),
                 "raises\nevery button");

    // Nobody logged in: refused.
    WireClient anonymous(Server.Server(), cr::Transport::Plain);
    anonymous.Handshake();
    EXPECT_EQ(Reply(*Get(anonymous, Dave, Carol), "apgetnotes").attribute("result").as_int(-1),
              cr::result::WrongRequest);
}

// name becomes the test's suffix, label may be null, and reason is the expected reason text, empty
// on success.
struct SaveRow {
    const char *name;
    std::string notes;
    const char *label;
    int result;
    const char *reason;
};

class NotesSaveRules : public Notes, public ::testing::WithParamInterface<SaveRow> {};

TEST_P(NotesSaveRules, AnswerWithTheirResult)
{
    const SaveRow &row = GetParam();
    // Each row starts from a stored note "before" with label 2, so the test can see that a refused
    // save changes neither.
    Save(*CarolClient, Carol, Dave, "before", "2");
    auto saved = Save(*CarolClient, Carol, Dave, row.notes, row.label);
    const pugi::xml_node reply = Reply(*saved, "apsavenotes");
    EXPECT_EQ(reply.attribute("result").as_int(-1), row.result);
    EXPECT_EQ(reply.attribute("foruserid").as_int(), Dave);
    EXPECT_STREQ(reply.attribute("reason").value(), row.reason);
    const pugi::xml_node after = Reply(*Get(*CarolClient, Carol, Dave), "apgetnotes");
    if (row.result == 0) {
        // Compared through std::string, so a 4000-character note is checked by content, not by
        // pointer.
        EXPECT_EQ(after.attribute("notes").value(), row.notes);
    } else {
        EXPECT_STREQ(after.attribute("notes").value(), "before") << "a refused save changes nothing";
        EXPECT_EQ(after.attribute("label").as_int(), 2);
    }
}

// AtTheCap is exactly MaxNoteChars long and AboveTheCap one longer. An empty note with label 0 is
// accepted and reads back as empty.
const SaveRow saveRows[] = {
    {"AtTheCap", std::string(cr::NotesModule::MaxNoteChars, 'x'), "1", 0, ""},
    {"AboveTheCap", std::string(cr::NotesModule::MaxNoteChars + 1, 'x'), "1", cr::result::WrongParameter,
     "Notes are limited to 4000 characters."},
    {"ControlCharacters", "bell\x07", "1", cr::result::WrongParameter,
     "Notes may not hold control characters."},
    {"EmptyClears", "", "0", 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, NotesSaveRules, ::testing::ValuesIn(saveRows),
                         [](const auto &Info) { return std::string(Info.param.name); });

TEST_F(Notes, LabelsAreCheckedAndOlderClientsKeepTheLabel)
{
    // Label 6 is stored first so the label-less save that follows can be seen to keep it.
    Save(*CarolClient, Carol, Dave, "fish", "6");
    // A client that sends no label keeps the one stored.
    Save(*CarolClient, Carol, Dave, "fish, calls everything");
    EXPECT_EQ(Reply(*Get(*CarolClient, Carol, Dave), "apgetnotes").attribute("label").as_int(), 6);
    // Outside the palette: refused.
    EXPECT_EQ(Reply(*Save(*CarolClient, Carol, Dave, "x", "7"), "apsavenotes").attribute("result").as_int(-1),
              cr::result::WrongParameter);
    // A label alone is kept; notes about nobody are refused.
    Save(*CarolClient, Carol, Erin, "", "1");
    // A save with empty notes and label 1 still stores the label for that subject.
    EXPECT_EQ(Reply(*Get(*CarolClient, Carol, Erin), "apgetnotes").attribute("label").as_int(), 1);
    EXPECT_EQ(
        Reply(*Save(*CarolClient, Carol, 999999, "ghost", "1"), "apsavenotes").attribute("result").as_int(-1),
        cr::result::UserNotFound);
}

} // namespace
