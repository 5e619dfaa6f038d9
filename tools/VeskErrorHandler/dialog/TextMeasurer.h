#pragma once
// How the task-dialog layout measures text: the size a text takes in one of the dialog's two
// fonts, on one line or word-wrapped at a width. The program measures with the fonts' metrics
// (QtTextMeasurer); tests give a measurer of their own.
#include <string>

namespace ZEL {

enum class TaskDialogFont { Normal, Large };

struct TextSize {
    int width = 0;
    int height = 0;
};

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // wrapWidth > 0: word-wrapped at that width (a word longer than the width sticks out);
    // wrapWidth <= 0: one line. With prefix an "&" marks the next character as an access key
    // and takes no room ("&&" is one "&"); without, every "&" is shown.
    virtual TextSize Measure(TaskDialogFont font, const std::u16string& text, int wrapWidth, bool prefix) const = 0;
};

}  // namespace ZEL
