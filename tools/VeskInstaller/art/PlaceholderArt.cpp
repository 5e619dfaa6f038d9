// vesk_install_placeholder_art <folder>: draws the installer's placeholder pictures (the
// product's artwork is not part of this tree) into <folder>/Resources and the window icon into
// <folder>, in the sizes the window's form expects. resources/veskinstall/ holds its output;
// run it again after changing a picture here.
#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "art/ArtShapes.h"
#include "art/PictureFolder.h"

namespace ZEL {
namespace {

// The darker gold of plate edges, the edit box, the popup's inner frame, the progress frame's end
// caps and the scrollbar thumb's base colour.
const QColor kDeepGold(160, 128, 60);
const QColor kDark(22, 24, 30);
const QColor kPanel(34, 37, 46);

// On an 800x600 picture the rounded plate spans y 9 to 588, so the top and bottom strips and the
// corners stay transparent. The glow is centred at (400, 240) with radius 420. The watermark is
// white at alpha 18, centred in the area minus its bottom 160 pixels, so its centre sits at y 220
// rather than 300.
void Background(QPainter& painter, QRectF area, const QString& watermark)
{
    QPainterPath outline;
    outline.addRoundedRect(area.adjusted(1, 9, -1, -12), 14, 14);
    QLinearGradient fill(area.topLeft(), area.bottomLeft());
    fill.setColorAt(0, QColor(44, 40, 52));
    fill.setColorAt(0.6, kDark);
    fill.setColorAt(1, QColor(12, 12, 16));
    painter.fillPath(outline, fill);
    QRadialGradient glow(area.center() - QPointF(0, 60), 420);
    glow.setColorAt(0, QColor(120, 90, 40, 70));
    glow.setColorAt(1, QColor(0, 0, 0, 0));
    painter.fillPath(outline, glow);
    painter.setPen(QPen(kDeepGold, 2));
    painter.drawPath(outline);
    painter.setPen(QColor(255, 255, 255, 18));
    painter.setFont(Serif(150, true));
    painter.drawText(area.adjusted(0, 0, 0, -160), Qt::AlignCenter, watermark);
}

// A button's face one pixel inside the area, shaded over the whole area.
void Button(QPainter& painter, QRectF area, QColor top, QColor bottom, QColor edge)
{
    Plate(painter, area.adjusted(1, 1, -1, -1), 5, top, bottom, edge, 1.5, area);
}

// The large buttons of the licence page overlap by their margins: the picture leaves them
// transparent.
void Buttons(PictureFolder& pictures, const QString& prefix, int width, int height, int inset)
{
    // Each state gives the face's top colour, bottom colour and edge. "down" swaps dark above and
    // light below, against "up", to look pressed.
    const ButtonState states[] = {
        {"up", QColor(120, 84, 34), QColor(70, 44, 16), kArtGold},
        {"over", QColor(156, 112, 46), QColor(96, 62, 22), QColor(255, 236, 180)},
        {"down", QColor(60, 38, 14), QColor(110, 76, 30), kArtGold},
        {"disabled", QColor(70, 70, 72), QColor(46, 46, 48), QColor(110, 110, 110)},
    };
    StateButtons(pictures, prefix, width, height, states, [&](QPainter& p, QRectF r, const ButtonState& state) {
        // The inset trims only the sides. For Button_Big_ (245 wide, inset 26) the face spans x 27
        // to 218 once Button takes its one pixel. That leaves the transparent margins the large
        // buttons overlap by. Button_med_ passes 0 and fills its width.
        Button(p, r.adjusted(inset, 0, -inset, 0), state.top, state.bottom, state.edge);
    });
}

// One line of text in a bold serif of `pixels` size on a transparent picture of the given size.
void Words(PictureFolder& pictures, const QString& name, int width, int height, const QString& text, int pixels)
{
    pictures.Save(name, width, height, [&](QPainter& p, QRectF r) {
        p.setFont(Serif(pixels, true));
        ShadowedText(p, r, text, 160);
    });
}

void DrawPictures(PictureFolder& pictures)
{
    pictures.Save("installer_bg1.png", 800, 600, [](QPainter& p, QRectF r) {
        Background(p, r, QStringLiteral("VESK"));
        // The licence text's panel.
        p.setPen(QPen(QColor(216, 201, 151, 90), 1));
        p.setBrush(QColor(0, 0, 0, 110));
        // The panel is 756 wide at x 22, leaving equal 22-pixel margins on an 800-wide picture,
        // and runs from y 52 to 492.
        p.drawRoundedRect(QRectF(22, 52, 756, 440), 6, 6);
    });
    pictures.Save("installer_bg2.png", 800, 600,
                  [](QPainter& p, QRectF r) { Background(p, r, QStringLiteral("VESK")); });
    // Uses the same outline insets as Background, so this dimming layer (alpha 165) covers exactly
    // the plate of the two backgrounds.
    pictures.Save("installer_blacktrans.png", 800, 600, [](QPainter& p, QRectF r) {
        QPainterPath outline;
        outline.addRoundedRect(r.adjusted(1, 9, -1, -12), 14, 14);
        p.fillPath(outline, QColor(0, 0, 0, 165));
    });
    pictures.Save("vesk_logo.png", 170, 122, [](QPainter& p, QRectF r) {
        // The six points mirror about x 85, the middle of the 170-wide picture: 150 and 20 lie 65
        // away, 130 and 40 lie 45 away.
        const QPainterPath crest = ClosedPath({{85, 8}, {150, 34}, {130, 100}, {85, 116}, {40, 100}, {20, 34}});
        ShadeShape(p, crest, r, QColor(90, 30, 26), QColor(40, 10, 10), kArtGold, 3);
        p.setFont(Serif(34, true));
        p.setPen(kArtGold);
        p.drawText(r.adjusted(0, 0, 0, -6), Qt::AlignCenter, QStringLiteral("VESK"));
    });
    struct Cross {
        const char* state;
        QColor fill;
    };
    // The state's red channel doubles as the factor given to QColor::lighter. For the minimize
    // button: normal lightens by 150, over by 200, and click by 100, which leaves the colour
    // unchanged. The scrollbar thumb uses red/2+60: 135, 160 and 110.
    for (const Cross& cross : {Cross{"normal", QColor(150, 30, 24)}, Cross{"over", QColor(200, 50, 40)},
                               Cross{"click", QColor(100, 16, 12)}}) {
        // Gives names like btn_redX_(normal).png, one per state.
        pictures.Save(QStringLiteral("btn_redX_(%1).png").arg(QLatin1String(cross.state)), 32, 32,
                      [&](QPainter& p, QRectF r) {
                          CloseButton(p, r.adjusted(2, 2, -2, -2), cross.fill, QRectF(11, 11, 10, 10));
                      });
        pictures.Save(QStringLiteral("button_minimize_(%1).png").arg(QLatin1String(cross.state)), 27, 27,
                      [&](QPainter& p, QRectF r) {
                          MinimizeButton(p, r.adjusted(2, 2, -2, -2), QColor(46, 48, 58).lighter(cross.fill.red()), 1.5,
                                         QLineF(8, 18, 19, 18));
                      });
        pictures.Save(QStringLiteral("scrollvert_bar_(%1).png").arg(QLatin1String(cross.state)), 16, 64,
                      [&](QPainter& p, QRectF r) {
                          Button(p, r, kDeepGold.lighter(cross.fill.red() / 2 + 60), kDeepGold, kArtGold);
                      });
        for (const char* direction : {"down", "up"}) {
            pictures.Save(
                QStringLiteral("scrollvert_arrow_%1_(%2).png")
                    .arg(QLatin1String(direction), QLatin1String(cross.state)),
                16, 20, [&](QPainter& p, QRectF r) {
                    Button(p, r, QColor(60, 60, 66), QColor(30, 30, 34), kDeepGold);
                    // Only "down" and "up" reach here, so the first letter tells them apart. The
                    // down arrow has its base at y 8 and its tip at (8, 13); the up arrow has its
                    // base at y 12 and its tip at (8, 7). Both fill in the state's colour
                    // lightened by 150.
                    const bool down = direction[0] == 'd';
                    const qreal base = down ? 8 : 12;
                    p.fillPath(ClosedPath({{4, base}, {12, base}, {8, down ? 13.0 : 7.0}}), cross.fill.lighter(150));
                });
        }
    }
    Buttons(pictures, QStringLiteral("Button_med_"), 163, 29, 0);
    Buttons(pictures, QStringLiteral("Button_Big_"), 245, 57, 26);
    // A 16-pixel slice of the bar. It is filled only from y 7 to 28, which keeps it inside the
    // frame's rounded rectangle (y 5 to 30) in a picture of the same 35-pixel height.
    pictures.Save("progbar.png", 16, 35, [](QPainter& p, QRectF r) {
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        fill.setColorAt(0, QColor(250, 214, 120));
        fill.setColorAt(0.5, QColor(196, 140, 40));
        fill.setColorAt(1, QColor(120, 70, 14));
        p.fillRect(r.adjusted(0, 7, 0, -7), fill);
    });
    // The bar's frame runs from x 24 to 736. The 18-pixel end circles sit at x 6 and at width
    // minus 24 (732), just outside it. The 756 width matches the licence panel's.
    pictures.Save("progbar_frame.png", 756, 35, [](QPainter& p, QRectF r) {
        p.setPen(QPen(kArtGold, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(24, 5, 712, 25), 4, 4);
        p.setBrush(kDeepGold);
        p.drawEllipse(QRectF(6, 8, 18, 18));
        p.drawEllipse(QRectF(r.width() - 24, 8, 18, 18));
    });
    // One picture per language suffix. The French "INSTALLER DANS" uses 16 pixels where the other
    // two use 18, on the same 198-wide picture.
    Words(pictures, "installingprog_en.png", 385, 70, QStringLiteral("INSTALLING"), 40);
    Words(pictures, "installingprog_fr.png", 385, 70, QStringLiteral("INSTALLATION"), 40);
    Words(pictures, "installingprog_de.png", 385, 70, QStringLiteral("INSTALLATION"), 40);
    Words(pictures, "installgraphic_en.png", 198, 38, QStringLiteral("INSTALL TO"), 18);
    Words(pictures, "installgraphic_fr.png", 198, 38, QStringLiteral("INSTALLER DANS"), 16);
    Words(pictures, "installgraphic_de.png", 198, 38, QStringLiteral("ZIELORDNER"), 18);
    // The folder row reaches into the large buttons below it: the field leaves its bottom free.
    pictures.Save("editbox.png", 390, 38, [](QPainter& p, QRectF r) {
        p.setBrush(QColor(0, 0, 0, 150));
        p.setPen(QPen(kDeepGold, 1));
        // The half-pixel offsets put the one-pixel pen on pixel centres, so the box's lines fall
        // on whole pixels.
        p.drawRect(r.adjusted(0.5, 3.5, -0.5, -8.5));
    });
    // Two frames: a 3-pixel outer edge at inset 4 with radius 12 over the panel fill, and a
    // 1-pixel inner line at inset 10 with radius 8.
    pictures.Save("popup_window.png", 128, 128, [](QPainter& p, QRectF r) {
        QPainterPath frame;
        frame.addRoundedRect(r.adjusted(4, 4, -4, -4), 12, 12);
        p.fillPath(frame, kPanel);
        p.setPen(QPen(kArtGold, 3));
        p.drawPath(frame);
        p.setPen(QPen(kDeepGold, 1));
        p.drawRoundedRect(r.adjusted(10, 10, -10, -10), 8, 8);
    });
    // The administrator shield on the ACCEPT button when the folder needs administrator rights.
    pictures.Save("shield.png", 24, 24, [](QPainter& p, QRectF r) {
        QPainterPath shield;
        // The outline starts at the top centre, goes to the right shoulder and curves down to the
        // bottom point, then back up to the left shoulder. Only the top-right and bottom-left
        // quarters are overlaid in yellow, which leaves the other two blue.
        shield.moveTo(r.center().x(), r.top() + 1);
        shield.lineTo(r.right() - 3, r.top() + 5);
        shield.cubicTo(r.right() - 3, r.top() + 15, r.center().x() + 4, r.bottom() - 3, r.center().x(), r.bottom() - 1);
        shield.cubicTo(r.center().x() - 4, r.bottom() - 3, r.left() + 3, r.top() + 15, r.left() + 3, r.top() + 5);
        shield.closeSubpath();
        p.fillPath(shield, QColor(40, 90, 170));
        QPainterPath half;
        half.addRect(QRectF(r.center().x(), r.top(), r.width() / 2, r.height() / 2));
        p.fillPath(shield.intersected(half), QColor(240, 200, 60));
        QPainterPath lower;
        lower.addRect(QRectF(r.left(), r.center().y(), r.width() / 2, r.height() / 2));
        p.fillPath(shield.intersected(lower), QColor(240, 200, 60));
        p.setPen(QPen(QColor(20, 30, 60), 1.2));
        p.drawPath(shield);
    });
    // The icon goes one folder up from the pictures, into <folder> itself rather than
    // <folder>/Resources.
    pictures.Save("../veskinstall.ico", 32, 32, [](QPainter& p, QRectF r) { WindowIcon(p, r, QColor(90, 30, 26)); });
}

}  // namespace
}  // namespace ZEL

int main(int argc, char** argv)
{
    // The drawing runs inside PictureFolder::Run; the QString the callback receives is not used.
    return ZEL::PictureFolder::Run(argc, argv, "vesk_install_placeholder_art",
                                   [](ZEL::PictureFolder& pictures, const QString&) { ZEL::DrawPictures(pictures); });
}
