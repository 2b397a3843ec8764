#pragma once

#include "tables/TableWindow.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <memory>

class QWebChannel;
class QWebEngineView;
class TGameProcess;

namespace cr {
class TableHostBridge;
class TableViewPage;
class TableViewSandbox;
} // namespace cr

// The window of one open table. It hosts the table view (an HTML page from the file
// cache, served confined to its folder by a TableViewSandbox shared by the tables of that
// folder) in a web view that fills the window, and is the only path between the view and
// the client: PassMessage hands the page a message through the host bridge, and the
// page's fsCommand("SendMsg", text) reaches the process module's DoCommand. The window
// is resizable and maximisable down to the least readable size; the view scales itself
// to it. A table waiting for the player is outlined.
class TProcessForm : public QWidget, public cr::TableWindow {
    Q_OBJECT
public:
    explicit TProcessForm(QWidget *parent = nullptr);
    ~TProcessForm() override;

    // cr::TableWindow
    void LoadMovie(TGameProcess &Process, const QString &Path) override;
    void PassMessage(const QString &Text) override;
    void ShowTable() override;
    void SetViewSize(int Width, int Height) override;
    void DetachCloseQuery() override;
    void HideTable() override;
    void SetCaption(const QString &Caption) override;
    bool IsActiveTable() const override;
    void AskAttention() override;
    void AlertTable(bool Due, bool BringToFront) override;
    void FocusTable() override;
    bool Outlined() const { return FOutlined; }

    // The view's FSCommand: only "SendMsg" (exact case) carries a message.
    void ShockwaveFlashFSCommand(const QString &Command, const QString &Args);
    // Whether a window of this outer size must stay on top on this work area (it does not
    // fit inside it).
    static bool StaysOnTop(const QSize &Window, const QRect &WorkArea);
    // The script injected into every table page: the web channel's client library and
    // the bootstrap that defines window.fsCommand and fires "cphostready".
    static QString BootstrapScript();

    QWebEngineView *ShockwaveFlash = nullptr;
    TGameProcess *Process() const { return FProcess; }

    static constexpr int ViewWidth = 784;
    static constexpr int ViewHeight = 552;
    // The band around the view that shows the outline of a table waiting for the player.
    static constexpr int OutlineWidth = 3;

protected:
    void closeEvent(QCloseEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    void FormCreate();
    void CreatePage(const QString &Folder);
    void FormActivate();
    void FormDeactivate();

    TGameProcess *FProcess = nullptr;
    bool FCloseQueryAttached = true;
    bool FOutlined = false;
    bool FPlaced = false;
    std::shared_ptr<cr::TableViewSandbox> FSandbox;
    cr::TableViewPage *FPage = nullptr;
    QWebChannel *FChannel = nullptr;
    // Guarded: a page script could ask the published object to delete itself.
    QPointer<cr::TableHostBridge> FBridge;
};
