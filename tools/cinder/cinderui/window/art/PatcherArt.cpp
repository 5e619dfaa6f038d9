// veskpatch_art <folder>: draws the launcher window's pictures into <folder>/Resources and its
// window icon "cinderui.ico" into <folder>, in the sizes the window's forms expect. The build
// runs it; the product's artwork, where it exists, replaces these files under the same names.
#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "art/ArtShapes.h"
#include "art/PictureFolder.h"

namespace ZEL {
namespace {

// Bronze edges most plates, night fills the window panel and the sign-in frame, and slate fills
// the balloon pointers.
const QColor kBronze(150, 116, 52);
const QColor kNight(18, 20, 27);
const QColor kSlate(38, 41, 52);

// In order up, over, down and disabled; each gives a name, the plate's top and bottom colours and
// its edge colour.
const ButtonState kButtonStates[] = {
    {"up", QColor(118, 82, 32), QColor(66, 42, 16), kArtGold},
    {"over", QColor(158, 114, 48), QColor(94, 60, 22), QColor(255, 238, 186)},
    {"down", QColor(58, 36, 14), QColor(108, 74, 28), kArtGold},
    {"disabled", QColor(66, 66, 70), QColor(44, 44, 48), QColor(104, 104, 108)},
};

// Buttons with the states of a style sheet's plain, hover, pressed and disabled images; the
// text is the button's own, so the pictures carry none.
// insetX leaves the sides transparent where neighbouring buttons overlap.
void PlateButtons(PictureFolder& pictures, const QString& prefix, int width, int height, qreal insetX, qreal insetY,
                  qreal radius)
{
    StateButtons(
        pictures, prefix, width, height, kButtonStates, [&](QPainter& p, const QRectF& r, const ButtonState& state) {
            // The plate is inset on every side, e.g. a 163×24 bottom-row button with insets 4 and
            // 1 gets a 155×22 plate and four transparent columns at each side.
            Plate(p, r.adjusted(insetX, insetY, -insetX, -insetY), radius, state.top, state.bottom, state.edge);
        });
}

// The window: a dark panel under the crest, its header band, the content area and the bottom row.
void Background(QPainter& p, const QRectF& r)
{
    // For the 810×620 window this is 798×510 starting at (6, 104), leaving the top strip to the
    // crest.
    const QRectF panel(6, 104, r.width() - 12, r.height() - 110);
    QPainterPath outline;
    outline.addRoundedRect(panel, 16, 16);
    QLinearGradient fill(panel.topLeft(), panel.bottomLeft());
    fill.setColorAt(0, QColor(48, 42, 52));
    fill.setColorAt(0.35, kNight);
    fill.setColorAt(1, QColor(10, 10, 14));
    p.fillPath(outline, fill);
    // A warm glow fading to transparent, filled through the outline so it stays inside the panel.
    QRadialGradient warmth(QPointF(500, 320), 430);
    warmth.setColorAt(0, QColor(130, 96, 40, 60));
    warmth.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillPath(outline, warmth);
    // The border is stroked after both fills so it lies on top of them.
    p.setPen(QPen(kBronze, 2.5));
    p.drawPath(outline);
    p.setPen(QPen(QColor(216, 201, 151, 70), 1));
    // Two faint hairlines run across the panel, 18 pixels in from each side.
    p.drawLine(QPointF(18, 152), QPointF(r.width() - 18, 152));
    p.drawLine(QPointF(18, 556), QPointF(r.width() - 18, 556));
    // The crest rises above the panel.
    const QPainterPath crest = ClosedPath({{405, 6}, {500, 40}, {484, 118}, {405, 146}, {326, 118}, {310, 40}});
    // The crest is symmetric about x 405 and spans y 6 to 146; the shading rectangle covers that
    // same height.
    ShadeShape(p, crest, QRectF(QPointF(0, 6), QPointF(0, 146)), QColor(110, 34, 28), QColor(44, 10, 10), kArtGold, 3);
    p.setFont(Serif(44, true));
    ShadowedText(p, QRectF(312, 34, 190, 70), QStringLiteral("VESK"), 150);
}

void DropDown(PictureFolder& pictures, const QString& name, int width)
{
    // Every drop-down is 29 high; only the width differs between callers.
    pictures.Save(name, width, 29, [](QPainter& p, const QRectF& r) {
        Plate(p, r.adjusted(0.5, 0.5, -0.5, -0.5), 4, QColor(30, 30, 38, 235), QColor(14, 14, 18, 235), kBronze);
    });
}

// The box and the tick share one function, so the checkbox and check pictures differ only by the
// gold tick.
void Check(PictureFolder& pictures, const QString& name, bool ticked, const QColor& edge)
{
    pictures.Save(name, 15, 15, [&](QPainter& p, const QRectF& r) {
        Plate(p, r.adjusted(1, 1, -1, -1), 2, QColor(30, 30, 36), QColor(12, 12, 16), edge);
        if (ticked) {
            p.setPen(QPen(kArtGold, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(4, 7.5), QPointF(6.5, 10.5), QPointF(11, 4)}));
        }
    });
}

// Everything goes to the pictures folder's current folder until SetFolder near the end, so the
// window icon must stay last.
void DrawPictures(PictureFolder& pictures, const QString& root)
{
    pictures.Save("Patcher_BG.png", 810, 620, Background);
    pictures.Save("Patcher_BG_VESK_bottom.png", 246, 26, [](QPainter& p, const QRectF& r) {
        // The 20-pixel inset leaves both ends of the strip transparent.
        Plate(p, r.adjusted(20, 3, -20, -3), 9, QColor(96, 30, 24), QColor(44, 10, 10), kArtGold);
        p.setFont(Serif(13, true));
        p.setPen(kArtGold);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("V E S K"));
    });
    // The advertising view shows through the frame's open middle.
    pictures.Save("Patcher_AdFrame.png", 229, 404, [](QPainter& p, const QRectF& r) {
        QPainterPath frame;
        frame.addRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);
        QPainterPath opening;
        opening.addRect(QRectF(4, 5, 222, 397));
        // The frame minus the opening leaves a ring 4 pixels wide on the left, 3 on the right, 5
        // at the top and 2 at the bottom.
        p.fillPath(frame.subtracted(opening), kBronze);
        p.setPen(QPen(kArtGold, 1));
        p.setBrush(Qt::NoBrush);
        // No brush, so the gold outline leaves the opening transparent.
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);
    });
    PlateButtons(pictures, QStringLiteral("Button_BottomRow_"), 163, 24, 4, 1, 5);
    PlateButtons(pictures, QStringLiteral("Button_Big_"), 245, 57, 6, 6, 8);
    pictures.Save("Button_Big_base.png", 245, 57, [](QPainter& p, const QRectF& r) {
        Plate(p, r.adjusted(2, 2, -2, -2), 10, QColor(20, 16, 12), QColor(6, 6, 8), kBronze);
    });
    pictures.Save("Button_Big_(glow).png", 245, 57, [](QPainter& p, const QRectF& r) {
        // Six rings grow outward one pixel each, starting 6 pixels in, with alpha 110, 92, 74, 56,
        // 38 and 20.
        for (int ring = 0; ring < 6; ++ring) {
            p.setPen(QPen(QColor(255, 220, 140, 110 - ring * 18), 2));
            p.drawRoundedRect(r.adjusted(6 - ring, 6 - ring, ring - 6, ring - 6), 8 + ring, 8 + ring);
        }
    });
    struct Press {
        const char* name;
        QColor fill;
    };
    // Three states whose names go into the file names, e.g. "btn_redX_(over).png".
    const Press presses[] = {
        {"normal", QColor(150, 30, 24)}, {"over", QColor(204, 52, 40)}, {"click", QColor(98, 16, 12)}};
    for (const Press& press : presses) {
        const QString state = QLatin1String(press.name);
        pictures.Save(QStringLiteral("btn_redX_(%1).png").arg(state), 32, 32, [&](QPainter& p, const QRectF& r) {
            // The last rectangle is a 9-pixel square centred on the 32-pixel picture.
            CloseButton(p, r.adjusted(3, 3, -3, -3), press.fill, QRectF(11.5, 11.5, 9, 9));
        });
        pictures.Save(QStringLiteral("button_minimize_(%1).png").arg(state), 24, 22, [&](QPainter& p, const QRectF& r) {
            // The fill's red value is the lighter() factor: 150 and 204 lighten the grey to 150 %
            // and 204 %, while 98, below 100, darkens it slightly.
            MinimizeButton(p, r.adjusted(2, 2, -2, -2), QColor(50, 52, 62).lighter(press.fill.red()), 1.2,
                           QLineF(7, 15, 17, 15));
        });
        pictures.Save(QStringLiteral("Dropdown_Arrow_(%1).png").arg(state), 23, 21, [&](QPainter& p, const QRectF& r) {
            Plate(p, r.adjusted(0.5, 0.5, -0.5, -0.5), 3, press.fill.darker(160), QColor(12, 12, 16), kBronze);
            // A gold triangle whose tip points down, centred on x 11.5 of the 23-pixel picture.
            p.fillPath(ClosedPath({{6.5, 8}, {16.5, 8}, {11.5, 14}}), kArtGold);
        });
        // Each state's box edge is its fill lightened to 140 %.
        Check(pictures, QStringLiteral("checkbox_(%1).png").arg(state), false, press.fill.lighter(140));
        Check(pictures, QStringLiteral("check_(%1).png").arg(state), true, press.fill.lighter(140));
    }
    DropDown(pictures, QStringLiteral("Dropdown_150.png"), 150);
    DropDown(pictures, QStringLiteral("Dropdown_DevBuild.png"), 317);
    pictures.Save("LoginField.png", 304, 43, [](QPainter& p, const QRectF& r) {
        // Both sign-in fields run from a darker top to a lighter bottom, semi-transparent at alpha
        // 225.
        Plate(p, r.adjusted(4, 5, -4, -5), 5, QColor(8, 8, 10, 225), QColor(26, 26, 32, 225), kBronze);
    });
    pictures.Save("LoginField_AuthCode.png", 230, 33, [](QPainter& p, const QRectF& r) {
        Plate(p, r.adjusted(4, 3, -4, -3), 5, QColor(8, 8, 10, 225), QColor(26, 26, 32, 225), kBronze);
    });
    pictures.Save("RAT.png", 40, 29, [](QPainter& p, const QRectF& r) {
        Plate(p, r.adjusted(2, 2, -2, -2), 5, QColor(60, 70, 90), QColor(24, 28, 40), kArtGold);
        p.setFont(Serif(11, true));
        p.setPen(kArtGold);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("RAT"));
    });
    // Balloons: a frame cut into a 30-pixel border, and the pointers that sit on it.
    pictures.Save("tooltip_bg.png", 112, 112, [](QPainter& p, const QRectF& r) {
        // A 112-pixel square with a 12-pixel corner radius.
        Plate(p, r.adjusted(1.5, 1.5, -1.5, -1.5), 12, QColor(40, 38, 46, 245), QColor(16, 16, 20, 245), kArtGold);
    });
    pictures.Save("tooltip_pointer.png", 35, 35, [](QPainter& p, const QRectF&) {
        // Drawn pointing down, as the bottom-middle position uses it unmirrored; only the two
        // slanted sides get a gold line, not the top edge.
        p.fillPath(ClosedPath({{4, 8}, {31, 8}, {17.5, 30}}), kSlate);
        p.setPen(QPen(kArtGold, 1.5));
        p.drawLine(QPointF(4, 8), QPointF(17.5, 30));
        p.drawLine(QPointF(31, 8), QPointF(17.5, 30));
    });
    pictures.Save("tooltip_pointer_corner.png", 32, 32, [](QPainter& p, const QRectF&) {
        // The diagonal from (6, 6) to (28, 28) points at the bottom right, the corner that uses
        // this picture unmirrored.
        const QPainterPath arrow = ClosedPath({{6, 6}, {28, 28}, {6, 20}});
        p.fillPath(arrow, kSlate);
        p.setPen(QPen(kArtGold, 1.5));
        p.drawPath(arrow);
    });

    // The download page's bar: its fill (stretched over the chunk), its frame, and the shield
    // the big button carries when patching needs administrator rights.
    const auto barFill = [](QColor light, QColor middle, QColor dark) {
        // Each call returns its own drawer with the three colours copied in: light at the top,
        // middle halfway down, dark at the bottom.
        return [=](QPainter& p, const QRectF& r) {
            QLinearGradient fill(r.topLeft(), r.bottomLeft());
            fill.setColorAt(0, light);
            fill.setColorAt(0.5, middle);
            fill.setColorAt(1, dark);
            p.fillRect(r, fill);
        };
    };
    pictures.Save("progressbar_fill.png", 32, 26,
                  barFill(QColor(236, 214, 140), QColor(196, 150, 62), QColor(120, 84, 30)));
    pictures.Save("progressbar_frame.png", 501, 32, [](QPainter& p, const QRectF& r) {
        p.setBrush(Qt::NoBrush);
        // A 3-pixel bronze frame inside a 1-pixel gold one.
        p.setPen(QPen(kBronze, 3));
        p.drawRoundedRect(r.adjusted(2.5, 2.5, -2.5, -2.5), 5, 5);
        p.setPen(QPen(kArtGold, 1));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);
    });
    pictures.Save("shield.png", 24, 24, [](QPainter& p, const QRectF&) {
        QPainterPath shield;
        shield.moveTo(12, 1.5);
        shield.lineTo(21.5, 5);
        shield.cubicTo(21.5, 14, 17, 19.5, 12, 22.5);
        shield.cubicTo(7, 19.5, 2.5, 14, 2.5, 5);
        shield.closeSubpath();
        p.fillPath(shield, QColor(40, 96, 200));
        // Two yellow squares fill the shield's top-right and bottom-left quarters.
        p.fillRect(QRectF(12, 3, 9, 9), QColor(236, 196, 40));
        p.fillRect(QRectF(3, 12, 9, 9), QColor(236, 196, 40));
        p.setPen(QPen(QColor(20, 30, 60), 1.2));
        p.drawPath(shield);
    });

    // The settings page (its header's underline is the social screen's, drawn below): the rows'
    // separator, its wider drop-down, the
    // reset button, the base under BACK and SAVE, and the scroll bar's handle and arrows.
    pictures.Save("Settings_separator_bar.png", 450, 29, [](QPainter& p, const QRectF& r) {
        QLinearGradient line(r.topLeft(), r.topRight());
        line.setColorAt(0, QColor(150, 116, 52, 0));
        line.setColorAt(0.5, QColor(150, 116, 52, 200));
        line.setColorAt(1, QColor(150, 116, 52, 0));
        // A 1-pixel line along the picture's bottom row, fading in from the left and out to the
        // right.
        p.fillRect(QRectF(0, r.height() - 1, r.width(), 1), line);
    });
    DropDown(pictures, QStringLiteral("Dropdown_Settings.png"), 247);
    PlateButtons(pictures, QStringLiteral("Button_ResetAll_"), 243, 24, 2, 1, 5);
    pictures.Save("Button_Big_base2w.png", 453, 57, [](QPainter& p, const QRectF& r) {
        Plate(p, r.adjusted(2, 2, -2, -2), 10, QColor(20, 16, 12), QColor(6, 6, 8), kBronze);
    });
    for (const Press& press : presses) {
        const QString state = QLatin1String(press.name);
        pictures.Save(QStringLiteral("scrollvert_bar_(%1).png").arg(state), 20, 64, [&](QPainter& p, const QRectF& r) {
            // Insets of 4 at each side leave a 12-pixel-wide handle in the 20-pixel picture.
            Plate(p, r.adjusted(4, 1, -4, -1), 5, press.fill.lighter(120), press.fill.darker(160), kArtGold);
        });
        for (const bool down : {true, false}) {
            const QString name =
                QStringLiteral("scrollvert_arrow_%1_(%2).png").arg(QLatin1String(down ? "down" : "up"), state);
            pictures.Save(name, 20, 20, [&](QPainter& p, const QRectF& r) {
                Plate(p, r.adjusted(1, 1, -1, -1), 3, press.fill.darker(160), QColor(12, 12, 16), kBronze);
                // Down arrows have their base at y 7 and tip at 13; up arrows swap them.
                const qreal base = down ? 7 : 13;
                p.fillPath(ClosedPath({{5, base}, {15, base}, {10, down ? 13.0 : 7.0}}), kArtGold);
            });
        }
    }
    // The streaming page's bar: the plain and the sectioned background under the bar, the
    // fills of the startup (orange), playable (green) and throttled (grey) phases, the green
    // marker where the playable section starts, and the balloon's two download icons.
    const auto barBackground = [](bool sections) {
        return [sections](QPainter& p, const QRectF& r) {
            // For a 504×32 picture the inner strip is 473×22, starting at (15, 5).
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
    pictures.Save("progressbar_frame_bg.png", 504, 32, barBackground(false));
    pictures.Save("streaming_frame_bg.png", 504, 32, barBackground(true));
    pictures.Save("progressbar_fill_orange.png", 476, 22,
                  barFill(QColor(255, 200, 110), QColor(226, 132, 30), QColor(140, 70, 10)));
    pictures.Save("progressbar_fill_green.png", 476, 22,
                  barFill(QColor(190, 240, 140), QColor(96, 170, 40), QColor(40, 96, 16)));
    pictures.Save("progressbar_fill_grey.png", 476, 22,
                  barFill(QColor(200, 200, 200), QColor(130, 130, 130), QColor(70, 70, 70)));
    pictures.Save("marker_green.png", 27, 21, [](QPainter& p, const QRectF&) {
        const QPainterPath marker = ClosedPath({{4, 3}, {20, 3}, {12, 18}});
        p.fillPath(marker, QColor(96, 190, 40));
        p.setPen(QPen(QColor(30, 70, 10), 1.2));
        p.drawPath(marker);
    });
    const auto cycle = [](QColor colour) {
        return [colour](QPainter& p, const QRectF& r) {
            p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap));
            // Qt's angles are sixteenths of a degree counter-clockwise from three o'clock: the arc
            // starts at 30° and runs 290°, leaving a 70° gap on the right.
            p.drawArc(r.adjusted(2.5, 2.5, -2.5, -2.5), 30 * 16, 290 * 16);
            p.setBrush(colour);
            p.setPen(Qt::NoPen);
            // The dot sits at the arc's start, since 30° on the 5.5-pixel radius around (8, 8)
            // lands near (12.8, 5.3).
            p.drawEllipse(QPointF(12.5, 4.5), 2.2, 2.2);
        };
    };
    pictures.Save("cycle_yellow.png", 16, 16, cycle(QColor(236, 200, 40)));
    pictures.Save("cycle_green.png", 16, 16, cycle(QColor(110, 210, 60)));
    // The social screen: the networks' marks (a letter on the network's colour, with the
    // network's name below it, as two networks share their letter), the title's underline and
    // the frame laid over the sign-in view (open in the middle).
    const struct {
        const char* name;
        QColor colour;
        const char* letter;
        const char* network;
    } kSocialMarks[] = {
        {"social_fb_48.png", QColor(59, 89, 152), "f", "Facebook"},
        {"social_youtube_48.png", QColor(196, 32, 32), "Y", "YouTube"},
        {"social_twitter_48.png", QColor(64, 160, 220), "t", "Twitter"},
        {"social_tumblr_48.png", QColor(44, 71, 98), "t", "Tumblr"},
    };
    for (const auto& mark : kSocialMarks)
        pictures.Save(mark.name, 48, 48, [&mark](QPainter& p, const QRectF& r) {
            // The plate shades from the mark's colour lightened to 115 % down to it darkened to
            // 125 %.
            Plate(p, r.adjusted(2, 2, -2, -2), 8, mark.colour.lighter(115), mark.colour.darker(125), kArtGold);
            p.setFont(Serif(22, true));
            p.setPen(Qt::white);
            // The letter fills the top 30 pixels of the mark.
            p.drawText(QRectF(r.left(), r.top() + 1, r.width(), 30), Qt::AlignCenter, QString::fromLatin1(mark.letter));
            QFont small(QStringLiteral("DejaVu Sans"));
            small.setPixelSize(8);
            p.setFont(small);
            // The network's name goes in a 13-pixel strip below the letter, 3 pixels in from each
            // side.
            p.drawText(QRectF(r.left() + 3, r.top() + 30, r.width() - 6, 13), Qt::AlignCenter,
                       QString::fromLatin1(mark.network));
        });
    pictures.Save("Header_Underscore.png", 321, 16, [](QPainter& p, const QRectF& r) {
        QLinearGradient line(r.topLeft(), r.topRight());
        line.setColorAt(0, kArtGold);
        line.setColorAt(1, QColor(216, 201, 151, 0));
        // A 2-pixel line at y 7, gold at the left and fading to transparent at the right.
        p.fillRect(QRectF(0, 7, r.width(), 2), line);
    });
    pictures.Save("inner_border.png", 512, 302, [](QPainter& p, const QRectF& r) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kNight, 10));
        // The 10-pixel dark stroke, centred 5 pixels in, covers the outer 10 pixels; the bronze
        // line sits inside it.
        p.drawRoundedRect(r.adjusted(5, 5, -5, -5), 8, 8);
        p.setPen(QPen(kBronze, 2));
        p.drawRoundedRect(r.adjusted(9, 8, -9, -8), 6, 6);
    });

    // From here Save writes into the root folder itself rather than Resources.
    pictures.SetFolder(root);
    pictures.Save("cinderui.ico", 32, 32, [](QPainter& p, const QRectF& r) { WindowIcon(p, r, QColor(100, 30, 24)); });
}

}  // namespace
}  // namespace ZEL

int main(int argc, char** argv)
{
    // The tool's name and the drawing function go to PictureFolder::Run, whose result becomes the
    // exit status.
    return ZEL::PictureFolder::Run(argc, argv, "veskpatch_art", ZEL::DrawPictures);
}
