// The window on a real X server at the scale the environment sets (QT_SCALE_FACTOR or
// QT_SCREEN_SCALE_FACTORS; HIGH_DPI_SCALE says which scale to expect), framed by a window
// manager, in the middle of a paused run. What the X server shows is grabbed and checked:
// the window, its controls and its font are all scaled together, every control lies whole
// inside the window where the description puts it, and every caption is drawn in real glyphs
// at the screen's own resolution, neither as empty boxes nor blown up from a smaller size.
// HIGH_DPI_PICTURE, if set, names a PNG file for what was grabbed.

#include "Application.h"
#include "Unit1.h"
#include "Unit2.h"

#include "SampleForm.h"
#include "TestSupport.h"

#include <QAction>
#include <QGlyphRun>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <cmath>
#include <vector>

namespace {

QMainWindow* Window()
{
    return static_cast<QMainWindow*>(Form1->Window());
}

// A rectangle of the window, in the window's logical pixels, as screen pixels of the grab.
QRect Native(const QRectF& logical, qreal scale)
{
    return QRectF(logical.topLeft() * scale, logical.size() * scale).toAlignedRect();
}

// Which pixels of a picture are ink: clearly darker than the face they are drawn on.
QVector<bool> Ink(const QImage& image, int threshold)
{
    QVector<bool> ink(image.width() * image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink[y * image.width() + x] = qGray(image.pixel(x, y)) < threshold;
    return ink;
}

// The smallest rectangle that holds all the ink of a picture.
QRect InkBounds(const QImage& image, int threshold)
{
    const QVector<bool> ink = Ink(image, threshold);
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink[y * image.width() + x])
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// How well a reference picture of some text matches what is drawn in area: the best overlap
// of their ink over every placement of the reference, 1 for identical ink, 0 for none in
// common. Ink of the area outside the placement counts against it, so that a caption that is
// only part of what is drawn does not match.
double BestOverlap(const QImage& area, const QImage& text, int threshold)
{
    const QImage reference = text.copy(InkBounds(text, threshold));
    const QVector<bool> a = Ink(area, threshold), r = Ink(reference, threshold);
    const int inkOfArea = std::count(a.begin(), a.end(), true);
    if (reference.isNull() || inkOfArea == 0)
        return 0;
    double best = 0;
    for (int dy = 0; dy + reference.height() <= area.height(); ++dy)
        for (int dx = 0; dx + reference.width() <= area.width(); ++dx) {
            int both = 0, referenceOnly = 0;
            for (int y = 0; y < reference.height(); ++y)
                for (int x = 0; x < reference.width(); ++x)
                    if (r[y * reference.width() + x]) {
                        if (a[(y + dy) * area.width() + x + dx])
                            ++both;
                        else
                            ++referenceOnly;
                    }
            best = std::max(best, double(both) / (inkOfArea + referenceOnly));
        }
    return best;
}

// The text as the style draws a caption: in colour on face, at the given device pixel ratio,
// moved right and down by a fraction of a screen pixel.
QImage Rendering(const QString& text, const QFont& font, QColor colour, QColor face, qreal ratio, QPointF shift = {})
{
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text) + 4, metrics.height() + 4);
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(face);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(2, 2 + metrics.ascent()) + shift / ratio, text);
    painter.end();
    image.setDevicePixelRatio(1);
    return image;
}

