#pragma once

#include <QApplication>

// The application object. Its event dispatch is the last chance for an exception:
// one that escapes a handler is logged by the session module and goes no further.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
