// The form description reader, and how forms are created from it: the sample's own
// description loads into a class shaped like its window, and each one-line fault in it is
// refused with a message that names the line and the name.

#include "Application.h"
#include "Controls.h"
#include "Forms.h"
#include "Menus.h"

#include "SampleForm.h"
#include "TestSupport.h"

#include <QAction>
#include <QFile>
#include <QPushButton>

#include <cmath>

namespace {

// The sample's description with its first `from` replaced by `to`.
std::string Edited(const QString& from, const QString& to)
{
    std::string text = SampleText();
    const std::string f = from.toStdString();
    const std::size_t at = text.find(f);
    if (at == std::string::npos)
        return "(the edit does not apply: " + f + ")";
    return text.replace(at, f.size(), to.toStdString());
}

// The sample's own description, seen through the creation path that fails.
std::string* brokenText = nullptr;
class TBrokenForm : public TSampleForm {
public:
    explicit TBrokenForm(TComponent* Owner) : TSampleForm(Owner, *brokenText) {}
};

}  // namespace

class FormTest : public QObject {
    Q_OBJECT

private slots:
    void init() { Application = new TApplication; }
    void cleanup()
    {
        delete Application;
        Application = nullptr;
    }

    void theSampleDescriptionLoadsAndBindsItsHandlers()
    {
        QVERIFY(!SampleText().empty());
        TSampleForm* form = nullptr;
        Application->CreateForm(&form);
        for (TComponent* c : std::initializer_list<TComponent*>{form->Button1, form->Button2, form->Button3,
                                                              form->Button4, form->Memo1, form->MainMenu1, form->Exit1})
            QVERIFY(c && c->Owner() == form);
        QCOMPARE(QString(form->Name.c_str()), QString("Form1"));
        QCOMPARE(QString(form->Memo1->Name.c_str()), QString("Memo1"));
        QCOMPARE(form->Menu(), form->MainMenu1);
        QCOMPARE(form->MainMenu1->Items(), std::vector<TMenuItem*>{form->Exit1});
        QCOMPARE(Application->MainForm(), form);

        form->Show();
        for (TButton* b : {form->Button1, form->Button2, form->Button3, form->Button4})
            QTest::mouseClick(b->Widget(), Qt::LeftButton);
        form->Exit1->Action()->trigger();  // its close query refuses: the form stays
        QCOMPARE(form->calls, QStringList({"Button1Click(Button1)", "Button2Click(Button2)", "Button3Click(Button3)",
                                           "Button4Click(Button4)", "Exit1Click(Exit1)"}));
        form->Close();
        QCOMPARE(form->calls.last(), QString("FormCloseQuery(Form1)"));
        QVERIFY(form->Window()->isVisible());
    }

