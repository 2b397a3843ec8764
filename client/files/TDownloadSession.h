#pragma once

#include "core/TDataList.h"
#include "core/TEventSlot.h"

#include <memory>

enum TJobKind { jkSystem, jkItem };
enum TJobStatus { jsNew, jsRequested, jsDownloading, jsFailed, jsDone };
// The state of one file of a job, kept as the file item's value.
enum TFileState { fsListed = 1, fsDownloading = 2, fsFailed = 3, fsDone = 4 };

class TFileManagerModule;

// One job of the file manager: a set of files the caller wants in the cache (the system
// files, one table's files or one player's logo), its progress and the caller's hook.
// Owned by the file manager; the hook sees it only during a report.
class TDownloadSession {
public:
    using Hook = TEventSlot<TDownloadSession &>;

    TDownloadSession(int ID, TJobKind Kind, int ItemID, bool PlayerLogo = false);

    int ID() const { return FID; }
    TJobKind Kind() const { return FKind; }
    // The table's process identifier or the player's user identifier; -1 for system files.
    int ItemID() const { return FItemID; }
    // A player's logo: its files are kept apart from the distributed files, because a user
    // identifier may equal a file or table identifier.
    bool IsPlayerLogo() const { return FPlayerLogo; }
    TJobStatus Status() const { return FStatus; }
    int Percent() const { return FPercent; }
    // One child per file, identified by its file identifier, with the list's attributes,
    // "SizeCompleted", and the file state as its value.
    const TDataList &Files() const { return *FFiles; }

    static TFileState FileState(const TDataList &File);

private:
    friend class TFileManagerModule;

    // Calls the hook; a failure it raises is logged and swallowed.
    void CallEventProc();

    int FID;
    TJobKind FKind;
    int FItemID;
    bool FPlayerLogo;
    std::unique_ptr<TDataList> FFiles;
    TJobStatus FStatus = jsNew;
    int FPercent = 0;
    Hook FHook;
};
