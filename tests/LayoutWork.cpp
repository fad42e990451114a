// The work of one paste into the sample's list, for layout_work.sh to count under Valgrind:
// the text is put on the clipboard, then PasteIntoTheList pastes it with Ctrl+V, which lays
// it out. Nothing before or after that function is counted.
// Usage: layout_work <unbroken|words> <characters>

#include "Application.h"
#include "Unit1.h"

#include "TestSupport.h"

#include <QClipboard>
#include <QPlainTextEdit>

#include <cstdio>
#include <cstring>

namespace {

// Not inlined: Valgrind counts what runs inside it by its name.
[[gnu::noinline]] void PasteIntoTheList(QPlainTextEdit* edit)
{
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "unbroken") != 0 && std::strcmp(argv[1], "words") != 0)) {
        std::fprintf(stderr, "usage: layout_work <unbroken|words> <characters>\n");
        return 2;
    }
    UseTestEnvironment();
    QApplication app(argc, argv);
    const bool words = std::strcmp(argv[1], "words") == 0;
    const int length = std::atoi(argv[2]);
    QString text;
    for (int i = 0; i < length; ++i)
        text += words && i % 8 == 7 ? QChar(' ') : QChar('a' + i % 26);

    Application = new TApplication;
    Application->CreateForm(&Form1);
    Form1->Show();
    if (!QTest::qWaitForWindowExposed(Form1->Window()))
        return 1;
    QPlainTextEdit* edit = Form1->Memo1->Edit();
    edit->setFocus();
    QGuiApplication::clipboard()->setText(text);
    PasteIntoTheList(edit);
    const int pasted = int(edit->toPlainText().size());
    delete Application;
    if (pasted != length) {
        std::fprintf(stderr, "FAIL: %d characters pasted of %d\n", pasted, length);
        return 1;
    }
    return 0;
}
