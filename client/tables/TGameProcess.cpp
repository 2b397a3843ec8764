#include "tables/TGameProcess.h"

TGameProcess::~TGameProcess()
{
    // The loading window first, so closing it cannot report a table that is going away;
    // then the table window without its close question, which takes the view with it.
    if (FLoadingForm) {
        FLoadingForm->Unbind();
        FLoadingForm.reset();
    }
    FState = psClosing;
    if (FForm) {
        FForm->DetachCloseQuery();
        FForm.reset();
    }
}

QString TGameProcess::MainMovie() const
{
    for (const auto &[path, tag] : FFiles)
        if (tag == MainMovieTag)
            return path;
    return {};
}
