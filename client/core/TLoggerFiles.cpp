// The logger's file side: appends of the waiting entries, rotation at the size cap, and
// the fatal-signal writer.
#include "core/TLogger.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Appends all of the bytes; false on an error. Safe in a signal handler.
bool WriteAll(int Descriptor, const char *Bytes, size_t Size)
{
    size_t written = 0;
    while (written < Size) {
        const ssize_t n = ::write(Descriptor, Bytes + written, Size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

void TLogger::FlushLocked()
{
    if (!FMain.Pending.empty())
        FlushLog(FMain);
    if (!FProcess.Pending.empty())
        FlushLog(FProcess);
}

// One append of the waiting entries on a file kept open. The file is reopened when it
// was deleted or renamed behind the logger's back, so the next entries land in a fresh
// file rather than in an unlinked one. A write that would take a non-empty file past the
// size limit rotates it first. A folder that cannot be written loses the entries; the
// next flush tries again. The buffer keeps its capacity for the next entries.
void TLogger::FlushLog(LogFile &Log)
{
    struct Emptied {
        std::string &Bytes;
        ~Emptied() { Bytes.clear(); }
    } emptied{Log.Pending};
    if (Log.Name.isEmpty())
        return;
    // One stat of the name: the file is still ours (same device and inode) and its size.
    struct stat info {};
    const bool named = ::stat(Log.NativeName.constData(), &info) == 0;
    if (Log.Descriptor >= 0 && (!named || info.st_dev != Log.Device || info.st_ino != Log.Inode))
        CloseFile(Log);
    if (Log.Descriptor < 0) {
        if (!OpenFile(Log))
            return;
        info.st_size = Log.OpenedSize;
    }
    const qint64 size = static_cast<qint64>(info.st_size);
    if (size > 0 && size + static_cast<qint64>(Log.Pending.size()) > FSizeLimit) {
        Rotate(Log);
        if (Log.Descriptor < 0)
            return;
    }
    if (!WriteAll(Log.Descriptor, Log.Pending.data(), Log.Pending.size()))
        CloseFile(Log);
    // A burst's buffer is not kept past a few times the usual size.
    if (Log.Pending.capacity() > 4 * BufferLimit)
        std::string().swap(Log.Pending);
}

bool TLogger::OpenFile(LogFile &Log)
{
    Log.Descriptor = ::open(Log.NativeName.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    return Log.Descriptor >= 0 && Opened(Log);
}

// Notes which file the descriptor holds, so a later flush sees a file deleted or renamed
// behind the logger's back.
bool TLogger::Opened(LogFile &Log)
{
    struct stat info {};
    if (::fstat(Log.Descriptor, &info) != 0) {
        CloseFile(Log);
        return false;
    }
    Log.Device = info.st_dev;
    Log.Inode = info.st_ino;
    Log.OpenedSize = static_cast<qint64>(info.st_size);
    return true;
}

void TLogger::CloseFile(LogFile &Log)
{
    const int descriptor = std::exchange(Log.Descriptor, -1);
    if (descriptor >= 0)
        ::close(descriptor);
}

// The full file becomes "<name>.1", replacing the older one, and a new file is started.
// When the rename fails (a ".1" that cannot be removed), the file is emptied instead, so
// the cap holds either way.
void TLogger::Rotate(LogFile &Log)
{
    CloseFile(Log);
    const QString rotated = Log.Name + QStringLiteral(".1");
    QFile::remove(rotated);
    if (QFile::rename(Log.Name, rotated)) {
        OpenFile(Log);
        return;
    }
    Log.Descriptor =
        ::open(Log.NativeName.constData(), O_WRONLY | O_TRUNC | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (Log.Descriptor >= 0)
        Opened(Log);
}

// Runs inside a fatal signal's handler: only write(2) and open(2) on what is already held.
// The lock is not taken (the crashing thread may hold it); an entry being appended at the
// moment of the crash may be cut.
void TLogger::WriteOnFatalSignal(void *Context)
{
    auto *logger = static_cast<TLogger *>(Context);
    for (LogFile *log : {&logger->FMain, &logger->FProcess}) {
        const size_t size = log->Pending.size();
        if (size == 0)
            continue;
        int descriptor = log->Descriptor;
        if (descriptor < 0 && !log->NativeName.isEmpty())
            descriptor = ::open(log->NativeName.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (descriptor >= 0)
            WriteAll(descriptor, log->Pending.data(), size);
    }
}
