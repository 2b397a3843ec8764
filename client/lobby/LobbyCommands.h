#pragma once

class QString;
class TLobbyModule;

namespace cr {

// The lobby's numbered commands 1-46 (the lobby window's menu items and buttons): one table
// from number to action. Most hand the work to the module that owns it through the lobby's
// links; the option and filter commands flip a setting, save the settings and redraw.
class LobbyCommands {
public:
    // Runs command Command on Lobby; false, doing nothing, for a number without a command.
    // A failing command is logged ("LobbyModule.ExecuteCommand failed") and counts as run.
    static bool Run(TLobbyModule &Lobby, int Command);

private:
    static void ToggleSetting(TLobbyModule &Lobby, const char *Name);
    static void SaveSettings();
    // The table kinds changed: the selection starts afresh on the same list.
    static void ReselectAfterKindChange(TLobbyModule &Lobby);
    // A table option changed: the tables and the lobby window take it.
    static void AfterOptionToggle(TLobbyModule &Lobby);
    // A list filter changed: the list is asked for again.
    static void AfterFilterToggle(TLobbyModule &Lobby);
    // Opens Path on the card room's web site; only an http(s) address is opened.
    static void OpenWebPage(TLobbyModule &Lobby, const QString &Path);
};

} // namespace cr
