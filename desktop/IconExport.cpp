// Build tool: writes the program's icon, MAINICON, in the forms a desktop's icon theme takes.
//   icon-export <MAINICON.xpm> <output directory> <name>
// writes <size>x<size>/apps/<name>.png for each size below, and scalable/apps/<name>.svg.
// Every form is the same picture: the larger ones repeat each pixel as a square block, and
// the scalable one draws each pixel as a square, so nothing is blurred or invented.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextStream>

#include <cstdio>

namespace {

// Whole multiples of 32 only: a pixel of the picture never straddles two of the icon's.
const int Sizes[] = {32, 64, 128, 256};

[[noreturn]] void Fail(const QString& message)
{
    std::fprintf(stderr, "icon-export: %s\n", qPrintable(message));
    std::exit(1);
}

QString Target(const QString& directory, const QString& subdirectory, const QString& file)
{
    const QString path = directory + '/' + subdirectory;
    if (!QDir().mkpath(path))
        Fail("cannot make " + path);
    return path + '/' + file;
}

// One <rect> per run of equal pixels in a row; transparent pixels are left out.
QString Svg(const QImage& image)
{
    QString svg;
    QTextStream out(&svg);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << image.width() << "\" height=\"" << image.height()
        << "\" viewBox=\"0 0 " << image.width() << ' ' << image.height() << "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width();) {
            const QRgb pixel = image.pixel(x, y);
            int end = x + 1;
            while (end < image.width() && image.pixel(end, y) == pixel)
                ++end;
            if (qAlpha(pixel) == 255)
                out << "  <rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << end - x << "\" height=\"1\" fill=\""
                    << QColor(pixel).name() << "\"/>\n";
            else if (qAlpha(pixel) != 0)
                Fail("the icon may only have opaque and fully transparent pixels");
            x = end;
        }
    out << "</svg>\n";
    return svg;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 4)
        Fail("usage: icon-export <MAINICON.xpm> <output directory> <name>");
    const QString directory = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);

    const QImage icon = QImage(QString::fromLocal8Bit(argv[1]), "XPM").convertToFormat(QImage::Format_ARGB32);
    if (icon.isNull())
        Fail(QString("cannot read %1").arg(argv[1]));
    if (icon.size() != QSize(32, 32))
        Fail(QString("%1 is %2 x %3, not 32 x 32").arg(argv[1]).arg(icon.width()).arg(icon.height()));

    for (const int size : Sizes) {
        const QString dir = QString("%1x%1/apps").arg(size);
        const QImage scaled = icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const QString file = Target(directory, dir, name + ".png");
        if (!scaled.save(file, "PNG"))
            Fail("cannot write " + file);
    }

    const QString file = Target(directory, "scalable/apps", name + ".svg");
    QFile svg(file);
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) || svg.write(Svg(icon).toUtf8()) < 0)
        Fail("cannot write " + file);
    return 0;
}
