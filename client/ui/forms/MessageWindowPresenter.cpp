#include "ui/forms/MessageWindowPresenter.h"

#include "ui/forms/TMessageForm.h"

#include "ui/forms/TThemeEngineModule.h"

#include <QPointer>

namespace cr {

MessageWindowPresenter::MessageWindowPresenter(OwnerFunction noticeOwner)
    : FNoticeOwner(std::move(noticeOwner))
{
}

bool MessageWindowPresenter::Present(Kind kind, const QString &text, const QString &)
{
    // Every message belongs to the window the player is looking at (the active one, else
    // the lobby), so it opens centred on it and stays above it.
    QWidget *fallback = FNoticeOwner ? FNoticeOwner() : nullptr;
    QWidget *owner = TThemeEngineModule::MessageOwner(fallback);
    switch (kind) {
    case Kind::Info: {
        if (text.isEmpty())
            return false;
        // Non-modal: the window deletes itself when it closes.
        auto *form = new TMessageForm(owner);
        return form->ShowKind(MessageKind::Information, false, text);
    }
    case Kind::InfoModal:
        return ShowModal(owner, MessageKind::Information, text);
    case Kind::Warning:
        return ShowModal(owner, MessageKind::Warning, text);
    case Kind::Confirm:
        return ShowModal(owner, MessageKind::Question, text);
    case Kind::Notice:
        return ShowModal(owner, MessageKind::Notice, text);
    }
    return false;
}

bool MessageWindowPresenter::ShowModal(QWidget *owner, MessageKind kind, const QString &text)
{
    // The owner may be destroyed while the message's loop runs (a table closed by the
    // server); it then takes the message with it.
    QPointer<TMessageForm> form = new TMessageForm(owner);
    const bool answer = form->ShowKind(kind, true, text);
    delete form.data();
    return answer;
}

} // namespace cr
