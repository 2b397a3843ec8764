#pragma once
#include "accounts/PasswordHasher.h"
#include "store/Migration.h"

#include <QDateTime>
#include <cstdint>
#include <optional>
#include <string>

namespace cr {

class Database;

// The SQL of the account rows the login, registration, password and e-mail validation
// handlers share. Login names are unique by their key (AccountRules::NameKey: no case, no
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

private:
    Database &FDb;
};

} // namespace cr
