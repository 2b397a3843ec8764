#pragma once

#include "app/AppBuilder.h"

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

class TMessagePresenter;

namespace cr {

// The whole client: every long-lived module and window, built in its fixed order and
// linked (app/ClientLinks for the modules, here for the windows), taken down in the
// reverse order. The program and the end-to-end tests both build the client with
// BuildApplication; only the options differ.
class ClientApplication {
public:
    struct Options {
        // The data folder and settings file; empty keeps what the command line set.
        // Set here, both go back to their defaults when the application goes.
        QString DataDir;
        QString SettingsFile;
        // Paints the connecting window before the rest is built, as a splash.
        bool ShowSplash = true;
        // False keeps a remembered login in the enciphered settings only, as on a
        // machine without a desktop credential store.
        bool UseCredentialStore = true;
        // Shows the message boxes instead of the skin holder's message windows (tests
        // record them). Installed after the skin holder, removed before it goes.
        TMessagePresenter *Presenter = nullptr;
        // Takes the place of the application's end (tests count it instead).
        std::function<void()> QuitApplication;
    };

    // A failure while building: already written to the log (or to the error output when
    // the log is not open yet), and everything built so far is taken down.
    class BuildFailed : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Builds the client; throws BuildFailed.
    explicit ClientApplication(const Options &Settings);
    ClientApplication(const ClientApplication &) = delete;
    ClientApplication &operator=(const ClientApplication &) = delete;
    ~ClientApplication();

    // Starts work: the connecting window and the first connection.
    void Start();

    // Writes "Application start failed: What" to the log, or to the error output when the
    // log is not open.
    static void ReportStartFailure(const QString &What);

private:
    void Build(const Options &Settings);
    void BuildSession(const Options &Settings);
    void BuildLobby(const Options &Settings);
    void BuildTables();
    void BuildAccount(const Options &Settings);
    void BuildCashier();
    void BuildWindows();

    AppBuilder FParts;
};

// Builds the client; a failure is reported, takes down what was built and is passed on
// as ClientApplication::BuildFailed.
std::unique_ptr<ClientApplication> BuildApplication(const ClientApplication::Options &Settings);

} // namespace cr