    void aFaultyDescriptionIsRefusedByLineAndName_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        const auto row = [](const char* name, const char* from, const char* to, const char* message) {
            QTest::newRow(name) << QString::fromUtf8(from) << QString::fromUtf8(to) << QString::fromUtf8(message);
        };
        row("empty", "", "", "line 1: expected 'object', found end of text");
        row("unknown class", "object Button2: TButton", "object Button2: TBitBtn",
            "line 27: unknown class 'TBitBtn' for Button2");
        row("wrong root class", "object Form1: TForm1", "object Form1: TForm2",
            "line 1: the description is of TForm2, not of TForm1");
        row("unknown property", "    Width = 75", "    Widht = 75", "line 21: unknown property 'Widht' of Button1 (TButton)");
        row("not a member", "object Button4: TButton", "object Button5: TButton",
            "line 45: 'Button5' is not a member of TForm1");
        row("member of another type", "object Memo1: TMemo", "object Memo1: TButton",
            "line 54: Memo1 is a TButton here but a TMemo in TForm1");
        row("a member left out", "  object Button4: TButton\n    Left = 80\n    Top = 32\n    Width = 75\n    Height = 25\n"
            "    Caption = '再開'\n    TabOrder = 3\n    OnClick = Button4Click\n  end\n", "",
            "line 1: member Button4 of TForm1 (a TButton) is not in the description");
        row("an object twice", "object Button2: TButton", "object Button1: TButton",
            "line 27: Button1 appears twice (first on line 18)");
        row("unknown handler", "OnClick = Button2Click", "OnClick = Button2Clik",
            "line 34: unknown handler 'Button2Clik' for OnClick of Button2: TForm1 has no such handler");
        row("close query as a click", "OnClick = Button3Click", "OnClick = FormCloseQuery",
            "line 43: handler 'FormCloseQuery' does not fit OnClick of Button3 (it takes Sender only)");
        row("click as a close query", "OnCloseQuery = FormCloseQuery", "OnCloseQuery = Exit1Click",
            "line 15: handler 'Exit1Click' does not fit OnCloseQuery of Form1 (it takes Sender and CanClose)");
        row("string for a number", "Left = 427", "Left = '427'", "line 2: Left of Form1 takes a number");
        row("number out of range", "Width = 164", "Width = 99999",
            "line 4: Width of Form1 must be between 0 and 8192, not 99999");
        // Sizes and places that no screen can show, and a window that would need gigabytes.
        row("form too wide", "Width = 164", "Width = 32767", "line 4: Width of Form1 must be between 0 and 8192, not 32767");
        row("form too tall", "Height = 228", "Height = 32767", "line 5: Height of Form1 must be between 0 and 8192, not 32767");
        row("form off every screen", "Left = 427", "Left = -30000", "line 2: Left of Form1 must be between -8192 and 8192, not -30000");
        row("control too wide", "    Width = 75", "    Width = 9000", "line 21: Width of Button1 must be between 0 and 8192, not 9000");
        row("control beyond any form", "    Top = 64", "    Top = 8100",
            "line 54: Memo1 reaches 8213 pixels down (Top 8100 + Height 113), more than the 8192 a form may have");
        row("control too far right", "    Left = 80\n    Top = 0", "    Left = 8150\n    Top = 0",
            "line 36: Button3 reaches 8225 pixels across (Left 8150 + Width 75), more than the 8192 a form may have");
        row("menu placed off every screen", "    Left = 120", "    Left = 32767",
            "line 62: Left of MainMenu1 must be between -8192 and 8192, not 32767");
        row("one pixel per inch", "PixelsPerInch = 96", "PixelsPerInch = 1",
            "line 16: PixelsPerInch of Form1 must be between 96 and 480, not 1");
        row("too many pixels per inch", "PixelsPerInch = 96", "PixelsPerInch = 4800",
            "line 16: PixelsPerInch of Form1 must be between 96 and 480, not 4800");
        row("number too large", "Left = 427", "Left = 99999999999999999999",
            "line 2: the number 9999999999999999999... is too large");
        row("unknown value", "Color = clBtnFace", "Color = clPurple", "line 7: unknown value 'clPurple' for Color of Form1");
        row("unknown set item", "Font.Style = []", "Font.Style = [fsBlink]",
            "line 12: unknown value 'fsBlink' in Font.Style of Form1");
        row("not a Boolean", "OldCreateOrder = True", "OldCreateOrder = Yes",
            "line 14: unknown value 'Yes' for OldCreateOrder of Form1");
        row("unterminated string", "Caption = 'サンプル'", "Caption = 'サンプル", "line 6: unterminated string");
        row("missing =", "Top = 338", "Top 338", "line 3: expected '=' after Top, found '338'");
        row("stray character", "Top = 338", "Top = 33#8", "line 3: unexpected character '#'");
        row("property set twice", "    Left = 0\n    Top = 0\n", "    Left = 0\n    Left = 0\n",
            "line 20: Left of Button1 is set twice (first on line 19)");
        row("menu refers to nothing", "Menu = MainMenu1", "Menu = MainMenu2",
            "line 13: Menu of Form1 refers to 'MainMenu2', which is not in the description");
        row("menu refers to a memo", "Menu = MainMenu1", "Menu = Memo1",
            "line 13: Menu of Form1 refers to Memo1, which is not a TMainMenu");
        row("menu item on the form", "  object Button1: TButton", "  object Exit2: TMenuItem\n  end\n  object Button1: TButton",
            "line 18: Exit2: a TMenuItem belongs inside a TMainMenu, not inside Form1");
        row("control inside a button", "    TabOrder = 0\n", "    TabOrder = 0\n    object Memo2: TMemo\n    end\n",
            "line 25: Memo2: a TMemo belongs on the form, not inside Button1");
        row("no end", "  end\nend\n", "  end\n", "line 69: expected a property, an object or 'end' in Form1 (line 1), found end of text");
        row("text after the end", "  end\nend\n", "  end\nend\nend\n", "line 70: unexpected 'end' after the end of Form1");
    }
    void aFaultyDescriptionIsRefusedByLineAndName()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        const std::string text = from.isEmpty() ? std::string() : Edited(from, to);
        try {
            TSampleForm form(nullptr, text);
            QFAIL("the description was accepted");
        } catch (const EFormError& e) {
            QCOMPARE(QString::fromUtf8(e.Message.c_str()), "test, " + message);
        }
    }

    // A description laid out on a screen of another resolution is brought to Qt's 96 pixels
    // per inch: the window's size, the controls' places and sizes and the font's height
    // shrink together. Each edge is brought over on its own, so that controls that touch in
    // the description still touch.
    void aDescriptionMadeAtAnotherResolutionIsScaled_data()
    {
        QTest::addColumn<int>("pixelsPerInch");
        QTest::newRow("96, as described") << 96;
        QTest::newRow("120: four fifths") << 120;
        QTest::newRow("192: half") << 192;
    }
    void aDescriptionMadeAtAnotherResolutionIsScaled()
    {
        QFETCH(int, pixelsPerInch);
        const auto scaled = [&](int pixels) { return int(std::lround(pixels * 96.0 / pixelsPerInch)); };
        const auto scaledEdges = [&](const QRect& r) {
            return QRect(QPoint(scaled(r.left()), scaled(r.top())),
                         QPoint(scaled(r.left() + r.width()) - 1, scaled(r.top() + r.height()) - 1));
        };
        TSampleForm form(nullptr, Edited("PixelsPerInch = 96", QString("PixelsPerInch = %1").arg(pixelsPerInch)));
        for (TControl* control : std::initializer_list<TControl*>{form.Button1, form.Button2, form.Button3,
                                                                 form.Button4, form.Memo1})
            QCOMPARE(control->Widget()->geometry(), scaledEdges(Described(control->Name.c_str()).rect));
        QCOMPARE(form.Button1->Widget()->font().pixelSize(), scaled(Described("Form1").fontPixels));
        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(form.Window()));
        const QSize outer = Described("Form1").rect.size();
        WAIT_FOR(form.Window()->frameGeometry().size() == QSize(scaled(outer.width()), scaled(outer.height())));
    }

    void objectsNestedTooDeepAreRefused()
    {
        std::string text;
        for (int i = 0; i < 40; ++i)
            text += "object M" + std::to_string(i) + ": TMainMenu\n";
        try {
            TSampleForm form(nullptr, text);
            QFAIL("the description was accepted");
        } catch (const EFormError& e) {
            QCOMPARE(QString(e.Message.c_str()), QString("test, line 33: objects are nested more than 32 deep"));
        }
    }

    // A form whose construction fails: its global is emptied, what was built is destroyed
    // and the exception passes on to the caller of CreateForm.
    void aFormThatFailsToBuildLeavesNothingBehind()
    {
        std::string text = Edited("TabOrder = 4", "TabOrder = four");
        brokenText = &text;
        const int widgetsBefore = QApplication::allWidgets().size();
        TBrokenForm* form = reinterpret_cast<TBrokenForm*>(this);  // anything but null
        try {
            Application->CreateForm(&form);
            QFAIL("the form was built");
        } catch (const Exception& e) {
            QCOMPARE(QString(e.Message.c_str()), QString("test, line 59: TabOrder of Memo1 takes a number"));
        }
        QVERIFY(form == nullptr);
        QVERIFY(Application->Components().empty());
        QVERIFY(Application->MainForm() == nullptr);
        QCOMPARE(QApplication::allWidgets().size(), widgetsBefore);
    }

    // An exception that escapes a handler is shown in the error box; the program goes on.
    void aHandlerThatFailsIsShownAndTheProgramGoesOn()
    {
        MessageBoxWatcher boxes;
        TSampleForm* form = nullptr;
        Application->CreateForm(&form);
        form->Show();
        form->failNextClick = true;
        QTest::mouseClick(form->Button1->Widget(), Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].text, QString("Not now."));
        QCOMPARE(boxes.boxes[0].title, QString::fromUtf8(Application->Title.c_str()));
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
        QTest::mouseClick(form->Button1->Widget(), Qt::LeftButton);
        QCOMPARE(form->calls, QStringList({"Button1Click(Button1)", "Button1Click(Button1)"}));
        QCOMPARE(boxes.boxes.size(), 1);
    }
};

SAMPLE_TEST_MAIN(FormTest)
#include "FormTest.moc"
