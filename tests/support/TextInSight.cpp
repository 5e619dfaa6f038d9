#include "support/TextInSight.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QWidget>

namespace ZEL::test {
namespace {

std::string Name(const QWidget& widget)
{
    return widget.objectName().isEmpty() ? std::string(widget.metaObject()->className())
                                         : widget.objectName().toStdString();
}

std::string Size(const QSize& size)
{
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// A button draws "&x" as an underlined x and "&&" as "&".
QString WithoutMnemonics(const QString& text)
{
    QString plain;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

// The part of a line box that the text's glyphs cover from top to bottom (a line box is as high as
// the font's ascent and descent; capitals leave the descent empty).
QRect Ink(const QFontMetrics& metrics, const QString& text, const QRect& line)
{
    const QRect glyphs = metrics.tightBoundingRect(text);
    return QRect(line.left(), line.top() + metrics.ascent() + glyphs.top(), line.width(), glyphs.height());
}

QString PlainText(const QLabel& label)
{
    const bool rich =
        label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (!rich)
        return label.text();
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

// Where the text is drawn in the widget's own coordinates, as the widget lays it out: a label's
// text aligned as the label says (wrapped to its width when it wraps), a push button's centred in
// the contents area its style leaves (padding, border, icon), a check box's or radio button's
// beside its indicator, a list box's widest item in its field. Empty when the widget shows no
// text. `box` is the area the text may use.
QRect TextArea(QWidget& widget, QRect& box, std::string& problem)
{
    widget.ensurePolished();
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        box = label->rect();
        if (label->text().isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull())
            return QRect();
        if (label->wordWrap()) {
            // Wrapped to the label's width; a word that does not break is what the label must
            // at least be wide enough for.
            const QSize least = label->minimumSizeHint();
            if (least.width() > label->width())
                problem = "a word wider than its box: " + std::to_string(least.width()) + " > " +
                          std::to_string(label->width());
            const QSize needed(label->width(), label->heightForWidth(label->width()));
            return QStyle::alignedRect(label->layoutDirection(), label->alignment(), needed, label->rect());
        }
        // One line: as wide as the label needs (margins and indent included), as high as its glyphs.
        const QFontMetrics& metrics = label->fontMetrics();
        const QSize line(label->sizeHint().width(), metrics.ascent() + metrics.descent());
        return Ink(metrics, PlainText(*label),
                   QStyle::alignedRect(label->layoutDirection(), label->alignment(), line, label->rect()));
    }
    if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
        // The widest of its items, in the field beside the arrow.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.currentText = combo->currentText();
        option.subControls = QStyle::SC_All;
        box = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        const QFontMetrics& metrics = combo->fontMetrics();
        QString widest;
        for (int i = 0; i < combo->count(); ++i)
            if (metrics.horizontalAdvance(combo->itemText(i)) > metrics.horizontalAdvance(widest))
                widest = combo->itemText(i);
        if (widest.isEmpty())
            return QRect();
        const QSize line(metrics.horizontalAdvance(widest), metrics.ascent() + metrics.descent());
        return Ink(metrics, widest,
                   QStyle::alignedRect(combo->layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter, line, box));
    }
    auto* button = qobject_cast<QAbstractButton*>(&widget);
    if (button == nullptr || button->text().isEmpty())
        return QRect();
    if (auto* push = qobject_cast<QPushButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        box = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        const QFontMetrics& metrics = push->fontMetrics();
        const QString plain = WithoutMnemonics(push->text());
        int width = metrics.horizontalAdvance(plain);
        if (!push->icon().isNull())
            width += push->iconSize().width() + 4;
        return Ink(metrics, plain,
                   QStyle::alignedRect(push->layoutDirection(), Qt::AlignCenter,
                                       QSize(width, metrics.ascent() + metrics.descent()), box));
    }
    // A check box or radio button: the text beside the indicator.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    box = button->style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option,
                                          button);
    const QFontMetrics& metrics = button->fontMetrics();
    const QString plain = WithoutMnemonics(button->text());
    const QSize line(metrics.horizontalAdvance(plain), metrics.ascent() + metrics.descent());
    return Ink(metrics, plain,
               QStyle::alignedRect(button->layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter, line, box));
}

// How much of the area (in the window's coordinates) the sibling paints over (more than faintly):
// none, part or all of it.
enum class Cover { kNone, kPart, kAll };

Cover PaintsOver(QWidget& sibling, const QRect& area, QWidget& window)
{
    const QPoint origin = sibling.mapTo(&window, QPoint(0, 0));
    const QRect overlap = QRect(origin, sibling.size()) & area;
    if (overlap.isEmpty())
        return Cover::kNone;
    QImage picture(sibling.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    sibling.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect local = overlap.translated(-origin);
    int painted = 0;
    for (int y = local.top(); y <= local.bottom(); ++y)
        for (int x = local.left(); x <= local.right(); ++x)
            if (qAlpha(picture.pixel(x, y)) > 128)
                ++painted;
    if (painted == 0)
        return Cover::kNone;
    return overlap == area && painted == area.width() * area.height() ? Cover::kAll : Cover::kPart;
}

// The widget's text in the window's coordinates, and the first thing stacked above the widget (or
// above one of its parents) that paints over it, with how much.
struct Shown {
    QRect box;
    QRect text;
    std::string problem;
    QWidget* over = nullptr;
    Cover cover = Cover::kNone;
};

Shown Show(QWidget& widget)
{
    Shown shown;
    shown.text = TextArea(widget, shown.box, shown.problem);
    if (shown.text.isEmpty())
        return shown;
    QWidget& window = *widget.window();
    const QRect area = shown.text.translated(widget.mapTo(&window, QPoint(0, 0)));
    for (QWidget* level = &widget; level != &window && shown.over == nullptr; level = level->parentWidget()) {
        const QObjectList& siblings = level->parentWidget()->children();
        for (int i = siblings.indexOf(level) + 1; i < siblings.size(); ++i) {
            auto* sibling = qobject_cast<QWidget*>(siblings[i]);
            if (sibling == nullptr || !sibling->isVisible() || sibling->isWindow())
                continue;
            const Cover cover = PaintsOver(*sibling, area, window);
            if (cover != Cover::kNone) {
                shown.over = sibling;
                shown.cover = cover;
                break;
            }
        }
    }
    return shown;
}

}  // namespace

std::string TextHiddenBy(QWidget& widget)
{
    const Shown shown = Show(widget);
    if (shown.text.isEmpty() || !shown.problem.empty())
        return shown.problem;
    if (!shown.box.contains(shown.text))
        return (shown.text.width() > shown.box.width() ? "wider than its box: " : "out of its box: ") +
               Size(shown.text.size()) + " in " + Size(shown.box.size());
    QWidget& window = *widget.window();
    const QRect area = shown.text.translated(widget.mapTo(&window, QPoint(0, 0)));
    for (QWidget* parent = widget.parentWidget(); parent != nullptr && parent != &window;
         parent = parent->parentWidget())
        if (!QRect(parent->mapTo(&window, QPoint(0, 0)), parent->size()).contains(area))
            return "runs out of " + Name(*parent);
    if (shown.over != nullptr)
        return "under " + Name(*shown.over);
    return std::string();
}

std::vector<QWidget*> TextWidgets(QWidget& root)
{
    std::vector<QWidget*> found;
    QList<QWidget*> all = root.findChildren<QWidget*>();
    all.prepend(&root);
    for (QWidget* widget : all)
        if ((qobject_cast<QLabel*>(widget) != nullptr || qobject_cast<QAbstractButton*>(widget) != nullptr ||
             qobject_cast<QComboBox*>(widget) != nullptr) &&
            widget->isVisible() && !ShownText(*widget).isEmpty() && Show(*widget).cover != Cover::kAll)
            found.push_back(widget);
    return found;
}

QString ShownText(const QWidget& widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return label->pixmap(Qt::ReturnByValue).isNull() ? label->text() : QString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return button->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(&widget))
        return combo->currentText();
    return QString();
}

void SetShownText(QWidget& widget, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(&widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(&widget))
        button->setText(text);
}

}  // namespace ZEL::test
