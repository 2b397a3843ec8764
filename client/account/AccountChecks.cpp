/*
 * Validates what the player types into the account windows and maps each failed rule to a fixed
 * user-facing message. Character tests accept only ASCII digits and letters, not the wider Unicode
 * classes of QChar. Each composite check runs its rules in a fixed order and returns the first
 * failing message, or an empty QString when all pass. Callers therefore tell success by
 * `isEmpty()` on the result.
 */
#include "account/AccountChecks.h"

namespace cr {

// Shared message constants; the composite checks return these exact objects, so callers may
// compare a result against them.
const QString AccountChecks::UserNameMissing = QStringLiteral("Please fill in your User Name.");
const QString AccountChecks::UserNameInvalid =
    QStringLiteral("Please check that your User Name is no longer than 13 symbols, containing only latin "
                   "characters and digits.");
const QString AccountChecks::PasswordMissing = QStringLiteral("Please fill in your password.");
const QString AccountChecks::PasswordWeak = QStringLiteral(
    "Please check that your password is 6 characters or longer and contains atleast 1 numeric and 1 alpha "
    "character.");
const QString AccountChecks::PasswordMismatch =
    QStringLiteral("Your password and confirm password do not match. Please input these again.");
const QString AccountChecks::FirstNameMissing = QStringLiteral("Please fill in your First Name.");
const QString AccountChecks::LastNameMissing = QStringLiteral("Please fill in your Last Name.");
const QString AccountChecks::EmailMissing = QStringLiteral("Please fill in your Email Address.");
const QString AccountChecks::EmailInvalid =
    QStringLiteral("The email address you entered is invalid. Please enter a valid email address.");
const QString AccountChecks::LocationMissing = QStringLiteral("Please fill in your location.");
const QString AccountChecks::CodeMissing = QStringLiteral("Please fill in your validation code.");
const QString AccountChecks::CodeInvalid =
    QStringLiteral("The validation code you entered is invalid. Please correct.");

namespace {

// ASCII only, unlike QChar::isDigit, which also accepts digits of other scripts.
bool IsDigit(QChar C)
{
    return C >= QLatin1Char('0') && C <= QLatin1Char('9');
}

bool IsLetter(QChar C)
{
    return (C >= QLatin1Char('a') && C <= QLatin1Char('z')) ||
           (C >= QLatin1Char('A') && C <= QLatin1Char('Z'));
}

} // namespace

// Both flags are gathered over the whole text before the length test. For example, "abc123"
// passes, "abcdef" fails for lack of a digit, and "a1" fails on length. Length counts UTF-16 code
// units.
bool AccountChecks::StrongPassword(const QString &Password)
{
    bool digit = false;
    bool letter = false;
    for (QChar c : Password) {
        digit = digit || IsDigit(c);
        letter = letter || IsLetter(c);
    }
    return Password.length() >= 6 && digit && letter;
}

// An empty ID passes here; emptiness is reported separately as UserNameMissing. Besides ASCII
// letters and digits, underscore and space are accepted.
bool AccountChecks::ValidPlayerID(const QString &PlayerID)
{
    if (PlayerID.length() > MaxPlayerIDLength)
        return false;
    for (QChar c : PlayerID) {
        if (!(c == QLatin1Char('_') || c == QLatin1Char(' ') || IsDigit(c) || IsLetter(c)))
            return false;
    }
    return true;
}

// Only checks that both characters occur, in any order or position. For example, "a.b@c" passes.
QString AccountChecks::EmailError(const QString &Email)
{
    if (Email.isEmpty())
        return EmailMissing;
    if (!Email.contains(QLatin1Char('@')) || !Email.contains(QLatin1Char('.')))
        return EmailInvalid;
    return {};
}

// The order fixes which message the player sees when several fields are wrong. For example, an
// empty name with a weak password reports only UserNameMissing.
QString AccountChecks::RegistrationError(const Registration &In)
{
    if (In.PlayerID.isEmpty())
        return UserNameMissing;
    if (!ValidPlayerID(In.PlayerID))
        return UserNameInvalid;
    if (In.Password.isEmpty())
        return PasswordMissing;
    if (!StrongPassword(In.Password))
        return PasswordWeak;
    if (In.Confirm != In.Password)
        return PasswordMismatch;
    if (In.FirstName.isEmpty())
        return FirstNameMissing;
    if (In.LastName.isEmpty())
        return LastNameMissing;
    if (const QString email = EmailError(In.Email); !email.isEmpty())
        return email;
    if (In.Location.isEmpty())
        return LocationMissing;
    return {};
}

QString AccountChecks::ForgotPasswordError(const ForgotPassword &In)
{
    if (In.PlayerID.isEmpty())
        return UserNameMissing;
    if (In.FirstName.isEmpty())
        return FirstNameMissing;
    if (In.LastName.isEmpty())
        return LastNameMissing;
    if (const QString email = EmailError(In.Email); !email.isEmpty())
        return email;
    if (In.Location.isEmpty())
        return LocationMissing;
    return {};
}

// Strength is tested first, so an empty new password yields PasswordWeak before an empty current
// password is reported.
QString AccountChecks::ChangePasswordError(const QString &Current, const QString &NewPassword,
                                           const QString &Confirm)
{
    if (!StrongPassword(NewPassword))
        return PasswordWeak;
    if (Current.isEmpty())
        return PasswordMissing;
    if (Confirm != NewPassword)
        return PasswordMismatch;
    return {};
}

// Value is zeroed up front, so it stays 0 on every failing path. "0" and non-numeric or
// out-of-range text both give CodeInvalid.
QString AccountChecks::ValidationCodeError(const QString &Code, int &Value)
{
    Value = 0;
    if (Code.isEmpty())
        return CodeMissing;
    bool ok = false;
    const int value = Code.toInt(&ok);
    if (!ok || value == 0)
        return CodeInvalid;
    Value = value;
    return {};
}

} // namespace cr
