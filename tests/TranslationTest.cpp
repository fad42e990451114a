// Qt's own texts follow the user's locale, the sample's own do not: under LANG=ja_JP.UTF-8
// the text box's context menu is in Japanese, under LANG=C.UTF-8 in English, under
// he_IL.UTF-8 and ar_EG.UTF-8 in Hebrew and Arabic, and the window's title, captions and menu
// item are the form description's in all of them. The program's own words for a screen reader
// (the names of the list and of the place where the focus rests) are in Japanese under
// ja_JP.UTF-8 and in English elsewhere. In a right-to-left language, or with -reverse, Qt's
// menu is laid out right to left, and the form is not mirrored. Run once per locale
// (CMakeLists.txt); the expected language comes from the command line.

#include "Application.h"
#include "Menus.h"
#include "Unit1.h"

#include "SampleForm.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

QString expectedLanguage;  // "ja", "en", "he" or "ar", from --expect
bool reversed = false;     // started with -reverse, Qt's option for a right-to-left layout

// Whether the text has a letter of the expected language.
bool InTheLanguage(const QString& text)
{
    const auto of = [&](char16_t first, char16_t last) {
        return std::any_of(text.begin(), text.end(), [&](QChar c) { return c.unicode() >= first && c.unicode() <= last; });
    };
    if (expectedLanguage == "ja")
        return of(0x3040, 0x30ff) || of(0x4e00, 0x9fff);
    if (expectedLanguage == "he")
        return of(0x05d0, 0x05ea);
    if (expectedLanguage == "ar")
        return of(0x0621, 0x064a);
    return false;
}

QString Caption(TButton* button)
{
    return QString::fromUtf8(AnsiString(button->Caption).c_str());
}

bool IsAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

}  // namespace

class TranslationTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        Application = new TApplication;
        Application->CreateForm(&Form1);
    }

    void cleanup()
    {
        delete Application;
        Application = nullptr;
    }

    void theTextBoxsContextMenuIsInTheLocalesLanguage()
    {
        const std::unique_ptr<QMenu> menu(Form1->Memo1->Edit()->createStandardContextMenu());
        QStringList items;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                items << action->text().section('\t', 0, 0);  // without the shortcut
        QVERIFY2(items.size() >= 7, qPrintable(items.join(", ")));  // Undo, Redo, Cut, Copy, Paste, Delete, Select All
        for (const QString& item : items) {
            if (expectedLanguage != "en")
                QVERIFY2(InTheLanguage(item), qPrintable(QString("'%1' is not in %2").arg(item, expectedLanguage)));
            else
                QVERIFY2(IsAscii(item) && !item.isEmpty(), qPrintable(QString("'%1' is not in English").arg(item)));
        }
    }

    void theProgramsOwnWordsForAScreenReaderAreInTheLocalesLanguage()
    {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(Form1->Memo1->Edit());
        QAccessibleInterface* rest = QAccessible::queryAccessibleInterface(Form1->ClientArea());
        const QStringList names = {list->text(QAccessible::Name), rest->text(QAccessible::Name)};
        for (const QString& name : names) {
            if (expectedLanguage == "ja")
                QVERIFY2(InTheLanguage(name), qPrintable(QString("'%1' is not in Japanese").arg(name)));
            else
                QVERIFY2(IsAscii(name) && !name.isEmpty(), qPrintable(QString("'%1' is not in English").arg(name)));
        }
    }

    // The form keeps its own layout, left to right: its menu item at the left end of the menu
    // bar, over the buttons and the list where the description puts them. Qt's own menu is laid
    // out in the desktop's direction, right to left in Hebrew and Arabic, and with -reverse.
    void theFormIsNotMirroredAndQtsMenuFollowsTheDesktop()
    {
        const bool rightToLeft = expectedLanguage == "he" || expectedLanguage == "ar" || reversed;
        QCOMPARE(QGuiApplication::layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        Form1->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1->Window()));
        auto* window = static_cast<QMainWindow*>(Form1->Window());
        QMenuBar* bar = window->menuBar();
        const QRect item = bar->actionGeometry(Form1->Exit1->Action());
        QVERIFY2(item.left() < bar->width() - item.right(),
                 qPrintable(QString("%1 is at %2 to %3 of a menu bar %4 wide").arg(Form1->Exit1->Action()->text())
                                .arg(item.left()).arg(item.right()).arg(bar->width())));
        for (TControl* control : std::initializer_list<TControl*>{Form1->Button1, Form1->Button2, Form1->Button3,
                                                                 Form1->Button4, Form1->Memo1})
            QCOMPARE(control->Widget()->geometry(), Described(control->Name.c_str()).rect);
        for (QWidget* widget : window->findChildren<QWidget*>())
            QVERIFY2(widget->isLeftToRight(), qPrintable(QString("a %1 of the form is mirrored").arg(widget->metaObject()->className())));

        const ContextMenu menu(Form1->Memo1->Edit());
        QVERIFY(menu.Menu());
        QCOMPARE(menu.Menu()->layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        QAction* undo = menu.Item("edit-undo");
        QVERIFY(undo);
        QVERIFY2(expectedLanguage == "en" || InTheLanguage(undo->text()), qPrintable(undo->text()));
    }

    void theSamplesOwnTextsStayAsTheFormHasThem()
    {
        QCOMPARE(Form1->Window()->windowTitle(), Described("Form1").caption);
        for (TButton* button : {Form1->Button1, Form1->Button2, Form1->Button3, Form1->Button4})
            QCOMPARE(Caption(button), Described(button->Name.c_str()).caption);
        QCOMPARE(Form1->Exit1->Action()->text(), Described("Exit1").caption);
    }
};

int main(int argc, char** argv)
{
    UseTestEnvironment();
    reversed = std::any_of(argv + 1, argv + argc, [](const char* arg) { return std::strcmp(arg, "-reverse") == 0; });
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const qsizetype expect = args.indexOf("--expect");
    if (expect < 0 || expect + 1 >= args.size()) {
        std::fprintf(stderr, "usage: translation_test [-reverse] --expect ja|en|he|ar [QTest options]\n");
        return 2;
    }
    expectedLanguage = args[expect + 1];
    args.remove(expect, 2);
    TranslationTest test;
    return QTest::qExec(&test, args);
}

#include "TranslationTest.moc"