// What the font draws for a character it lacks (its glyph 0, an empty box in most faces),
// count times, as Rendering draws text.
QImage Boxes(int count, const QFont& font, QColor colour, QColor face, qreal ratio, QPointF shift = {})
{
    const QRawFont raw = QRawFont::fromFont(font);
    const QList<quint32> glyphs(count, 0);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    QList<QPointF> positions;
    qreal x = 0;
    for (const QPointF& advance : advances) {
        positions << QPointF(x, 0);
        x += advance.x();
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    const QFontMetricsF metrics(font);
    QImage image((QSizeF(x + 4, metrics.height() + 4) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(face);
    QPainter painter(&image);
    painter.setPen(colour);
    painter.drawGlyphRun(QPointF(2, 2 + metrics.ascent()) + shift / ratio, run);
    painter.end();
    image.setDevicePixelRatio(1);
    return image;
}

// The same text drawn at one device pixel per logical pixel and blown up to the ratio: what
// a window that is merely magnified would show.
QImage Magnified(const QString& text, const QFont& font, QColor colour, QColor face, qreal ratio, QPointF shift = {})
{
    const QImage small = Rendering(text, font, colour, face, 1, shift / ratio);
    return small.scaled((QSizeF(small.size()) * ratio).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The best overlap of what is drawn with a rendering, over the fractions of a screen pixel by
// which a centred caption may lie off the pixel grid.
template <class Render>
double BestOverlapAnyShift(const QImage& area, Render render, int threshold)
{
    double best = 0;
    for (const qreal dx : {0.0, 0.25, 0.5, 0.75})
        for (const qreal dy : {0.0, 0.5})
            best = std::max(best, BestOverlap(area, render(QPointF(dx, dy)), threshold));
    return best;
}

// Whether the screen pixels at `at`, or one either side of it along `step`, hold an edge of a
// control: clearly darker than the window's background `beyond`.
bool EdgeAt(const QImage& image, QPoint at, QPoint step, QPoint beyond)
{
    const int background = qGray(image.pixel(beyond));
    for (const int k : {-1, 0, 1}) {
        const QPoint p = at + k * step;
        if (image.rect().contains(p) && qGray(image.pixel(p)) < background - 20)
            return true;
    }
    return false;
}

}  // namespace

class HighDpiTest : public QObject {
    Q_OBJECT

    qreal scale_ = 1;
    QImage grab_;  // the window's client area, as the X server shows it, in screen pixels

private slots:
    void initTestCase()
    {
        bool ok = false;
        scale_ = qEnvironmentVariable("HIGH_DPI_SCALE").toDouble(&ok);
        QVERIFY2(ok && scale_ >= 1, "HIGH_DPI_SCALE must give the scale the environment sets");
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));

        Application = new TApplication;
        Application->CreateForm(&Form1);
        Form1->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Window()));
        // Framed: the window manager has said how wide its frame is, and the window has been
        // fitted to the described outer size.
        const int outerHeight = Described("Form1").rect.height();
        WAIT_FOR(Window()->windowHandle()->frameMargins().top() > 0 && std::abs(Window()->frameGeometry().height() - outerHeight) <= 1);

        // Mid-run, held still for the picture. The worker's lines land only in this test's own
        // passes of the event loop, at most one a pass, so the run has barely begun when Pause
        // is clicked: no race with its end, paced or not.
        QTest::mouseClick(Form1->Button1->Widget(), Qt::LeftButton);
        WAIT_FOR(Form1->Memo1->Edit()->blockCount() >= 60);
        QTest::mouseClick(Form1->Button3->Widget(), Qt::LeftButton);
        WAIT_FOR(Form1->Thread && ThreadProbe::Parked(Form1->Thread));
        ProcessPending();
        // The window paints at most once per frame, so a repaint asked for now may wait for
        // the next one; all that is marked dirty is painted in that one frame. The grab below
        // asks the X server for what it was sent by then.
        bool painted = false;
        const PaintWatcher watcher(Form1->Button4->Widget(), [&] { painted = true; });
        for (QWidget* widget : Window()->findChildren<QWidget*>())
            widget->update();  // an update of the window alone leaves its opaque children be
        WAIT_FOR(painted);
        grab_ = Window()->screen()->grabWindow(Window()->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(!grab_.isNull());
        const QString picture = qEnvironmentVariable("HIGH_DPI_PICTURE");
        if (!picture.isEmpty())
            QVERIFY2(grab_.save(picture), qPrintable("cannot write " + picture));
    }

    void cleanupTestCase()
    {
        delete Application;
        Application = nullptr;
    }

    // The scale reached the window, and the window is as large on the screen as its outer size
    // at this scale: its client area, grabbed, is the logical size times the scale.
    void theWindowIsScaled()
    {
        QVERIFY2(std::abs(Window()->devicePixelRatioF() - scale_) < 0.01,
                 qPrintable(QString("the window's device pixel ratio is %1").arg(Window()->devicePixelRatioF())));
        const QSize expected = (QSizeF(Window()->size()) * scale_).toSize();
        QVERIFY2(std::abs(grab_.width() - expected.width()) <= 1 && std::abs(grab_.height() - expected.height()) <= 1,
                 qPrintable(QString("grabbed %1 x %2, expected %3 x %4").arg(grab_.width()).arg(grab_.height())
                                .arg(expected.width()).arg(expected.height())));
        // The frame's width is a whole number of screen pixels, which at a fractional scale is
        // not a whole number of logical ones.
        const QSize outer = Window()->frameGeometry().size(), described = Described("Form1").rect.size();
        QVERIFY2(std::abs(outer.width() - described.width()) <= 1 && std::abs(outer.height() - described.height()) <= 1,
                 qPrintable(QString("the window's outer size is %1 x %2, described as %3 x %4").arg(outer.width())
                                .arg(outer.height()).arg(described.width()).arg(described.height())));
        QCOMPARE(Form1->Button1->Widget()->font().pixelSize(), Described("Form1").fontPixels);
    }

    // Every control, and the menu item, is whole inside the window, not clipped by it or by
    // the scrolling client area, and where the description puts it, times the scale.
    void everyControlLiesWholeInsideTheWindow()
    {
        auto* scroll = static_cast<QScrollArea*>(Window()->centralWidget());
        QVERIFY2(!scroll->horizontalScrollBar()->isVisible() && !scroll->verticalScrollBar()->isVisible(),
                 "the client area is too small for its controls");
        const QRect inside(QPoint(0, 0), grab_.size());
        const QPoint client = Form1->ClientArea()->mapTo(Window(), QPoint(0, 0));
        struct Control {
            TControl* control;
            QRect rect;  // as described
        };
        std::vector<Control> described;
        for (TControl* c : std::initializer_list<TControl*>{Form1->Button1, Form1->Button2, Form1->Button3,
                                                           Form1->Button4, Form1->Memo1})
            described.push_back({c, Described(c->Name.c_str()).rect});
        for (const Control& d : described) {
            QWidget* w = d.control->Widget();
            QCOMPARE(w->geometry(), d.rect);
            QWidget* viewport = scroll->viewport();
            QVERIFY2(viewport->rect().contains(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size())),
                     qPrintable(QString("%1 is cut off by the client area").arg(d.control->Name.c_str())));
            const QRect onScreen = Native(QRectF(w->mapTo(Window(), QPoint(0, 0)), w->size()), scale_);
            QVERIFY2(inside.contains(onScreen),
                     qPrintable(QString("%1 is drawn at %2,%3 %4 x %5, outside the window's %6 x %7").arg(d.control->Name.c_str())
                                    .arg(onScreen.x()).arg(onScreen.y()).arg(onScreen.width()).arg(onScreen.height())
                                    .arg(inside.width()).arg(inside.height())));
            const QRect expected = Native(QRectF(d.rect.translated(client)), scale_);
            QVERIFY2((onScreen.topLeft() - expected.topLeft()).manhattanLength() <= 2 &&
                         std::abs(onScreen.width() - expected.width()) <= 1 && std::abs(onScreen.height() - expected.height()) <= 1,
                     qPrintable(QString("%1 is not the described place times %2").arg(d.control->Name.c_str()).arg(scale_)));
        }
        QMenuBar* bar = Window()->menuBar();
        const QRect item = bar->actionGeometry(bar->actions().value(0));
        if (QTest::currentTestFailed())
            return;
        // And in the picture: each control's outline is drawn where its place times the scale
        // says, on every side that has the window's background beyond it.
        for (const Control& d : described) {
            const QRectF r = QRectF(d.rect.translated(client));
            const int left = int(std::floor(r.left() * scale_)), right = int(std::ceil(r.right() * scale_)) - 1;
            const int top = int(std::floor(r.top() * scale_)), bottom = int(std::ceil(r.bottom() * scale_)) - 1;
            const int middleX = (left + right) / 2, middleY = (top + bottom) / 2;
            const int gap = int(std::ceil(2 * scale_));
            struct Side {
                const char* name;
                bool open;  // the window's background lies beyond it
                QPoint at, step, beyond;
            };
            const Side sides[] = {
                {"left", d.rect.left() > 0, {left, middleY}, {1, 0}, {left - gap, middleY}},
                {"right", true, {right, middleY}, {1, 0}, {right + gap, middleY}},
                {"top", d.rect.top() > 0, {middleX, top}, {0, 1}, {middleX, top - gap}},
                {"bottom", true, {middleX, bottom}, {0, 1}, {middleX, bottom + gap}},
            };
            for (const Side& side : sides)
                if (side.open)
                    QVERIFY2(EdgeAt(grab_, side.at, side.step, side.beyond),
                             qPrintable(QString("no %1 edge of %2 is drawn at %3,%4").arg(side.name, d.control->Name.c_str())
                                            .arg(side.at.x()).arg(side.at.y())));
        }
        QVERIFY(!item.isEmpty());
        QVERIFY(bar->rect().contains(item));
        QVERIFY(inside.contains(Native(QRectF(item.translated(bar->mapTo(Window(), QPoint(0, 0)))), scale_)));
    }

    // Each caption as the screen shows it is the caption's real glyphs rendered at the
    // screen's resolution: it matches such a rendering closely, and a magnified one or a
    // row of empty boxes less well.
    void everyCaptionIsDrawnInSharpGlyphs_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("Start") << "Button1";
        QTest::newRow("Stop") << "Button2";
        QTest::newRow("Pause") << "Button3";
        QTest::newRow("Resume") << "Button4";
        QTest::newRow("menu item") << "menu bar";
    }
    void everyCaptionIsDrawnInSharpGlyphs()
    {
        QFETCH(QString, where);
        QWidget* widget = nullptr;
        QRect area;  // where the caption is drawn, in the window's logical pixels
        QString text;
        QColor colour;
        if (where == "menu bar") {
            QMenuBar* bar = Window()->menuBar();
            QAction* action = bar->actions().value(0);
            widget = bar;
            text = action->text();
            area = bar->actionGeometry(action).translated(bar->mapTo(Window(), QPoint(0, 0)));
            colour = bar->palette().color(QPalette::Active, QPalette::ButtonText);
        } else {
            for (TComponent* c : Form1->Components())
                if (c->Name.c_str() == where)
                    widget = static_cast<TControl*>(c)->Widget();
            QVERIFY(widget);
            text = static_cast<QPushButton*>(widget)->text();
            area = QRect(widget->mapTo(Window(), QPoint(0, 0)), widget->size()).adjusted(3, 3, -3, -3);  // inside the frame
            colour = widget->palette().color(widget->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
        }
        const QImage drawn = grab_.copy(Native(QRectF(area), scale_));
        const QColor face = drawn.pixelColor(1, 1);
        const int threshold = (qGray(colour.rgb()) + qGray(face.rgb())) / 2;
        QVERIFY2(qGray(face.rgb()) - qGray(colour.rgb()) > 30, "the caption's colour does not stand out from its face");

        const QFont font = widget->font();
        const double sharp = BestOverlapAnyShift(drawn, [&](QPointF shift) { return Rendering(text, font, colour, face, scale_, shift); }, threshold);
        const double boxes = BestOverlapAnyShift(drawn, [&](QPointF shift) { return Boxes(text.size(), font, colour, face, scale_, shift); }, threshold);
        const QString scores = QString("'%1' matches its glyphs at the screen's resolution by %2, empty boxes by %3")
                                   .arg(text).arg(sharp, 0, 'f', 2).arg(boxes, 0, 'f', 2);
        qInfo("%s", qPrintable(scores));
        QVERIFY2(sharp >= 0.75, qPrintable(scores));
        QVERIFY2(boxes < sharp - 0.3, qPrintable(scores));
        if (scale_ >= 1.5) {
            const double magnified = BestOverlapAnyShift(drawn, [&](QPointF shift) { return Magnified(text, font, colour, face, scale_, shift); }, threshold);
            const QString both = scores + QString(", magnified glyphs by %1").arg(magnified, 0, 'f', 2);
            qInfo("%s", qPrintable(both));
            QVERIFY2(magnified < sharp - 0.1, qPrintable(both));
        }
    }
};

SAMPLE_TEST_MAIN(HighDpiTest)
#include "HighDpiTest.moc"
