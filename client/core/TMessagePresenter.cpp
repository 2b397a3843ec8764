#include "TMessagePresenter.h"

#include <QDebug>

namespace {

// Used before the skin holder installs the real presenter (and in module-only
// builds): writes the message to the debug output and declines questions.
class TDefaultPresenter final : public TMessagePresenter {
public:
    bool Present(Kind, const QString &text, const QString &caption) override
    {
        qInfo().noquote() << "message:" << caption << text;
        return false;
    }
};

TDefaultPresenter DefaultPresenter;
TMessagePresenter *Installed = nullptr;

} // namespace

namespace cr {

TMessagePresenter &MessagePresenter()
{
    return Installed ? *Installed : DefaultPresenter;
}

void SetMessagePresenter(TMessagePresenter *presenter)
{
    Installed = presenter;
}

} // namespace cr
