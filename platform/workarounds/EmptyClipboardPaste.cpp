#include "EmptyClipboardPaste.h"

#include <QLibraryInfo>
#include <QMimeData>
#include <QVersionNumber>

bool EmptyClipboardPasteEdit::Needed()
{
#if QT_CONFIG(textmarkdownreader)
    // The library that runs, not the one built against: a fixed Qt needs nothing. (The
    // program needs Qt 6.4 or newer.)
    static const bool faulty = QLibraryInfo::version() < QVersionNumber(6, 4, 3);
    return faulty;
#else
    return false;
#endif
}

namespace {

bool NothingToPaste(const QMimeData* source)
{
    return !source || source->formats().isEmpty();
}

}  // namespace

bool EmptyClipboardPasteEdit::canInsertFromMimeData(const QMimeData* source) const
{
    if (Needed() && NothingToPaste(source))
        return false;
    return QPlainTextEdit::canInsertFromMimeData(source);
}

void EmptyClipboardPasteEdit::insertFromMimeData(const QMimeData* source)
{
    if (Needed() && NothingToPaste(source))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}
