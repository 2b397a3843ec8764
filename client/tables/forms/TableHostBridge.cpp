/*
 * Passes each fsCommand call from a table page on to the receiver given at construction.
 */
#include "tables/forms/TableHostBridge.h"

#include <utility>

namespace cr {

TableHostBridge::TableHostBridge(CommandReceiver Receiver, QObject *parent)
    : QObject(parent), FReceiver(std::move(Receiver))
{
}

void TableHostBridge::fsCommand(const QString &command, const QString &args)
{
    // An empty receiver drops the message.
    if (FReceiver)
        FReceiver(command, args);
}

} // namespace cr
