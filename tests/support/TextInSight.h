#pragma once
// Whether the text of a label, a button or a list box (the widest of its items) is in full sight,
// as the player sees the window: the text fits the widget's box (its contents area, after padding,
// icon and arrow), lies inside the area every parent shows, and nothing drawn over it (a sibling
// of the widget or of a parent, stacked above) paints over it. Offscreen or on an X server; GUI
// thread.
#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace ZEL::test {

// "" when the whole text of the label or button is in sight; otherwise what hides part of it
// ("wider than its box: 180 > 151", "runs out of layoutWidget", "under playButton").
std::string TextHiddenBy(QWidget& widget);

// The labels, buttons (check boxes, radio buttons included) and list boxes under root that show a
// text and
// are in sight: visible, and their text not wholly under something stacked above them (as buttons
// that share one place), the root included.
std::vector<QWidget*> TextWidgets(QWidget& root);

// The widget's shown text (a button's, a label's, a list box's current item), and setting a
// label's or a button's.
QString ShownText(const QWidget& widget);
void SetShownText(QWidget& widget, const QString& text);

}  // namespace ZEL::test
