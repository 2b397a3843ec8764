#pragma once

#include <QString>

namespace cr {

// The input rules of the account windows, each giving the message of the first rule
// that fails, or an empty text when the input passes. Texts are checked as typed.
class AccountChecks {
public:
    struct Registration {
        QString PlayerID, Password, Confirm, FirstName, LastName, Email, Location;
    };
    struct ForgotPassword {
        QString PlayerID, FirstName, LastName, Email, Location;
    };

    static constexpr int MaxPlayerIDLength = 11;

    static QString RegistrationError(const Registration &Input);
    static QString ForgotPasswordError(const ForgotPassword &Input);
    // The change password window: new password strength, current password, confirmation.
    static QString ChangePasswordError(const QString &Current, const QString &NewPassword,
                                       const QString &Confirm);
    // An e-mail address: not empty, with an at sign and a full stop anywhere.
    static QString EmailError(const QString &Email);
    // A validation code: not empty and a non-zero 32-bit integer.
    static QString ValidationCodeError(const QString &Code, int &Value);

    // At least 6 characters with a digit 0-9 and a letter a-z or A-Z.
    static bool StrongPassword(const QString &Password);
    static bool ValidPlayerID(const QString &PlayerID);

    static const QString UserNameMissing;
    static const QString UserNameInvalid;
    static const QString PasswordMissing;
    static const QString PasswordWeak;
    static const QString PasswordMismatch;
    static const QString FirstNameMissing;
    static const QString LastNameMissing;
    static const QString EmailMissing;
    static const QString EmailInvalid;
    static const QString LocationMissing;
    static const QString CodeMissing;
    static const QString CodeInvalid;
};

} // namespace cr
