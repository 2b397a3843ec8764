// Input rules of the account windows: registration order, forgotten password,
// change password, e-mail addresses and validation codes.
#include "account/AccountChecks.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using cr::AccountChecks;

// Returns a registration that passes every rule, which the "Accepted" case confirms. Each case
// then breaks one field, so only that field's rule can produce the error. The ID "ann_1 b" has an
// underscore, a digit and a space and is still accepted.
AccountChecks::Registration Good()
{
    return {"ann_1 b", "abc123", "abc123", "Ann", "Lee", "ann@x.org", "Rome"};
}

// One row of the table: label becomes the generated test name, change edits the good input in
// place, and message points at the AccountChecks constant the first failed rule must return.
struct RegistrationCase {
    const char *label;
    std::function<void(AccountChecks::Registration &)> change;
    const QString *message; // nullptr: accepted
};

class RegistrationChecksTest : public ::testing::TestWithParam<RegistrationCase> {};

// Both sides are compared as std::string so that a failure prints readable text. A null message
// stands for an empty error string.
TEST_P(RegistrationChecksTest, FirstFailedRuleSpeaks)
{
    AccountChecks::Registration input = Good();
    GetParam().change(input);
    const QString error = AccountChecks::RegistrationError(input);
    EXPECT_EQ(error.toStdString(), GetParam().message ? GetParam().message->toStdString() : std::string());
}

using R = AccountChecks::Registration;
// The last lambda turns each label into the test name, so labels must be unique identifiers. The
// boundary pairs fix the limits. An 11-character ID passes and a 12-character one fails. Passwords
// of five characters, letters only or digits only are weak, while "a!1#$%" passes, so symbols
// neither help nor hurt. "a.nn@xorg" passes although no full stop follows the '@', so the e-mail
// rule, as far as these cases show, only needs both signs somewhere. Clearing every field with R{}
// must still yield the ID error first.
INSTANTIATE_TEST_SUITE_P(
    Rules, RegistrationChecksTest,
    ::testing::Values(
        RegistrationCase{"Accepted", [](R &) {}, nullptr},
        RegistrationCase{"IdEmptyBeforeEverything", [](R &r) { r = R{}; }, &AccountChecks::UserNameMissing},
        RegistrationCase{"IdWithHyphen", [](R &r) { r.PlayerID = "ann-b"; }, &AccountChecks::UserNameInvalid},
        RegistrationCase{"IdWithFullStop", [](R &r) { r.PlayerID = "ann.b"; },
                         &AccountChecks::UserNameInvalid},
        RegistrationCase{"IdAccented", [](R &r) { r.PlayerID = QStringLiteral("ann\u00e9"); },
                         &AccountChecks::UserNameInvalid},
        RegistrationCase{"IdElevenChars", [](R &r) { r.PlayerID = "abcdefghijk"; }, nullptr},
        RegistrationCase{"IdTwelveChars", [](R &r) { r.PlayerID = "abcdefghijkl"; },
                         &AccountChecks::UserNameInvalid},
        RegistrationCase{"PasswordEmpty", [](R &r) { r.Password.clear(); }, &AccountChecks::PasswordMissing},
        RegistrationCase{"PasswordFiveMixed", [](R &r) { r.Password = r.Confirm = "ab123"; },
                         &AccountChecks::PasswordWeak},
        RegistrationCase{"PasswordLettersOnly", [](R &r) { r.Password = r.Confirm = "abcdef"; },
                         &AccountChecks::PasswordWeak},
        RegistrationCase{"PasswordDigitsOnly", [](R &r) { r.Password = r.Confirm = "123456"; },
                         &AccountChecks::PasswordWeak},
        RegistrationCase{"PasswordSymbolsNeutral", [](R &r) { r.Password = r.Confirm = "a!1#$%"; }, nullptr},
        RegistrationCase{"ConfirmDiffers", [](R &r) { r.Confirm = "abc124"; },
                         &AccountChecks::PasswordMismatch},
        RegistrationCase{"FirstName", [](R &r) { r.FirstName.clear(); }, &AccountChecks::FirstNameMissing},
        RegistrationCase{"LastName", [](R &r) { r.LastName.clear(); }, &AccountChecks::LastNameMissing},
        RegistrationCase{"EmailEmpty", [](R &r) { r.Email.clear(); }, &AccountChecks::EmailMissing},
        RegistrationCase{"EmailNoFullStop", [](R &r) { r.Email = "ann@xorg"; }, &AccountChecks::EmailInvalid},
        RegistrationCase{"EmailNoAt", [](R &r) { r.Email = "ann.x.org"; }, &AccountChecks::EmailInvalid},
        RegistrationCase{"EmailStopBeforeAt", [](R &r) { r.Email = "a.nn@xorg"; }, nullptr},
        RegistrationCase{"Location", [](R &r) { r.Location.clear(); }, &AccountChecks::LocationMissing}),
    [](const auto &Info) { return std::string(Info.param.label); });

