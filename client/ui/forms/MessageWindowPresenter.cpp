#include "ui/forms/MessageWindowPresenter.h"

#include "ui/forms/TMessageForm.h"

#include <memory>

namespace cr {

MessageWindowPresenter::MessageWindowPresenter(OwnerFunction noticeOwner)
    : FNoticeOwner(std::move(noticeOwner))
{
}

bool MessageWindowPresenter::Present(Kind kind, const QString &text, const QString &)
{
    switch (kind) {
    case Kind::Info: {
        if (text.isEmpty())
            return false;
        // Non-modal: the window deletes itself when it closes.
        auto *form = new TMessageForm();
        return form->ShowKind(MessageKind::Information, false, text);
    }
    case Kind::InfoModal:
        return std::make_unique<TMessageForm>()->ShowKind(MessageKind::Information, true, text);
    case Kind::Warning:
        return std::make_unique<TMessageForm>()->ShowKind(MessageKind::Warning, true, text);
    case Kind::Confirm:
        return std::make_unique<TMessageForm>()->ShowKind(MessageKind::Question, true, text);
    case Kind::Notice: {
        QWidget *owner = FNoticeOwner ? FNoticeOwner() : nullptr;
        return std::make_unique<TMessageForm>(owner)->ShowKind(MessageKind::Notice, true, text);
    }
    }
    return false;
}

} // namespace cr
