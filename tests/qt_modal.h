// Answering modal dialogs and message boxes in window tests: a modal dialog
// runs its own event loop, so the answer has to come from a timer.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace qt_test {

// Answers the next modal dialog or message box: calls answer with it, then
// closes it if the answer left it open.
inline void answer_next_modal(std::function<void(QWidget*)> answer) {
    // A timer owned by the application polls until a modal shows; one that
    // never sees one goes with the application, holding nothing else.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer)] {
        poll->setInterval(10);
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        poll->stop();
        poll->deleteLater();
        answer(modal);
        if (QApplication::activeModalWidget() == modal) modal->close();
    });
    poll->start(0);
}

}  // namespace qt_test
