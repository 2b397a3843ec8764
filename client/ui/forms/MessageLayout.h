#pragma once

#include <QRect>
#include <QSize>

#include <functional>

namespace cr {

// Kinds of the message window, numbered as the callers know them.
enum class MessageKind { Information = 0, Question = 1, Warning = 2, Notice = 3 };

// Where everything of a message window goes. Computed apart from the window so the
// arithmetic can be checked without fonts or a screen.
struct MessageLayout {
    QSize client;     // the window's client area
    QRect label;      // the text label
    QRect icon;       // the kind's picture panel
    QRect ok;         // "Ok"
    QRect cancel;     // "Cancel"
    bool iconVisible; // the notice kind has no picture
    bool cancelVisible;
    bool centreText; // the notice kind centres its text
};

// The label's height when its text is wrapped at the given width.
using TextHeightForWidth = std::function<int(int width)>;

// Lays a message window out: the label starts 250 wide and widens to 300, then 350,
// while the wrapped text is taller than the step allows; the window follows the label.
MessageLayout ComputeMessageLayout(MessageKind kind, const TextHeightForWidth &textHeight,
                                   QSize buttonSize = QSize(70, 25), QSize panelSize = QSize(69, 70));

} // namespace cr
