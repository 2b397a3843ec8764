#pragma once

#include "tables/LoadingWindow.h"
#include "tables/TableWindow.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

enum TProcessKind : unsigned char { pkTable, pkRecordedHand, pkTournamentTable };

// created: files being fetched; loading: the view is loaded and the start sequence runs;
// running: the game is on; disconnected: the connection was lost while running;
// reconnected: the connection is back, the table waits for the server's "procstate";
// closing: being freed.
enum TProcessState : unsigned char {
    psCreated,
    psLoading,
    psRunning,
    psDisconnected,
    psReconnected,
    psClosing
};

// One open table: its view in its window, bound to one game process of the server.
// The process module creates and frees it and drives every field; the class itself
// only guarantees that freeing it takes its windows down in the right order.
class TGameProcess {
public:
    TGameProcess() = default;
    TGameProcess(const TGameProcess &) = delete;
    TGameProcess &operator=(const TGameProcess &) = delete;
    virtual ~TGameProcess();

    bool IsReplay() const { return FKind == pkRecordedHand; }
    bool IsTournamentTable() const { return FKind == pkTournamentTable; }
    // The first file tagged as the main movie, or empty.
    QString MainMovie() const;

    static constexpr int MainMovieTag = 1;

    TProcessKind FKind = pkTable;
    TProcessState FState = psCreated;
    int FCurrencyID = 0;
    int FProcessID = 0;
    int FHandID = 0;
    QString FProcessName;
    QString FSubcategoryName;
    std::unique_ptr<cr::TableWindow> FForm;
    int FRecordedHandID = 0;
    QString FInitXML;
    int FTournamentID = 0;
    int FActionDispatcherID = 0;
    bool FBusy = false;
    // The view reported "loaded": until then nothing is passed to it (a page still loading
    // would drop the message and never answer it, and the queue would stall).
    bool FViewLoaded = false;
    // Messages the client composed for the view; always passed before FDeferredQueue.
    std::deque<QString> FQueue;
    // The server's game actions for the view.
    std::deque<QString> FDeferredQueue;
    std::unique_ptr<cr::LoadingWindow> FLoadingForm;
    // Full paths with a tag each; tag MainMovieTag marks the main movie.
    std::vector<std::pair<QString, int>> FFiles;
    int FDownloadID = 0;
    int FTournamentStartDuration = 0;
    bool FCheckEnterDone = false;
    // How often the view's page had to be started again.
    int FViewRestarts = 0;
};
