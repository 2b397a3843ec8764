#pragma once

#include <QString>

class TGameProcess;

namespace cr {

// What the process module needs of a table window. The window (TProcessForm, with its
// web view) implements it in the windows library; module tests implement it with a
// scripted view. The module owns the window through this interface.
class TableWindow {
public:
    virtual ~TableWindow() = default;

    // Binds the window to its table and starts the view at Path.
    virtual void LoadMovie(TGameProcess &Process, const QString &Path) = 0;
    // Hands one message to the view (the view answers "readytoreceive" once it took it).
    virtual void PassMessage(const QString &Text) = 0;
    // Shows the window and brings it forward.
    virtual void ShowTable() = 0;
    // The view's reported size; the window keeps its designed size.
    virtual void SetViewSize(int Width, int Height) = 0;
    // From now on closing the window asks nothing of the view.
    virtual void DetachCloseQuery() = 0;
    virtual void HideTable() = 0;
    virtual void SetCaption(const QString &Caption) = 0;
    // True when this window is the application's active window.
    virtual bool IsActiveTable() const = 0;
    // The player's turn needs attention: flash the window / alert the task bar when it is not
    // the active window. Nothing by default.
    virtual void AskAttention() {}
    // The table starts or stops waiting for the player's decision: the window is outlined
    // while Due, and brought to the front when BringToFront.
    virtual void AlertTable(bool Due, bool BringToFront) { (void)Due, (void)BringToFront; }
    // Brings the window to the front and gives it the keyboard.
    virtual void FocusTable() { ShowTable(); }
};

} // namespace cr
