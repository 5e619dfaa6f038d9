// veskpatch_art <folder>: draws the launcher window's pictures into <folder>/Resources and its
// window icon "cinderui.ico" into <folder>, in the sizes the window's forms expect. The build
// runs it; the product's artwork, where it exists, replaces these files under the same names.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <functional>

namespace {

const QColor kGold(216, 201, 151);
const QColor kBronze(150, 116, 52);
const QColor kNight(18, 20, 27);
const QColor kSlate(38, 41, 52);

QString s_folder;
bool s_ok = true;

using Draw = std::function<void(QPainter&, const QRectF&)>;

void Picture(const QString& name, int width, int height, const Draw& draw)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        draw(painter, QRectF(0, 0, width, height));
    }
    const QString path = s_folder + QLatin1Char('/') + name;
    if (!image.save(path)) {
        std::fprintf(stderr, "veskpatch_art: cannot write %s\n", qPrintable(path));
        s_ok = false;
    }
}

QFont Serif(int pixels, bool bold)
{
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void Plate(QPainter& p, const QRectF& r, qreal radius, const QColor& top, const QColor& bottom, const QColor& edge)
{
    QPainterPath shape;
    shape.addRoundedRect(r, radius, radius);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.fillPath(shape, fill);
    p.setPen(QPen(edge, 1.2));
    p.drawPath(shape);
}

struct ButtonState {
    const char* name;
    QColor top, bottom, edge;
};

const ButtonState kButtonStates[] = {
    {"up", QColor(118, 82, 32), QColor(66, 42, 16), kGold},
    {"over", QColor(158, 114, 48), QColor(94, 60, 22), QColor(255, 238, 186)},
    {"down", QColor(58, 36, 14), QColor(108, 74, 28), kGold},
    {"disabled", QColor(66, 66, 70), QColor(44, 44, 48), QColor(104, 104, 108)},
};

// Buttons with the states of a style sheet's plain, hover, pressed and disabled images; the
// text is the button's own, so the pictures carry none.
// insetX leaves the sides transparent where neighbouring buttons overlap.
void StateButtons(const QString& prefix, int width, int height, qreal insetX, qreal insetY, qreal radius)
{
    for (const ButtonState& state : kButtonStates)
        Picture(QStringLiteral("%1(%2).png").arg(prefix, QLatin1String(state.name)), width, height,
                [&](QPainter& p, const QRectF& r) {
                    Plate(p, r.adjusted(insetX, insetY, -insetX, -insetY), radius, state.top, state.bottom, state.edge);
                });
}

// The window: a dark panel under the crest, its header band, the content area and the bottom row.
void Background(QPainter& p, const QRectF& r)
{
    const QRectF panel(6, 104, r.width() - 12, r.height() - 110);
    QPainterPath outline;
    outline.addRoundedRect(panel, 16, 16);
    QLinearGradient fill(panel.topLeft(), panel.bottomLeft());
    fill.setColorAt(0, QColor(48, 42, 52));
    fill.setColorAt(0.35, kNight);
    fill.setColorAt(1, QColor(10, 10, 14));
    p.fillPath(outline, fill);
    QRadialGradient warmth(QPointF(500, 320), 430);
    warmth.setColorAt(0, QColor(130, 96, 40, 60));
    warmth.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillPath(outline, warmth);
    p.setPen(QPen(kBronze, 2.5));
    p.drawPath(outline);
    p.setPen(QPen(QColor(216, 201, 151, 70), 1));
    p.drawLine(QPointF(18, 152), QPointF(r.width() - 18, 152));
    p.drawLine(QPointF(18, 556), QPointF(r.width() - 18, 556));
    // The crest rises above the panel.
    QPainterPath crest;
    crest.moveTo(405, 6);
    crest.lineTo(500, 40);
    crest.lineTo(484, 118);
    crest.lineTo(405, 146);
    crest.lineTo(326, 118);
    crest.lineTo(310, 40);
    crest.closeSubpath();
    QLinearGradient crestFill(QPointF(0, 6), QPointF(0, 146));
    crestFill.setColorAt(0, QColor(110, 34, 28));
    crestFill.setColorAt(1, QColor(44, 10, 10));
    p.fillPath(crest, crestFill);
    p.setPen(QPen(kGold, 3));
    p.drawPath(crest);
    p.setFont(Serif(44, true));
    p.setPen(QColor(0, 0, 0, 150));
    p.drawText(QRectF(312, 34, 190, 70).translated(2, 2), Qt::AlignCenter, QStringLiteral("VESK"));
    p.setPen(kGold);
    p.drawText(QRectF(312, 34, 190, 70), Qt::AlignCenter, QStringLiteral("VESK"));
}

void DropDown(const QString& name, int width)
{
    Picture(name, width, 29, [](QPainter& p, const QRectF& r) {
        Plate(p, r.adjusted(0.5, 0.5, -0.5, -0.5), 4, QColor(30, 30, 38, 235), QColor(14, 14, 18, 235), kBronze);
    });
}

void Check(const QString& name, bool ticked, const QColor& edge)
{
    Picture(name, 15, 15, [&](QPainter& p, const QRectF& r) {
        Plate(p, r.adjusted(1, 1, -1, -1), 2, QColor(30, 30, 36), QColor(12, 12, 16), edge);
        if (ticked) {
            p.setPen(QPen(kGold, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(4, 7.5), QPointF(6.5, 10.5), QPointF(11, 4)}));
        }
    });
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: veskpatch_art <folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    s_folder = root + QStringLiteral("/Resources");
    QDir().mkpath(s_folder);

    Picture("Patcher_BG.png", 810, 620, Background);
    Picture("Patcher_BG_VESK_bottom.png", 246, 26, [](QPainter& p, const QRectF& r) {
        Plate(p, r.adjusted(20, 3, -20, -3), 9, QColor(96, 30, 24), QColor(44, 10, 10), kGold);
        p.setFont(Serif(13, true));
        p.setPen(kGold);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("V E S K"));
    });
    // The advertising view shows through the frame's open middle.
    Picture("Patcher_AdFrame.png", 229, 404, [](QPainter& p, const QRectF& r) {
        QPainterPath frame;
        frame.addRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);
        QPainterPath opening;
        opening.addRect(QRectF(4, 5, 222, 397));
        p.fillPath(frame.subtracted(opening), kBronze);
        p.setPen(QPen(kGold, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);
    });
    StateButtons(QStringLiteral("Button_BottomRow_"), 163, 24, 4, 1, 5);
    StateButtons(QStringLiteral("Button_Big_"), 245, 57, 6, 6, 8);
    Picture("Button_Big_base.png", 245, 57, [](QPainter& p, const QRectF& r) {
        Plate(p, r.adjusted(2, 2, -2, -2), 10, QColor(20, 16, 12), QColor(6, 6, 8), kBronze);
    });
    Picture("Button_Big_(glow).png", 245, 57, [](QPainter& p, const QRectF& r) {
        for (int ring = 0; ring < 6; ++ring) {
            p.setPen(QPen(QColor(255, 220, 140, 110 - ring * 18), 2));
            p.drawRoundedRect(r.adjusted(6 - ring, 6 - ring, ring - 6, ring - 6), 8 + ring, 8 + ring);
        }
    });
    struct Press {
        const char* name;
        QColor fill;
    };
    const Press presses[] = {{"normal", QColor(150, 30, 24)}, {"over", QColor(204, 52, 40)}, {"click", QColor(98, 16, 12)}};
    for (const Press& press : presses) {
        const QString state = QLatin1String(press.name);
        Picture(QStringLiteral("btn_redX_(%1).png").arg(state), 32, 32, [&](QPainter& p, const QRectF& r) {
            p.setBrush(press.fill);
            p.setPen(QPen(kGold, 1.5));
            p.drawEllipse(r.adjusted(3, 3, -3, -3));
            p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(11.5, 11.5), QPointF(20.5, 20.5));
            p.drawLine(QPointF(20.5, 11.5), QPointF(11.5, 20.5));
        });
        Picture(QStringLiteral("button_minimize_(%1).png").arg(state), 24, 22, [&](QPainter& p, const QRectF& r) {
            p.setBrush(QColor(50, 52, 62).lighter(press.fill.red()));
            p.setPen(QPen(kGold, 1.2));
            p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 4, 4);
            p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(7, 15), QPointF(17, 15));
        });
        Picture(QStringLiteral("Dropdown_Arrow_(%1).png").arg(state), 23, 21, [&](QPainter& p, const QRectF& r) {
            Plate(p, r.adjusted(0.5, 0.5, -0.5, -0.5), 3, press.fill.darker(160), QColor(12, 12, 16), kBronze);
            QPainterPath arrow;
            arrow.moveTo(6.5, 8);
            arrow.lineTo(16.5, 8);
            arrow.lineTo(11.5, 14);
            arrow.closeSubpath();
            p.fillPath(arrow, kGold);
        });
        Check(QStringLiteral("checkbox_(%1).png").arg(state), false, press.fill.lighter(140));
        Check(QStringLiteral("check_(%1).png").arg(state), true, press.fill.lighter(140));
    }
    DropDown(QStringLiteral("Dropdown_150.png"), 150);
    DropDown(QStringLiteral("Dropdown_DevBuild.png"), 317);
    Picture("LoginField.png", 304, 43, [](QPainter& p, const QRectF& r) {
        Plate(p, r.adjusted(4, 5, -4, -5), 5, QColor(8, 8, 10, 225), QColor(26, 26, 32, 225), kBronze);
    });
    Picture("LoginField_AuthCode.png", 230, 33, [](QPainter& p, const QRectF& r) {
        Plate(p, r.adjusted(4, 3, -4, -3), 5, QColor(8, 8, 10, 225), QColor(26, 26, 32, 225), kBronze);
    });
    Picture("RAT.png", 40, 29, [](QPainter& p, const QRectF& r) {
        Plate(p, r.adjusted(2, 2, -2, -2), 5, QColor(60, 70, 90), QColor(24, 28, 40), kGold);
        p.setFont(Serif(11, true));
        p.setPen(kGold);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("RAT"));
    });
    // Balloons: a frame cut into a 30-pixel border, and the pointers that sit on it.
    Picture("tooltip_bg.png", 112, 112, [](QPainter& p, const QRectF& r) {
        Plate(p, r.adjusted(1.5, 1.5, -1.5, -1.5), 12, QColor(40, 38, 46, 245), QColor(16, 16, 20, 245), kGold);
    });
    Picture("tooltip_pointer.png", 35, 35, [](QPainter& p, const QRectF&) {
        QPainterPath arrow;
        arrow.moveTo(4, 8);
        arrow.lineTo(31, 8);
        arrow.lineTo(17.5, 30);
        arrow.closeSubpath();
        p.fillPath(arrow, kSlate);
        p.setPen(QPen(kGold, 1.5));
        p.drawLine(QPointF(4, 8), QPointF(17.5, 30));
        p.drawLine(QPointF(31, 8), QPointF(17.5, 30));
    });
    Picture("tooltip_pointer_corner.png", 32, 32, [](QPainter& p, const QRectF&) {
        QPainterPath arrow;
        arrow.moveTo(6, 6);
        arrow.lineTo(28, 28);
        arrow.lineTo(6, 20);
        arrow.closeSubpath();
        p.fillPath(arrow, kSlate);
        p.setPen(QPen(kGold, 1.5));
        p.drawPath(arrow);
    });

    // The download page's bar: its fill (stretched over the chunk), its frame, and the shield
    // the big button carries when patching needs administrator rights.
    const auto barFill = [](QColor light, QColor middle, QColor dark) {
        return [=](QPainter& p, const QRectF& r) {
            QLinearGradient fill(r.topLeft(), r.bottomLeft());
            fill.setColorAt(0, light);
            fill.setColorAt(0.5, middle);
            fill.setColorAt(1, dark);
            p.fillRect(r, fill);
        };
    };
    Picture("progressbar_fill.png", 32, 26, barFill(QColor(236, 214, 140), QColor(196, 150, 62), QColor(120, 84, 30)));
    Picture("progressbar_frame.png", 501, 32, [](QPainter& p, const QRectF& r) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kBronze, 3));
        p.drawRoundedRect(r.adjusted(2.5, 2.5, -2.5, -2.5), 5, 5);
        p.setPen(QPen(kGold, 1));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);
    });
    Picture("shield.png", 24, 24, [](QPainter& p, const QRectF&) {
        QPainterPath shield;
        shield.moveTo(12, 1.5);
        shield.lineTo(21.5, 5);
        shield.cubicTo(21.5, 14, 17, 19.5, 12, 22.5);
        shield.cubicTo(7, 19.5, 2.5, 14, 2.5, 5);
        shield.closeSubpath();
        p.fillPath(shield, QColor(40, 96, 200));
        p.fillRect(QRectF(12, 3, 9, 9), QColor(236, 196, 40));
        p.fillRect(QRectF(3, 12, 9, 9), QColor(236, 196, 40));
        p.setPen(QPen(QColor(20, 30, 60), 1.2));
        p.drawPath(shield);
    });

    // The streaming page's bar: the plain and the sectioned background under the bar, the
    // fills of the startup (orange), playable (green) and throttled (grey) phases, the green
    // marker where the playable section starts, and the balloon's two download icons.
    const auto barBackground = [](bool sections) {
        return [sections](QPainter& p, const QRectF& r) {
            const QRectF inner = r.adjusted(15, 5, -16, -5);
            p.fillRect(inner, QColor(0, 0, 0, 150));
            if (!sections)
                return;
            // The startup section is the first 26 % of the bar.
            const QRectF startup(inner.left(), inner.top(), inner.width() * 0.26, inner.height());
            p.fillRect(startup, QColor(120, 90, 10, 90));
            p.fillRect(QRectF(startup.right(), inner.top(), inner.right() - startup.right(), inner.height()),
                       QColor(40, 100, 10, 90));
        };
    };
    Picture("progressbar_frame_bg.png", 504, 32, barBackground(false));
    Picture("streaming_frame_bg.png", 504, 32, barBackground(true));
    Picture("progressbar_fill_orange.png", 476, 22,
            barFill(QColor(255, 200, 110), QColor(226, 132, 30), QColor(140, 70, 10)));
    Picture("progressbar_fill_green.png", 476, 22,
            barFill(QColor(190, 240, 140), QColor(96, 170, 40), QColor(40, 96, 16)));
    Picture("progressbar_fill_grey.png", 476, 22,
            barFill(QColor(200, 200, 200), QColor(130, 130, 130), QColor(70, 70, 70)));
    Picture("marker_green.png", 27, 21, [](QPainter& p, const QRectF&) {
        QPainterPath marker;
        marker.moveTo(4, 3);
        marker.lineTo(20, 3);
        marker.lineTo(12, 18);
        marker.closeSubpath();
        p.fillPath(marker, QColor(96, 190, 40));
        p.setPen(QPen(QColor(30, 70, 10), 1.2));
        p.drawPath(marker);
    });
    const auto cycle = [](QColor colour) {
        return [colour](QPainter& p, const QRectF& r) {
            p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawArc(r.adjusted(2.5, 2.5, -2.5, -2.5), 30 * 16, 290 * 16);
            p.setBrush(colour);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(12.5, 4.5), 2.2, 2.2);
        };
    };
    Picture("cycle_yellow.png", 16, 16, cycle(QColor(236, 200, 40)));
    Picture("cycle_green.png", 16, 16, cycle(QColor(110, 210, 60)));

    s_folder = root;
    Picture("cinderui.ico", 32, 32, [](QPainter& p, const QRectF& r) {
        p.setBrush(QColor(100, 30, 24));
        p.setPen(QPen(kGold, 2));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);
        p.setFont(Serif(22, true));
        p.setPen(kGold);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("V"));
    });
    return s_ok ? 0 : 1;
}
