#pragma once

#include "core/TMessagePresenter.h"

#include "ui/forms/MessageLayout.h"

#include <functional>

class QWidget;

namespace cr {

// Shows every message box as a message window, owned by the window the player is
// looking at: the active window, or else the one the owner function names (the lobby).
class MessageWindowPresenter final : public TMessagePresenter {
public:
    using OwnerFunction = std::function<QWidget *()>;

    explicit MessageWindowPresenter(OwnerFunction noticeOwner = {});

    bool Present(Kind kind, const QString &text, const QString &caption) override;

private:
    static bool ShowModal(QWidget *owner, MessageKind kind, const QString &text);

    OwnerFunction FNoticeOwner;
};

} // namespace cr
