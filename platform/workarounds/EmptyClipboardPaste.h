#pragma once
// Works around a crash of Qt 6.4.0 to 6.4.2 on a paste from a clipboard that nobody owns
// (QTBUG-110070): a QPlainTextEdit that takes mime data with no format as nothing to paste.
// The fault, the versions and when this can go: EmptyClipboardPaste.cpp. UI thread only.

#include <QPlainTextEdit>

class EmptyClipboardPasteEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    // Whether the running Qt has the fault.
    static bool Needed();

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};
