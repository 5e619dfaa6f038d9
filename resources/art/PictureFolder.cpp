/*
 * Runs a picture generator from the command line. Run starts an offscreen Qt application, checks
 * the arguments, makes the Resources folder and hands a PictureFolder to the generator's draw
 * function. Each Save renders one image and writes it. A failed write clears m_ok, which Run turns
 * into exit status 1.
 */
#include "art/PictureFolder.h"

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace ZEL {

int PictureFolder::Run(int argc, char** argv, const char* program,
                       const std::function<void(PictureFolder&, const QString& root)>& draw)
{
    // This is set before QGuiApplication is built, so the generator needs no display.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", program);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    PictureFolder pictures(program, root + QStringLiteral("/Resources"));
    QDir().mkpath(pictures.m_folder);
    draw(pictures, root);
    return pictures.Ok() ? 0 : 1;
}

bool PictureFolder::Save(const QString& name, int width, int height, const Draw& draw)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // The transparent fill keeps whatever `draw` leaves untouched clear in the saved picture.
    image.fill(Qt::transparent);
    {
        // The painter's scope closes before the save, so its painting on the image is finished
        // first.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        draw(painter, QRectF(0, 0, width, height));
    }
    const QString path = m_folder + QLatin1Char('/') + name;
    if (!image.save(path)) {
        std::fprintf(stderr, "%s: cannot write %s\n", m_program, qPrintable(path));
        m_ok = false;
        return false;
    }
    return true;
}

}  // namespace ZEL
