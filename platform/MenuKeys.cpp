#include "MenuKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QShortcut>

void AddMenuKeys(QMenuBar* bar)
{
    // Qt's menu bar already answers a lone Alt with the whole of the behaviour above. F10 is
    // replayed to the focused control as exactly such a keystroke, so that the two keys act
    // the same in every respect, leaving the bar and giving the focus back included.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar);
    f10->setContext(Qt::WindowShortcut);
    QObject::connect(f10, &QShortcut::activated, bar, [bar] {
        if (!bar->isVisible() || bar->actions().isEmpty())
            return;
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != bar->window())
            focus = bar->window();
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::AltModifier);
        QCoreApplication::sendEvent(focus, &override);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QCoreApplication::sendEvent(focus, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(focus, &up);
    });
}
