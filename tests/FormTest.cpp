// The form description reader, and how forms are created from it: the sample's own
// description loads into a class shaped like its window, and each fault of a table
// (FormFaults.h) is refused with a message that names the line and the name.

#include "Application.h"
#include "Controls.h"
#include "Forms.h"
#include "Menus.h"

#include "FormFaults.h"
#include "SampleForm.h"
#include "TestSupport.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// The sample's description with its first `from` replaced by `to`.
std::string Edited(const QString& from, const QString& to)
{
    const std::string f = from.toStdString(), t = to.toStdString();
    std::string text = SampleText();
    return WithFault({"", f.c_str(), t.c_str(), ""}, text) ? text : "(the edit does not apply: " + f + ")";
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

    // It names every class a description may name, each made from its registration
    // (ComponentClass.h).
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
        QTest::addColumn<int>("fault");
        for (int i = 0; i < int(std::size(FormFaults)); ++i)
            QTest::newRow(FormFaults[i].name) << i;
    }
    void aFaultyDescriptionIsRefusedByLineAndName()
    {
        QFETCH(int, fault);
        const FormFault& f = FormFaults[fault];
        std::string text = SampleText();
        QVERIFY2(WithFault(f, text), qPrintable(QString("the edit does not apply: %1").arg(f.from)));
        try {
            TSampleForm form(nullptr, text);
            QFAIL("the description was accepted");
        } catch (const EFormError& e) {
            QCOMPARE(QString::fromUtf8(e.Message.c_str()), "test, " + QString::fromUtf8(f.message));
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

    // The window opens on the screen: at the described place where it fits in the screen's
    // work area, else moved in as little as it needs, at the described size; one larger than
    // the work area keeps its top left corner in it.
    void theWindowOpensOnTheScreen_data()
    {
        QTest::addColumn<QPoint>("described");
        QTest::addColumn<QSize>("size");
        const QSize outer = Described("Form1").rect.size();
        QTest::newRow("as described") << Described("Form1").rect.topLeft() << outer;
        QTest::newRow("above and left of the screen") << QPoint(-500, -500) << outer;
        QTest::newRow("below and right of it") << QPoint(5000, 5000) << outer;
        QTest::newRow("across its right edge") << QPoint(700, 100) << outer;
        QTest::newRow("larger than the screen") << QPoint(100, 100) << QSize(3000, 2000);
    }
    void theWindowOpensOnTheScreen()
    {
        QFETCH(QPoint, described);
        QFETCH(QSize, size);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(Described("Form1").rect.size().width() < area.width() && 3000 > area.width());
        std::string text = Edited("Left = 427", QString("Left = %1").arg(described.x()));
        for (const auto& [from, to] : {std::pair("Top = 338", QString("Top = %1").arg(described.y())),
                                       std::pair("Width = 164", QString("Width = %1").arg(size.width())),
                                       std::pair("Height = 228", QString("Height = %1").arg(size.height()))}) {
            const std::string edited = text;
            QVERIFY(WithFault({"", from, qPrintable(to), ""}, text));
            QVERIFY(text != edited || QString(from) == to);
        }
        TSampleForm form(nullptr, text);
        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(form.Window()));
        const auto within = [](int at, int length, int start, int room) {
            return length >= room ? start : std::clamp(at, start, start + room - length);
        };
        const QRect expected(QPoint(within(described.x(), size.width(), area.x(), area.width()),
                                    within(described.y(), size.height(), area.y(), area.height())),
                             size);
        RunUntil([&] { return form.Window()->frameGeometry() == expected; }, 2000);
        QCOMPARE(form.Window()->frameGeometry(), expected);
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