// Fields are broken from last to first. Each newly broken, earlier field takes over the error,
// which proves the check order: ID, first name, last name, e-mail, location. A non-empty address
// without '@' or '.' gives EmailInvalid, not EmailMissing.
TEST(AccountChecksTest, ForgotPasswordOrder)
{
    AccountChecks::ForgotPassword in{"ann", "Ann", "Lee", "a@b.c", "Rome"};
    EXPECT_TRUE(AccountChecks::ForgotPasswordError(in).isEmpty());
    in.Location.clear();
    EXPECT_EQ(AccountChecks::ForgotPasswordError(in), AccountChecks::LocationMissing);
    in.Email = "abc";
    EXPECT_EQ(AccountChecks::ForgotPasswordError(in), AccountChecks::EmailInvalid);
    in.LastName.clear();
    EXPECT_EQ(AccountChecks::ForgotPasswordError(in), AccountChecks::LastNameMissing);
    in.FirstName.clear();
    EXPECT_EQ(AccountChecks::ForgotPasswordError(in), AccountChecks::FirstNameMissing);
    in.PlayerID.clear();
    EXPECT_EQ(AccountChecks::ForgotPasswordError(in), AccountChecks::UserNameMissing);
}

TEST(AccountChecksTest, ChangePasswordChecksStrengthFirst)
{
    // Weak new password wins even over an empty current password.
    EXPECT_EQ(AccountChecks::ChangePasswordError("", "ab123", "ab123"), AccountChecks::PasswordWeak);
    // With a strong new password, the empty first argument now surfaces as PasswordMissing. The
    // missing check therefore concerns the current password and runs after strength.
    EXPECT_EQ(AccountChecks::ChangePasswordError("", "abc123", "abc123"), AccountChecks::PasswordMissing);
    // The confirmation "abc12" differs from "abc123", so the mismatch is reported only once
    // strength and the current password pass.
    EXPECT_EQ(AccountChecks::ChangePasswordError("old", "abc123", "abc12"), AccountChecks::PasswordMismatch);
    EXPECT_TRUE(AccountChecks::ChangePasswordError("old", "abc123", "abc123").isEmpty());
}

// The function reports through its return value and also writes the parsed code into an out
// parameter.
TEST(AccountChecksTest, ValidationCodes)
{
    struct Row {
        const char *label, *code;
        const QString *message;
        int value;
    };
    // "0000" parses to zero and is refused. The ten-digit code is refused as too large. Leading
    // zeros in "004711" are accepted and give 4711. Failures must leave the out value at 0.
    const Row rows[] = {{"Empty", "", &AccountChecks::CodeMissing, 0},
                        {"Zeros", "0000", &AccountChecks::CodeInvalid, 0},
                        {"TooBig", "9999999999", &AccountChecks::CodeInvalid, 0},
                        {"Good", "004711", nullptr, 4711}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // Starting at -1 proves that ValidationCodeError writes the value on every path, including
        // the failing ones.
        int value = -1;
        const QString error = AccountChecks::ValidationCodeError(QString::fromLatin1(row.code), value);
        EXPECT_EQ(error.toStdString(), row.message ? row.message->toStdString() : std::string());
        EXPECT_EQ(value, row.value);
    }
}

} // namespace
