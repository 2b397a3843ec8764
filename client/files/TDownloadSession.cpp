/*
 * Builds a job with an empty file list, reads file states back from item values, and calls the
 * caller's hook so that an exception it throws is logged instead of unwinding into the file
 * manager.
 */
#include "files/TDownloadSession.h"

#include "core/TLogger.h"

TDownloadSession::TDownloadSession(int ID, TJobKind Kind, int ItemID, bool PlayerLogo)
    : FID(ID), FKind(Kind), FItemID(ItemID), FPlayerLogo(PlayerLogo), FFiles(std::make_unique<TDataList>())
{
}

TFileState TDownloadSession::FileState(const TDataList &File)
{
    std::int32_t state = 0;
    // A value that is not an integer from 1 to 4 gives state 0, which Advance treats as an invalid
    // list.
    if (!File.Value().ToInteger(state) || state < fsListed || state > fsDone)
        return TFileState(0);
    return TFileState(state);
}

void TDownloadSession::CallEventProc()
{
    try {
        FHook(*this);
    } catch (const std::exception &e) {
        Logger.Log(QStringLiteral("TDownloadSession.CallEventProc: ") + QString::fromUtf8(e.what()), 1);
    } catch (...) {
        Logger.Log(QStringLiteral("TDownloadSession.CallEventProc: unknown failure"), 1);
    }
}
