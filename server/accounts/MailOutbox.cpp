/*
 * Writes each outgoing mail message as one file in the mail folder under the data directory. Write
 * makes or tightens the folder to 0700 and writes the content to a .tmp file opened 0600. It then
 * flushes that file to disk and renames it onto the final name, so the final name only ever holds
 * a complete file.
 */
#include "accounts/MailOutbox.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace cr {

MailOutbox::MailOutbox(const QString &dataDir) : FFolder(QDir(dataDir).filePath(QStringLiteral("mail"))) {}

QString MailOutbox::Write(const QString &fileName, const QByteArray &content) const
{
    const QByteArray folder = QFile::encodeName(FFolder);
    // EEXIST is accepted so later calls reuse the folder; any other mkdir failure throws.
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create the mail folder");
    if (::chmod(folder.constData(), 0700) != 0) // an older folder may have been made wider
        throw std::runtime_error("cannot restrict the mail folder");
    const QString path = QDir(FFolder).filePath(fileName);
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".tmp";
    // O_NOFOLLOW makes open fail when the temp name is a symbolic link. O_TRUNC empties a temp
    // file left by an earlier failed write.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create a mail file");
    bool ok = ::fchmod(fd, 0600) == 0; // O_TRUNC on a leftover keeps its old mode
    // write may store fewer bytes than asked, so the loop resumes at done. A return of 0 or -1
    // stops it as a failure.
    for (qsizetype done = 0; ok && done < content.size();) {
        const ssize_t n = ::write(fd, content.constData() + done, static_cast<size_t>(content.size() - done));
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    // fsync and close run even after a failed write, so the descriptor is always closed.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temp.constData(), target.constData()) != 0) {
        std::remove(temp.constData());
        throw std::runtime_error("cannot write a mail file");
    }
    return path;
}

} // namespace cr
