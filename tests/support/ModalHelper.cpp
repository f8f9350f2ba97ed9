/*
 * Looks for a visible modal window from repeated zero timers and hands the first one found to the
 * action, once; past the deadline it records a test failure.
 */
#include "ModalHelper.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {
void poll(std::function<void(QWidget*)> action, QDeadlineTimer deadline)
{
    QTimer::singleShot(0, [action = std::move(action), deadline]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            action(modal);
            return;
        }
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "no modal window was shown";
            return;
        }
        // Queuing another timer instead of looping lets the event loop run between looks.
        poll(std::move(action), deadline);
    });
}
} // namespace

void whenModal(std::function<void(QWidget*)> action, int timeoutMs)
{
    poll(std::move(action), QDeadlineTimer(timeoutMs));
}
