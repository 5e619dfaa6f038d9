/*
 * Builds one tooltip balloon from its form (a background frame and a container layout) and places
 * it against an anchor widget inside the parent window. CreateTextBalloon adds a centred,
 * word-wrapped label, sizes the balloon and applies the font before calling Place, because Place
 * reads the final width and height. Place picks the pointer picture and its mirroring or rotation
 * from kPlacements, shifts the balloon so that pointer lands on the anchor's chosen point, keeps
 * it inside the parent and makes the pointer label; paintEvent then centres that label on its spot
 * of the frame.
 */
#include "cinder/cinderui/window/VeskTooltipLabel.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPixmap>
#include <QTextDocument>
#include <QTransform>

#include <algorithm>

#include "cinder/cinderui/window/ProgressTexts.h"
#include "ui_VeskTooltip.h"

namespace ZEL {
namespace {

const char kPointerImage[] = ":/veskpatchui/Resources/tooltip_pointer.png";
const char kCornerImage[] = ":/veskpatchui/Resources/tooltip_pointer_corner.png";

// How one pointer position is drawn: which picture, how it is mirrored and rotated, how the
// balloon shifts against the anchor point, and where on the frame the pointer's centre goes.
struct PointerPlacement {
    const char* image;
    bool mirrorHorizontal;
    bool mirrorVertical;
    int rotation;      // degrees about the Z axis
    int shiftWidth2;   // how far P moves left by the balloon's width: -2 all of it, -1 half, 0 none
    int shiftHeight2;  // and up by its height
    // The pointer's centre as a fraction of the frame's width and height, e.g. 0.5, 1.0 for the
    // middle of the bottom edge.
    float fractionX, fractionY;
    // Pixels added after the fraction is applied.
    int offsetX, offsetY;
};

// Indexed by the pointer's position on the balloon.
const PointerPlacement kPlacements[8] = {
    {kCornerImage, true, true, 0, 0, 0, 0.0f, 0.0f, 2, 2},
    {kPointerImage, false, true, 0, -1, 0, 0.5f, 0.0f, 0, 0},
    {kCornerImage, false, true, 0, -2, 0, 1.0f, 0.0f, -2, 2},
    {kPointerImage, false, false, -90, -2, -1, 1.0f, 0.5f, -1, 0},
    {kCornerImage, false, false, 0, -2, -2, 1.0f, 1.0f, -2, -2},
    {kPointerImage, false, false, 0, -1, -2, 0.5f, 1.0f, 0, -1},
    {kCornerImage, true, false, 0, 0, -2, 0.0f, 1.0f, 2, -2},
    {kPointerImage, false, false, 90, 0, -1, 0.0f, 0.5f, 0, 0},
};

// E.g. factor -1 with size 101 gives -50; factor 0 or any other value gives 0.
int Shift(int factor, int size)
{
    // Halves are integer divisions.
    return factor == -2 ? -size : factor == -1 ? -(size / 2) : 0;
}

}  // namespace

VeskTooltipLabel::VeskTooltipLabel(const QString& key, int id, QWidget* anchor, QWidget* parent)
    : QWidget(parent, Qt::WindowFlags()),
      m_key(key),
      m_id(id),
      m_anchor(anchor),
      m_ui(std::make_unique<Ui::VeskTooltip>())
{
    m_ui->setupUi(this);
    AddDropShadow(this);
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground, false);
    // The filter lets eventFilter hide the balloon when its anchor hides or closes.
    if (anchor != nullptr)
        anchor->installEventFilter(this);
}

VeskTooltipLabel::~VeskTooltipLabel()
{
    // The QPointer is null once the anchor has been destroyed, so no call reaches a dead widget.
    if (m_anchor)
        m_anchor->removeEventFilter(this);
}

QWidget* VeskTooltipLabel::Frame() const
{
    return m_ui->background;
}

VeskTooltipLabel* VeskTooltipLabel::CreateTextBalloon(const QString& key, int id, const QString& text, QWidget* anchor,
                                                      QWidget* parent, int pointerPosition, int anchorPoint,
                                                      QPoint offset, const QString& family, int textWidth)
{
    auto* balloon = new VeskTooltipLabel(key, id, anchor, parent);
    // Rich text takes a line feed for a blank: the balloon's lines end where the text's do.
    auto* label = new QLabel(
        Qt::mightBeRichText(text) ? QString(text).replace(QLatin1Char('\n'), QLatin1String("<br/>")) : text, balloon);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    balloon->m_ui->container->addWidget(label);
    balloon->resize(balloon->sizeHint());
    balloon->ApplyFontFamily(family);
    if (textWidth > 0) {
        // The height the text needs at that width, in the balloon's font.
        label->ensurePolished();
        // E.g. a text width of 200 fixes the label at 200 wide and exactly as high as its wrapped
        // text needs at 200.
        label->setFixedSize(textWidth, label->heightForWidth(textWidth));
        // The layouts keep the sizes they measured before: measure again.
        for (QLayout* layout : balloon->findChildren<QLayout*>())
            layout->invalidate();
        if (balloon->layout() != nullptr)
            balloon->layout()->activate();
        // ExpandedTo keeps the balloon at least as large as its minimum size hint.
        balloon->resize(balloon->sizeHint().expandedTo(balloon->minimumSizeHint()));
    }
    // Placing comes last: the shifts and the clamping use the balloon's width and height.
    balloon->Place(anchor, parent, pointerPosition, anchorPoint, offset);
    return balloon;
}

