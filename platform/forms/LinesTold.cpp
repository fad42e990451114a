#include "LinesTold.h"

#include "threads/WorkerControl.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextDocument>

// Qt's text box tells a screen reader of a change to its document in answer to the document's
// signals (contentsChange for the text, cursorPositionChanged for the caret; Qt 6.4 to 6.8),
// so holding those back during an append holds its events back. If a newer Qt tells it some
// other way, accessibility_test's theListsLinesAreToldAtAPaceAReaderCanFollow counts Qt's own
// events among ours and fails.

LinesTold::LinesTold(QPlainTextEdit* edit) : edit_(edit)
{
    // Precise, for a coarse timer may fire up to 5 % early, which would tell twice in an Interval.
    later_.setTimerType(Qt::PreciseTimer);
    caretLater_.setTimerType(Qt::PreciseTimer);
    later_.setSingleShot(true);
    QObject::connect(&later_, &QTimer::timeout, this, [this] { Tell(false); });
    caretLater_.setSingleShot(true);
    caretLater_.setInterval(Interval);
    QObject::connect(&caretLater_, &QTimer::timeout, this, [this] { TellCaret(); });
    // What Qt tells itself: the person's edits and caret moves.
    QObject::connect(edit_, &QPlainTextEdit::cursorPositionChanged, this,
                     [this] { caretTold_ = edit_->textCursor().position(); });
    QObject::connect(edit_->document(), &QTextDocument::contentsChange, this, [this](int from, int removed, int added) {
        // A place at or after the edit moves with it; an edit right at the untold text's end
        // comes after it.
        const auto follow = [&](int& at, bool atItsStart) {
            if (from > at || (from == at && !atItsStart))
                return;
            at = from + removed <= at ? at - removed + added : from + added;
        };
        follow(untoldStart_, true);
        follow(untoldEnd_, false);
    });
}

bool LinesTold::ReaderListens()
{
    return probe_ || QAccessible::isActive();
}

void LinesTold::Send(QAccessibleEvent* event)
{
    if (probe_)
        probe_(event);
    else
        QAccessible::updateAccessibility(event);
}

void LinesTold::Add(const std::function<void()>& add)
{
    if (!ReaderListens()) {
        add();
        return;
    }
    QTextDocument* document = edit_->document();
    if (!untold_) {
        untoldStart_ = document->characterCount() - 1;
        untold_ = true;
    }
    {
        const QSignalBlocker quiet(document);
        add();
    }
    untoldEnd_ = document->characterCount() - 1;
    // The document's own listeners, all but its screen reader's, hear of the change.
    emit document->contentsChanged();

    const auto now = std::chrono::steady_clock::now();
    if (now - lastTold_ >= Interval || WorkerControl::Pace() >= SlowPace) {
        Tell(true);
        return;
    }
    if (!later_.isActive())
        later_.start(std::chrono::ceil<std::chrono::milliseconds>(lastTold_ + Interval - now));
    caretLater_.start();
}

void LinesTold::Clear(const std::function<void()>& clear)
{
    if (!ReaderListens()) {
        clear();
        return;
    }
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(edit_);
    QAccessibleTextInterface* text = box ? box->textInterface() : nullptr;
    const int told = untold_ ? untoldStart_ : edit_->document()->characterCount() - 1;
    const QString gone = text ? text->text(0, told) : QString();
    later_.stop();
    untold_ = false;
    {
        const QSignalBlocker quiet(edit_->document());
        clear();
    }
    emit edit_->document()->contentsChanged();
    if (!gone.isEmpty()) {
        QAccessibleTextRemoveEvent removed(edit_, 0, gone);
        Send(&removed);
        lastTold_ = std::chrono::steady_clock::now();
    }
    caretLater_.start();
}

void LinesTold::Tell(bool alone)
{
    later_.stop();
    if (!untold_)
        return;
    untold_ = false;
    lastTold_ = std::chrono::steady_clock::now();
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(edit_);
    QAccessibleTextInterface* text = box ? box->textInterface() : nullptr;
    const int start = untoldStart_, end = untoldEnd_;
    if (!ReaderListens() || !text || end <= start)
        return;
    // The text as the box reads it back to a screen reader, newlines and all.
    QAccessibleTextInsertEvent inserted(edit_, start, text->text(start, end));
    Send(&inserted);
    if (alone)
        TellCaret();
}

void LinesTold::TellCaret()
{
    caretLater_.stop();
    // Told only while the box has the focus, which is when a screen reader follows a caret;
    // where the focus comes to the box, the reader reads the caret there. A caret move told
    // before that would be handled after it, for the reader works through its events in turn
    // and asks the box for its state as it does: Orca then takes the move for the focus coming
    // to the box, moves its own there without a word, and says nothing of the focus event
    // that follows.
    const int caret = edit_->textCursor().position();
    if (caret == caretTold_ || !ReaderListens() || !edit_->hasFocus())
        return;
    caretTold_ = caret;
    QAccessibleTextCursorEvent moved(edit_, caret);
    Send(&moved);
}
