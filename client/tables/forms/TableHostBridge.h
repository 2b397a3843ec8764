#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace cr {

// The one object a table view's page sees through the web channel. It stands for the
// view's embedding control: the page calls fsCommand(command, args) for every message to
// the client, and the host emits strInMsg(text) to hand the page one message. Nothing
// else is published to page scripts.
class TableHostBridge : public QObject {
    Q_OBJECT
public:
    using CommandReceiver = std::function<void(const QString &Command, const QString &Args)>;

    explicit TableHostBridge(CommandReceiver Receiver, QObject *parent = nullptr);

public slots:
    void fsCommand(const QString &command, const QString &args);

signals:
    void strInMsg(const QString &text);

private:
    CommandReceiver FReceiver;
};

} // namespace cr