void VeskTooltipLabel::ApplyFontFamily(const QString& family)
{
    // The universal selector sets the family on every child widget, labels included.
    setStyleSheet(styleSheet() +
                  QStringLiteral("QPushButton, QLabel, QComboBox, QWidget, * { font-family: \"%1\"; }").arg(family));
    // A new family changes the text's size, so the balloon is fitted again.
    resize(sizeHint());
}

void VeskTooltipLabel::Place(QWidget* anchor, QWidget* parent, int pointerPosition, int anchorPoint, QPoint offset)
{
    // The anchor's top-left in the parent's coordinates; without an anchor the global origin is
    // mapped instead, and the clamping below pulls a negative result back to 0.
    QPoint p = anchor != nullptr ? anchor->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    if (parent != nullptr)
        p = parent->mapFromGlobal(p);

    // A position outside 0..7 falls back to entry 0.
    const PointerPlacement& placement = kPlacements[pointerPosition >= 0 && pointerPosition < 8 ? pointerPosition : 0];
    QImage image(QString::fromLatin1(placement.image));
    if (placement.mirrorHorizontal || placement.mirrorVertical)
        image = image.mirrored(placement.mirrorHorizontal, placement.mirrorVertical);
    if (placement.rotation != 0)
        image = image.transformed(QTransform().rotate(placement.rotation, Qt::ZAxis), Qt::FastTransformation);
    // E.g. position 5 (bottom middle) shifts by half the width and the whole height: a 200×80
    // balloon moves by (-100, -80), so its bottom middle meets the anchor point.
    p += QPoint(Shift(placement.shiftWidth2, width()), Shift(placement.shiftHeight2, height()));
    // Stored for paintEvent, which runs after the balloon is laid out.
    m_pointerFraction = QPointF(placement.fractionX, placement.fractionY);
    m_pointerOffset = QPoint(placement.offsetX, placement.offsetY);

    const int w = anchor != nullptr ? anchor->width() : 0;
    const int h = anchor != nullptr ? anchor->height() : 0;
    // E.g. anchorPoint 1 on a 90-pixel-wide anchor adds 45 across; 0 and values outside 1..7 keep
    // the top-left.
    switch (anchorPoint) {
    case 1: p += QPoint(w / 2, 0); break;
    case 2: p += QPoint(w, 0); break;
    case 3: p += QPoint(w, h / 2); break;
    case 4: p += QPoint(w, h); break;
    case 5: p += QPoint(w / 2, h); break;
    case 6: p += QPoint(0, h); break;
    case 7: p += QPoint(0, h / 2); break;
    default: break;
    }
    p += offset;
    // A balloon is a child of the window: what lies past its edges would be cut off.
    if (parent != nullptr) {
        // E.g. a 200-wide balloon at x 700 in an 810-wide parent moves to 610; a negative x
        // becomes 0, and so does any x when the balloon is wider than the parent.
        p.setX(std::max(0, std::min(p.x(), parent->width() - width())));
        p.setY(std::max(0, std::min(p.y(), parent->height() - height())));
    }
    // Deleting the previous pointer label keeps a second Place from leaving a stale one; deleting
    // null does nothing.
    delete m_pointer;
    m_pointer = new QLabel(this);
    const QPixmap pixmap = QPixmap::fromImage(image);
    m_pointer->setPixmap(pixmap);
    m_pointer->resize(pixmap.size());
    move(p);
}

bool VeskTooltipLabel::eventFilter(QObject* watched, QEvent* event)
{
    // After the anchor is destroyed data() is null and never matches; the balloon is only hidden,
    // not closed.
    if (watched == m_anchor.data() && (event->type() == QEvent::Hide || event->type() == QEvent::Close))
        hide();
    return QWidget::eventFilter(watched, event);
}

void VeskTooltipLabel::mousePressEvent(QMouseEvent* event)
{
    // The Close this sends is what VeskTooltip's filter watches on the balloon it shows.
    close();
    event->accept();
}

void VeskTooltipLabel::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_pointer == nullptr)
        return;
    const QRect frame = m_ui->background->geometry();
    const int x = frame.x() + static_cast<int>(frame.width() * m_pointerFraction.x() + m_pointerOffset.x());
    const int y = frame.y() + static_cast<int>(frame.height() * m_pointerFraction.y() + m_pointerOffset.y());
    // E.g. a 200×80 frame at (10, 10) with fraction (0.5, 1.0) and offset (0, -1) gives (110, 89);
    // a 35×35 pointer is then moved to (93, 72) so its centre sits there.
    m_pointer->move(x - m_pointer->width() / 2, y - m_pointer->height() / 2);
}

void VeskTooltipLabel::changeEvent(QEvent* event)
{
    // Language changes retranslate the form and are not passed to the base class.
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
    else
        QWidget::changeEvent(event);
}

}  // namespace ZEL
