#include "Plot.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

QString Thousands(int n)
{
    QString digits = QString::number(n), grouped;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

}  // namespace

bool PlotGrowth(const GrowthCurve& curve, const QString& title, const QString& path)
{
    const int width = 800, height = 450;
    const QRectF plot(80, 50, width - 130, height - 120);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);

    const double xMin = std::log10(double(curve.lengths.front()));
    const double xMax = std::log10(double(curve.lengths.back()));
    // Where the cost per line may go at most: 1.5 times its cost at 5,000 lines.
    const auto at5000 = std::find(curve.lengths.begin(), curve.lengths.end(), 5000);
    const double limit = at5000 == curve.lengths.end() ? 0 : 1.5 * curve.median[std::size_t(at5000 - curve.lengths.begin())];
    const double top = std::max(limit, *std::max_element(curve.high.begin(), curve.high.end()));
    const double step = std::pow(10.0, std::floor(std::log10(top / 2)));  // 1, 10, 100 ...
    const double yMax = std::ceil(top * 1.15 / step) * step;
    const auto x = [&](double length) {
        return plot.left() + (std::log10(length) - xMin) / (xMax - xMin) * plot.width();
    };
    const auto y = [&](double us) { return plot.bottom() - us / yMax * plot.height(); };

    // Grid and axes.
    p.setPen(QColor(225, 225, 225));
    for (double v = 0; v <= yMax + step / 2; v += step)
        p.drawLine(QPointF(plot.left(), y(v)), QPointF(plot.right(), y(v)));
    for (int length : curve.lengths)
        p.drawLine(QPointF(x(length), plot.top()), QPointF(x(length), plot.bottom()));
    p.setPen(Qt::black);
    p.drawRect(plot);
    for (double v = 0; v <= yMax + step / 2; v += step)
        p.drawText(QRectF(0, y(v) - 10, plot.left() - 8, 20), Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
    for (int length : curve.lengths)
        p.drawText(QRectF(x(length) - 40, plot.bottom() + 4, 80, 20), Qt::AlignCenter, Thousands(length));
    p.drawText(QRectF(plot.left(), height - 40, plot.width(), 20), Qt::AlignCenter, "lines in the list (logarithmic)");
    p.save();
    p.translate(18, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-150, -10, 300, 20), Qt::AlignCenter, "cost per line (µs)");
    p.restore();
    QFont bold = font;
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(QRectF(0, 12, width, 24), Qt::AlignCenter, title);
    p.setFont(font);

    // The range of the repetitions, then their median.
    QPainterPath band;
    band.moveTo(x(curve.lengths[0]), y(curve.high[0]));
    for (std::size_t i = 1; i < curve.lengths.size(); ++i)
        band.lineTo(x(curve.lengths[i]), y(curve.high[i]));
    for (std::size_t i = curve.lengths.size(); i-- > 0;)
        band.lineTo(x(curve.lengths[i]), y(curve.low[i]));
    band.closeSubpath();
    p.fillPath(band, QColor(70, 130, 200, 60));

    if (limit > 0) {
        p.setPen(QPen(QColor(200, 60, 60), 1.5, Qt::DashLine));
        p.drawLine(QPointF(plot.left(), y(limit)), QPointF(plot.right(), y(limit)));
        p.drawText(QRectF(plot.left() + 6, y(limit) - 20, 300, 18), Qt::AlignLeft, "1.5 × the cost at 5,000 lines");
    }

    // The legend, in the top right corner.
    const QRectF legend(plot.right() - 230, plot.top() + 8, 222, 44);
    p.fillRect(legend.adjusted(-4, -2, 4, 2), Qt::white);
    p.fillRect(QRectF(legend.left(), legend.top() + 26, 24, 12), QColor(70, 130, 200, 60));
    p.setPen(QPen(QColor(30, 80, 160), 2));
    p.drawLine(QPointF(legend.left(), legend.top() + 9), QPointF(legend.left() + 24, legend.top() + 9));
    p.setPen(Qt::black);
    p.drawText(QRectF(legend.left() + 32, legend.top(), 200, 18), Qt::AlignLeft | Qt::AlignVCenter, "median of the counts");
    p.drawText(QRectF(legend.left() + 32, legend.top() + 22, 200, 18), Qt::AlignLeft | Qt::AlignVCenter,
               "smallest to largest");

    p.setPen(QPen(QColor(30, 80, 160), 2));
    for (std::size_t i = 1; i < curve.lengths.size(); ++i)
        p.drawLine(QPointF(x(curve.lengths[i - 1]), y(curve.median[i - 1])), QPointF(x(curve.lengths[i]), y(curve.median[i])));
    p.setBrush(QColor(30, 80, 160));
    for (std::size_t i = 0; i < curve.lengths.size(); ++i)
        p.drawEllipse(QPointF(x(curve.lengths[i]), y(curve.median[i])), 3.5, 3.5);
    p.end();
    return image.save(path, "PNG");
}
