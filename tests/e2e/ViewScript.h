#pragma once

#include "E2EProcess.h"
#include "tables/forms/TProcessForm.h"

#include <QString>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace cr::test {

// Runs Code in a table's view and returns its value as text ("" when the page did not
// answer in time).
inline QString ViewScript(TProcessForm &Form, const QString &Code, int TimeoutMs = 10000)
{
    QString result;
    bool done = false;
    Form.ShockwaveFlash->page()->runJavaScript(Code, [&result, &done](const QVariant &Value) {
        result = Value.toString();
        done = true;
    });
    WaitFor([&done] { return done; }, TimeoutMs);
    return result;
}

} // namespace cr::test
