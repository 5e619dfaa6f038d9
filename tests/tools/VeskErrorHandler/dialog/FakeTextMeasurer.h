#pragma once
// A text measurer with round numbers: every character of the normal font is 8 pixels wide and
// a line 10 high; in the large font 12 and 15. Wrapping breaks at spaces and line feeds. It
// remembers every text it measured.
#include <string>
#include <vector>

#include "VeskErrorHandler/dialog/TextMeasurer.h"

namespace ZEL::test {

class FakeTextMeasurer : public TextMeasurer {
public:
    static constexpr int kNormalWidth = 8;
    static constexpr int kNormalHeight = 10;
    static constexpr int kLargeWidth = 12;
    static constexpr int kLargeHeight = 15;

    TextSize Measure(TaskDialogFont font, const std::u16string& text, int wrapWidth, bool prefix) const override;

    struct Call {
        TaskDialogFont font;
        std::u16string text;
        int wrapWidth;
        bool prefix;
    };
    const std::vector<Call>& GetCalls() const { return m_calls; }
    bool Measured(const std::u16string& text) const;

private:
    mutable std::vector<Call> m_calls;
};

}  // namespace ZEL::test
