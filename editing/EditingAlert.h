#pragma once
// The warning questions of the editors and lists ("remove this person?"): a window-modal message
// box whose texts are shown as plain text, or, in tests, a handler that answers instead.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace EditingAlert {

struct Request {
    QString message;
    QString informative;
    QStringList buttons; // the first is the default
};

// Answers the index of the chosen button (0 the first).
using Handler = std::function<int(const Request &request)>;
// An empty handler puts the message box back.
void setHandler(Handler handler);

int run(QWidget *window, const Request &request);

// The remove question: the message format (its "%@" filled with the argument), the informative
// text, "OK" and "Cancel". Answers whether the user chose to remove.
bool confirmRemoval(QWidget *window, const QString &messageKey, const QString &argument,
                    const QString &informativeKey);

} // namespace EditingAlert
