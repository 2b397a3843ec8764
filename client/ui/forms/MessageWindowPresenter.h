#pragma once

#include "core/TMessagePresenter.h"

#include <functional>

class QWidget;

namespace cr {

// Shows every message box as a message window. A notice is owned by the window the
// owner function names (the lobby window) and stays above it.
class MessageWindowPresenter final : public TMessagePresenter {
public:
    using OwnerFunction = std::function<QWidget *()>;

    explicit MessageWindowPresenter(OwnerFunction noticeOwner = {});

    bool Present(Kind kind, const QString &text, const QString &caption) override;

private:
    OwnerFunction FNoticeOwner;
};

} // namespace cr
