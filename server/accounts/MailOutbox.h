#pragma once
#include <QByteArray>
#include <QString>

namespace cr {

// The server's outgoing mail: one file per message in <data-dir>/mail, which stands in for
// a mail relay. Messages can hold a fresh password, so the folder is the owner's alone
// (0700) and every file is created 0600 from the start (never readable by others, not even
// for a moment), written to a temporary name and renamed, so a crash leaves no half mail.
class MailOutbox {
public:
    explicit MailOutbox(const QString &dataDir);
    QString Folder() const { return FFolder; }
    // Writes one message; returns its path. Throws std::runtime_error when it cannot.
    QString Write(const QString &fileName, const QByteArray &content) const;

private:
    QString FFolder;
};

} // namespace cr
