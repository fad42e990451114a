#include "FormMenuBar.h"

#include <QApplication>
#include <QKeyEvent>

FormMenuBar::FormMenuBar(QWidget* rest) : rest_(rest)
{
    // F10 is taken as the window's keystroke, once no control has used it, not as a shortcut:
    // Qt matches shortcuts before the keystroke goes anywhere, so a screen reader, which Qt
    // tells of each keystroke as it goes to the focused control, would never hear it.
    rest->window()->installEventFilter(this);
}

// Qt's menu bar already answers a lone Alt with the whole of the behaviour above. F10 is
// replayed to the focused control as exactly such a keystroke, so that the two keys act the
// same in every respect, leaving the bar and giving the focus back included.
bool FormMenuBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || watched != window())
        return QMenuBar::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::NoModifier || !isVisible() || actions().isEmpty())
        return QMenuBar::eventFilter(watched, event);
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != window())
        focus = window();
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(focus, &override);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(focus, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(focus, &up);
    return true;
}

// A key leaves the bar (Esc, and the Alt that a lone Alt or F10 ends with), and Qt gives the
// focus back to the control that had it; but a disabled control takes no focus, and the bar
// would keep it, with nothing highlighted and no key doing anything. Then the focus goes to
// the form. So after every key, the bar has the focus only with an item highlighted.
bool FormMenuBar::event(QEvent* event)
{
    const bool handled = QMenuBar::event(event);
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (key && hasFocus() && !activeAction() && rest_)
        rest_->setFocus(Qt::MenuBarFocusReason);
    return handled;
}
