#pragma once
#include "accounts/PasswordHasher.h"
#include "store/Migration.h"

#include <QDateTime>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cr {

class Database;

// The accounts' SQL: the users table (logins, passwords, e-mail validation, profiles, login
// times, all-ins) and the rows that hang on an account (leader points, support messages,
// transfer orders). Login names are unique by their key (AccountRules::NameKey: no case, no
// blanks), which a unique index keeps.
class AccountStore {
public:
    enum Status { Active = 0, Disabled = 1, Deleted = 2 };
    struct LoginRow {
        std::int32_t Id = 0;
        std::string LoginName;
        PasswordHasher::Hash Hash;
        int Status = Active;
        bool Validated = false;
    };
    struct Validation {
        std::string Code;       // empty: none outstanding
        QDateTime IssuedAt;     // UTC
        int Failures = 0;       // wrong guesses of this code
        QDateTime WindowStart;  // UTC start of the account's current hour of guesses
        int WindowFailures = 0; // wrong guesses in that hour, whatever the code
    };

    // What a player gives at registration (and a demo account gets); the defaults are the
    // columns' own.
    struct Details {
        std::string FirstName;
        std::string LastName;
        std::string Email;
        std::string Location;
        bool ShowLocation = true;
        int SexId = 1;
        int AvatarId = 1;
        std::string AffiliateId;
        std::string AdvertisementId;
    };
    // What a player may change later (uoupdateprofile).
    struct ProfileChange {
        std::string FirstName;
        std::string LastName;
        std::string Location;
        int AvatarId = 1;
        int SexId = 1;
        bool ShowLocation = true;
    };
    struct Profile {
        std::string LoginName;
        std::string FirstName;
        std::string LastName;
        std::string Email;
        std::string Location;
        bool ShowLocation = true;
        int AvatarId = 1;
        int SexId = 1;
        bool EmailValidated = false;
        bool ChatAllowed = true;
        int AllInsLeft = 0;
    };
    // The details a forgotten password is asked with; all must match an active account.
    struct Recovery {
        std::string LoginName;
        std::string FirstName;
        std::string LastName;
        std::string Email;
        std::string Location;
        int SexId = 1;
    };
    struct LoginTimes {
        QDateTime LastLoginAt; // invalid: never
        qint64 TotalLoggedSeconds = 0;
    };
    struct AllIns {
        int Left = 0;
        QDateTime ResetAt; // invalid: never
    };

    // The first schema: users, leader points, support messages, transfer orders (step 1).
    static Migration Schema();
    // Name keys and validation bookkeeping on the users table (accounts step 2).
    static Migration NameKeysAndValidation();

    explicit AccountStore(Database &db) : FDb(db) {}

    std::int32_t Insert(const std::string &loginName, const PasswordHasher::Hash &hash);
    bool NameTaken(const std::string &loginName);
    bool EmailTaken(const std::string &email, std::int32_t exceptUser = 0);
    std::optional<LoginRow> FindLogin(const std::string &loginName);
    std::optional<PasswordHasher::Hash> HashOf(std::int32_t userId);
    void SetHash(std::int32_t userId, const PasswordHasher::Hash &hash);

    // A fresh code: the old one and its guesses are forgotten (the hourly count stays).
    void IssueValidationCode(std::int32_t userId, const std::string &code);
    std::optional<Validation> ValidationOf(std::int32_t userId);
    void SaveValidation(std::int32_t userId, const Validation &v);
    void MarkValidated(std::int32_t userId);

    // Profiles.
    void SetDetails(std::int32_t userId, const Details &d);
    std::optional<Profile> ProfileOf(std::int32_t userId);
    void ChangeProfile(std::int32_t userId, const ProfileChange &c);
    // A new address waits for its validation.
    void ChangeEmail(std::int32_t userId, const std::string &email);
    // The location others may see: empty when the player hides it or has no account.
    std::string ShownLocation(std::int32_t userId);
    // False too when there is no such account.
    bool ChatAllowed(std::int32_t userId);
    std::optional<std::int32_t> FindActive(const std::string &loginName);
    std::optional<std::int32_t> FindForRecovery(const Recovery &r);

    // Login times.
    void SetLastLogin(std::int32_t userId, const QDateTime &when);
    void AddLoggedSeconds(std::int32_t userId, qint64 seconds);
    std::optional<LoginTimes> LoginTimesOf(std::int32_t userId);

    // All-ins.
    std::optional<AllIns> AllInsOf(std::int32_t userId);
    void ResetAllIns(std::int32_t userId, int left, const QDateTime &when);

    // Leader points: login name and points, most points first (then by name).
    void AddLeaderPoints(std::int32_t userId, double points, const QDateTime &when);
    std::vector<std::pair<std::string, double>> LeaderBoard(const QDateTime &from, const QDateTime &to,
                                                            int rows);
    double LeaderPointsOf(std::int32_t userId, const QDateTime &from, const QDateTime &to);

    // Support messages and transfer orders; the insert returns the new row's id.
    qint64 AddSupportMessage(std::int32_t userId, const std::string &subject, const std::string &message);
    // Whole units ordered and not yet paid.
    std::int64_t OpenTransferOrders(std::int32_t userId);
    void AddTransferOrder(std::int32_t userId, std::int32_t amount, const std::string &from,
                          const std::string &to, std::int32_t toUserId);

private:
    Database &FDb;
};

} // namespace cr
