#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace cr {
class SkinPicture;
}

// The loading window shown while a table (or a recorded hand) is being prepared.
// Closing it tells the bound receiver which table it stood for.
class TTakingForm : public QWidget {
    Q_OBJECT
public:
    using Receiver = std::function<void(int ProcessID, int RecordedHandID)>;

    explicit TTakingForm(QWidget *parent = nullptr);
    ~TTakingForm() override;

    // The receiver runs inside the close handling: it may schedule the window's
    // deletion (deleteLater) but must not delete it there and then.
    void Bind(int ProcessID, int RecordedHandID, Receiver CloseReceiver);
    // Detaches the receiver, so closing the window no longer reports.
    void Unbind();
    void SetStatus(const QString &Text);

    int ProcessID() const { return FProcessID; }
    int RecordedHandID() const { return FRecordedHandID; }

    cr::SkinPicture *PicturePanel;
    QLabel *StatusLabel;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    int FProcessID = 0;
    int FRecordedHandID = 0;
    Receiver FReceiver;
};
