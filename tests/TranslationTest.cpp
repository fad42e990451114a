// Qt's own texts follow the user's locale, the sample's own do not: under LANG=ja_JP.UTF-8
// the text box's context menu is in Japanese, under LANG=C.UTF-8 in English, and the window's
// title, captions and menu item are the form description's in both. Run once per locale
// (CMakeLists.txt); the expected language comes from the command line.

#include "Application.h"
#include "Menus.h"
#include "Unit1.h"

#include "TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

QString expectedLanguage;  // "ja" or "en", from --expect

bool IsJapanese(QChar c)
{
    return (c.unicode() >= 0x3040 && c.unicode() <= 0x30ff) || (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff);
}

bool HasJapanese(const QString& text)
{
    return std::any_of(text.begin(), text.end(), IsJapanese);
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
            if (expectedLanguage == "ja")
                QVERIFY2(HasJapanese(item), qPrintable(QString("'%1' is not in Japanese").arg(item)));
            else
                QVERIFY2(IsAscii(item) && !item.isEmpty(), qPrintable(QString("'%1' is not in English").arg(item)));
        }
    }

    void theSamplesOwnTextsStayAsTheFormHasThem()
    {
        QCOMPARE(Form1->Window()->windowTitle(), QString("サンプル"));
        QCOMPARE(Caption(Form1->Button1), QString("開始"));
        QCOMPARE(Caption(Form1->Button2), QString("中止"));
        QCOMPARE(Caption(Form1->Button3), QString("一時停止"));
        QCOMPARE(Caption(Form1->Button4), QString("再開"));
        QCOMPARE(Form1->Exit1->Action()->text(), QString("終了"));
    }
};

int main(int argc, char** argv)
{
    UseTestEnvironment();
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const qsizetype expect = args.indexOf("--expect");
    if (expect < 0 || expect + 1 >= args.size()) {
        std::fprintf(stderr, "usage: translation_test --expect ja|en [QTest options]\n");
        return 2;
    }
    expectedLanguage = args[expect + 1];
    args.remove(expect, 2);
    TranslationTest test;
    return QTest::qExec(&test, args);
}

#include "TranslationTest.moc"
