/*
 * Computes a task-dialog page's pixel layout from its texts, flags and a text measurer, with no
 * window involved. Compute hands the input to a private Builder whose Run calls its steps in a
 * fixed order: count the bottom-row buttons, pick a starting width, measure the buttons, find the
 * text width, measure heights, place every item top to bottom, choose the default button and
 * number the remaining controls. Each step reads figures that earlier steps left in members (m_w,
 * m_b, m_t, m_l, m_r, m_cw), so the order cannot change. The result holds items, separators, ids
 * and the figures used, and FindItem and FindRole search it afterwards.
 */
#include "VeskErrorHandler/dialog/TaskDialogLayout.h"

#include <algorithm>

#include "VeskErrorHandler/dialog/TaskDialogConfig.h"

namespace ZEL {

// Rows follow the order of TaskDialogLayoutInput::commonButtonTexts, so one row index picks a
// flag, an id and the loaded text together. Common buttons are also placed on the bottom row in
// this order.
const std::array<TaskDialogCommonButton, 6> kTaskDialogCommonButtons = {{
    {TDCBF_OK_BUTTON, IDOK, u"OK"},
    {TDCBF_YES_BUTTON, IDYES, u"&Yes"},
    {TDCBF_NO_BUTTON, IDNO, u"&No"},
    {TDCBF_RETRY_BUTTON, IDRETRY, u"&Retry"},
    {TDCBF_CANCEL_BUTTON, IDCANCEL, u"Cancel"},
    {TDCBF_CLOSE_BUTTON, IDCLOSE, u"&Close"},
}};

namespace {

// A command-link text cut at its first line feed: the title before it and the note after it.
struct CommandLinkText {
    std::u16string title;
    std::u16string note;
    bool hasLineFeed = false;
};

// Cuts only at the first u'\n', so later line feeds stay in the note. Without a line feed the
// whole text is the title and the note is empty. Example: u"Save\nKeeps the file" gives title
// "Save", note "Keeps the file" and hasLineFeed true.
CommandLinkText SplitCommandLink(const std::u16string& text)
{
    CommandLinkText parts;
    size_t feed = text.find(u'\n');
    if (feed == std::u16string::npos) {
        parts.title = text;
    } else {
        parts.title = text.substr(0, feed);
        parts.note = text.substr(feed + 1);
        parts.hasLineFeed = true;
    }
    return parts;
}

// Keeps references to the input, the measurer and the output for one Compute call, so it must not
// outlive them.
class Builder {
public:
    Builder(const TaskDialogLayoutInput& input, const TextMeasurer& measurer, TaskDialogLayout& layout)
        : m_in(input), m_measure(measurer), m_out(layout)
    {
    }

    void Run()
    {
        CountButtons();
        StartWidth();
        MeasureButtons();
        TextWidth();
        Heights();
        PlaceItems();
        ChooseDefaultButton();
        AssignControlIds();
        m_out.clientWidth = m_cw;
        // Five pixels of bottom margin go below the cursor's final y.
        m_out.clientHeight = m_y + 5;
        // Pixels are turned back into dialog units at 4 per base width across and 8 per base
        // height down. The max(1, …) keeps a zero base from dividing by zero. Example: m_cw 400
        // with baseWidth 8 gives 200.
        m_out.dialogUnitsWidth = m_cw * 4 / std::max(1, m_in.baseWidth);
        m_out.dialogUnitsHeight = (m_y + 5) * 8 / std::max(1, m_in.baseHeight);
    }

private:
    bool Has(uint32_t flag) const { return (m_in.flags & flag) != 0; }
    bool CommandLinks() const { return Has(TDF_USE_COMMAND_LINKS); }
    // Tests m_common rather than the input, so an OK button added by CountButtons counts as
    // present everywhere.
    bool CommonPresent(size_t row) const { return (m_common & kTaskDialogCommonButtons[row].flag) != 0; }

    TextSize Measure(TaskDialogFont font, const std::u16string& text, int wrap, bool prefix) const
    {
        return m_measure.Measure(font, text, wrap, prefix);
    }

    // Counts the bottom-row buttons: each common button present, plus the custom buttons unless
    // they are shown as command links.
    void CountButtons()
    {
        m_common = m_in.commonButtons;
        int n = 0;
        for (size_t row = 0; row < kTaskDialogCommonButtons.size(); ++row) {
            if (CommonPresent(row))
                ++n;
        }
        if (!CommandLinks())
            n += static_cast<int>(m_in.buttons.size());
        // When command links are on and there is no custom or common button, OK is forced into
        // m_common so the row holds one button. okButtonAdded tells the caller that this happened.
        if (n == 0 && CommandLinks() && m_in.buttons.empty()) {
            m_common |= TDCBF_OK_BUTTON;
            m_out.okButtonAdded = true;
            n = 1;
        }
        m_n = n;
        m_out.bottomRowCount = n;
    }

    // Starts either from the configured width, converted from dialog units as width * baseWidth /
    // 8, or from half the monitor width plus 80. Then 20 comes off, and 32 more with a main icon.
    // Example: width 0 on a 1920-pixel monitor gives 1040, then 1020, then 988 with an icon.
    void StartWidth()
    {
        int w = m_in.width != 0 ? static_cast<int>(m_in.width) * m_in.baseWidth / 8 : m_in.monitorWidth / 2 + 80;
        w -= 20;
        if (m_in.hasMainIcon)
            w -= 32;
        m_w = w;
    }

    void MeasureButtons()
    {
        // Every button shares the widest and tallest caption, so all row buttons come out the same
        // size.
        int widest = 0;
        int tallest = 0;
        auto count = [&](const std::u16string& text) {
            TextSize size = Measure(TaskDialogFont::Normal, text, 0, true);
            widest = std::max(widest, size.width);
            tallest = std::max(tallest, size.height);
        };
        // Finds the largest id among common buttons, custom buttons (command links included) and
        // radio buttons. AssignControlIds then numbers the other controls above all of them.
        int largestId = 0;
        for (size_t row = 0; row < kTaskDialogCommonButtons.size(); ++row) {
            if (!CommonPresent(row))
                continue;
            count(m_in.commonButtonTexts[row]);
            largestId = std::max(largestId, kTaskDialogCommonButtons[row].id);
        }
        for (const TaskDialogLayoutButton& button : m_in.buttons) {
            if (!CommandLinks())
                count(button.text);
            largestId = std::max(largestId, button.id);
        }
        for (const TaskDialogLayoutButton& radio : m_in.radioButtons)
            largestId = std::max(largestId, radio.id);

        // Both expando captions are measured so the button keeps one width whichever text it
        // shows. Their heights also feed the shared button height.
        TextSize expanded = Measure(TaskDialogFont::Normal, m_in.expandedControlText, 0, true);
        TextSize collapsed = Measure(TaskDialogFont::Normal, m_in.collapsedControlText, 0, true);
        tallest = std::max({tallest, expanded.height, collapsed.height});

        m_out.buttonWidth = widest + 32;
        m_out.buttonHeight = tallest + 10;
        m_out.expandoWidth = std::max(expanded.width, collapsed.width) + 32;
        m_out.firstFreeId = largestId + 1;
        // The row is n buttons with 8-pixel gaps between them: 3 buttons of 80 give 3 * 88 - 8 =
        // 256. With no buttons the width is 0 rather than -8.
        m_b = m_n > 0 ? m_n * (m_out.buttonWidth + 8) - 8 : 0;
        m_out.buttonsWidth = m_b;
        // A row wider than the starting width widens the page to the row plus 20.
        if (m_b > m_w)
            m_w = m_b + 20;
        m_out.startWidth = m_w;
    }

    // Measures each text wrapped at m_w and keeps the largest width. Short texts therefore give a
    // page narrower than m_w.
    void TextWidth()
    {
        int t = 0;
        auto widest = [&](TaskDialogFont font, const std::u16string& text, bool prefix) {
            t = std::max(t, Measure(font, text, m_w, prefix).width);
        };
        widest(TaskDialogFont::Large, m_in.mainInstruction, false);
        widest(TaskDialogFont::Normal, m_in.contentMeasure, false);
        widest(TaskDialogFont::Normal, m_in.expandedInformationMeasure, false);
        widest(TaskDialogFont::Normal, m_in.verificationText, true);
        widest(TaskDialogFont::Normal, m_in.footerMeasure, false);
        t += 1;
        // Command links can widen t by their title (unwrapped, large font) or their note (wrapped
        // at m_w). Each adds 20, plus 26 unless TDF_USE_COMMAND_LINKS_NO_ICON is set.
        if (CommandLinks()) {
            const int icon = Has(TDF_USE_COMMAND_LINKS_NO_ICON) ? 0 : 26;
            for (const TaskDialogLayoutButton& button : m_in.buttons) {
                CommandLinkText parts = SplitCommandLink(button.text);
                int title = Measure(TaskDialogFont::Large, parts.title, 0, true).width + 20 + icon;
                int note = Measure(TaskDialogFont::Normal, parts.note, m_w, false).width + 20 + icon;
                t = std::max({t, title, note});
            }
        }
        m_t = t;
        m_out.textWidth = t;
    }

    // Main instruction, content and expanded information wrap at t, but verification and footer
    // wrap at m_w. Each height gets one extra pixel.
    void Heights()
    {
        m_hMain = Measure(TaskDialogFont::Large, m_in.mainInstruction, m_t, false).height + 1;
        m_hContent = Measure(TaskDialogFont::Normal, m_in.contentMeasure, m_t, false).height + 1;
        m_hExpanded = Measure(TaskDialogFont::Normal, m_in.expandedInformationMeasure, m_t, false).height + 1;
        m_hVerification = Measure(TaskDialogFont::Normal, m_in.verificationText, m_w, true).height + 1;
        m_hFooter = Measure(TaskDialogFont::Normal, m_in.footerMeasure, m_w, false).height + 1;
        // Text runs from m_l to m_r = m_l + t. The client width must hold both the text plus 10
        // and the row plus 20. Example: t 300 with an icon gives m_l 52 and m_r 352; with a
        // 256-pixel row, m_cw = max(362, 276) = 362.
        m_l = m_in.hasMainIcon ? 52 : 10;
        m_r = m_t + m_l;
        m_cw = std::max(m_r + 10, m_b + 20);
        // The expando button sits on a row of its own at the left edge; the window holds it
        // whole even when every text is narrower.
        if (!m_in.expandedInformation.empty())
            m_cw = std::max(m_cw, m_out.expandoWidth + 20);
    }

    // Appends the item and returns a reference into m_out.items; the next Add can invalidate that
    // reference.
    TaskDialogLayoutItem& Add(TaskDialogItemKind kind, TaskDialogItemRole role, TaskDialogRect rect, int id,
                              std::u16string text, bool visible = true, bool group = false)
    {
        TaskDialogLayoutItem item;
        item.kind = kind;
        item.role = role;
        item.rect = rect;
        item.id = id;
        item.text = std::move(text);
        item.visible = visible;
        item.group = group;
        m_out.items.push_back(std::move(item));
        return m_out.items.back();
    }

    // With hyperlinks enabled, text items become LinkText so the window parses their markup;
    // otherwise they are plain Text.
    TaskDialogItemKind TextKind() const
    {
        return Has(TDF_ENABLE_HYPERLINKS) ? TaskDialogItemKind::LinkText : TaskDialogItemKind::Text;
    }

    // Writes y into the first free (-1) slot of the three separators. When all three slots are
    // taken, y is dropped.
    void AddSeparator(int y)
    {
        for (int& separator : m_out.separators) {
            if (separator < 0) {
                separator = y;
                return;
            }
        }
    }

    // Places items top to bottom with y as the running cursor. Without a main instruction the
    // cursor starts at 5.
    void PlaceItems()
    {
        int y = 5;
        if (m_in.hasMainIcon)
            Add(TaskDialogItemKind::Text, TaskDialogItemRole::MainIcon, {10, 14, 42, 46}, -1, u"");
        if (!m_in.mainInstruction.empty()) {
            Add(TaskDialogItemKind::Text, TaskDialogItemRole::MainInstruction, {m_l, 10, m_r, 10 + m_hMain}, -1,
                m_in.mainInstruction);
            y = 10 + m_hMain + 5;
        }
        if (!m_in.content.empty()) {
            y += 5;
            Add(TextKind(), TaskDialogItemRole::Content, {m_l, y, m_r, y + m_hContent}, -1, m_in.content);
            y = y + m_hContent + 5;
        }
        const bool footerArea = Has(TDF_EXPAND_FOOTER_AREA);
        const bool expandedByDefault = Has(TDF_EXPANDED_BY_DEFAULT);
        // Expanded information in the content area is always added, hidden when collapsed. Only
        // when it is expanded by default does it push later items down; the window moves them when
        // it toggles.
        if (!m_in.expandedInformation.empty() && !footerArea) {
            TaskDialogRect rect{m_l, y + 5, m_r, y + 5 + m_hExpanded};
            Add(TextKind(), TaskDialogItemRole::ExpandedInformation, rect, -1, m_in.expandedInformation,
                expandedByDefault);
            if (expandedByDefault)
                y = rect.bottom + 5;
        }
        // The bar is 14 pixels tall with 5 above and 5 below, hence y += 24. It stretches to 10
        // short of the client edge rather than to m_r.
        if (Has(TDF_SHOW_PROGRESS_BAR) || Has(TDF_SHOW_MARQUEE_PROGRESS_BAR)) {
            Add(TaskDialogItemKind::ProgressBar, TaskDialogItemRole::ProgressBar, {m_l, y + 5, m_cw - 10, y + 19}, -1,
                u"");
            y += 24;
        }
        // Radio buttons are indented 5 pixels. Only the first one gets the top gap and the group
        // mark, which starts their group.
        bool first = true;
        for (const TaskDialogLayoutButton& radio : m_in.radioButtons) {
            if (first)
                y += 5;
            int height = Measure(TaskDialogFont::Normal, radio.text, 0, true).height;
            Add(TaskDialogItemKind::RadioButton, TaskDialogItemRole::RadioButton, {m_l + 5, y, m_r, y + height},
                radio.id, radio.text, true, first);
            y += height + 5;
            first = false;
        }
        if (CommandLinks() && !m_in.buttons.empty()) {
            y += 5;
            // Notes wrap at the text width less 46 with the icon or 20 without it. Example: m_l 10
            // and m_r 310 give 254 with the icon.
            const int noteWidth = m_r - m_l - (Has(TDF_USE_COMMAND_LINKS_NO_ICON) ? 20 : 46);
            for (const TaskDialogLayoutButton& button : m_in.buttons) {
                CommandLinkText parts = SplitCommandLink(button.text);
                int height;
                // A link with a note is title height + 25 + note height. Without a line feed, the
                // whole text is measured as the title, plus 20.
                if (parts.hasLineFeed) {
                    height = Measure(TaskDialogFont::Large, parts.title, 0, true).height + 25 +
                             Measure(TaskDialogFont::Normal, parts.note, noteWidth, false).height;
                } else {
                    height = Measure(TaskDialogFont::Large, button.text, 0, true).height + 20;
                }
                Add(TaskDialogItemKind::CommandLink, TaskDialogItemRole::CommandLink, {m_l, y, m_r, y + height},
                    button.id, button.text);
                y += height;
            }
            y += 5;
        }
        // The main icon spans 14 to 46, so the content never ends above 51 and the first separator
        // clears the icon.
        if (m_in.hasMainIcon)
            y = std::max(y, 46 + 5);

        // The first separator sits 5 below the content and the row starts 15 below, leaving 10
        // pixels between the line and the buttons.
        int firstSeparator = y + 5;
        y += 15;

        // The row is right-aligned, starting at the client width minus the row width minus 10.
        // Custom buttons come first, then common ones in table order.
        int x = m_cw - m_b - 10;
        const int rowTop = y;
        bool rowUsed = false;
        auto addRowButton = [&](TaskDialogItemRole role, int id, const std::u16string& text, bool group) {
            Add(TaskDialogItemKind::PushButton, role, {x, y, x + m_out.buttonWidth, y + m_out.buttonHeight}, id, text,
                true, group);
            x += m_out.buttonWidth + 8;
            rowUsed = true;
        };
        if (!CommandLinks()) {
            for (const TaskDialogLayoutButton& button : m_in.buttons)
                addRowButton(TaskDialogItemRole::CustomButton, button.id, button.text, false);
        }
        // Each common button is marked as starting its own group.
        for (size_t row = 0; row < kTaskDialogCommonButtons.size(); ++row) {
            if (CommonPresent(row))
                addRowButton(TaskDialogItemRole::CommonButton, kTaskDialogCommonButtons[row].id,
                             m_in.commonButtonTexts[row], true);
        }
        // With an empty row, y stays at rowTop, 15 below the content.
        if (rowUsed)
            y = rowTop + m_out.buttonHeight + 5;

        // The expando button sits at the left edge, x 10, below the row.
        bool expando = !m_in.expandedInformation.empty();
        if (expando) {
            const std::u16string& text = expandedByDefault ? m_in.expandedControlText : m_in.collapsedControlText;
            Add(TaskDialogItemKind::PushButton, TaskDialogItemRole::ExpandoButton,
                {10, y, 10 + m_out.expandoWidth, y + m_out.buttonHeight}, -1, text);
            y += m_out.buttonHeight + 5;
        }

        // The first separator is dropped only when no row, expando or verification follows the
        // content.
        bool separatorKept = true;
        if (!m_in.verificationText.empty()) {
            Add(TaskDialogItemKind::CheckBox, TaskDialogItemRole::Verification, {10, y, m_r, y + m_hVerification}, -1,
                m_in.verificationText);
            y += m_hVerification + 5;
        } else if (!rowUsed && !expando) {
            separatorKept = false;
        }
        if (separatorKept)
            AddSeparator(firstSeparator);

        // The footer gets its own separator 5 below the cursor. Whether it fills the first or
        // second slot depends on whether the first separator was kept. The footer starts 15 below.
        if (m_in.hasFooterIcon || !m_in.footer.empty()) {
            AddSeparator(y + 5);
            y += 15;
            int textX = 10;
            int bottom = y;
            if (m_in.hasFooterIcon) {
                // A footer shorter than 17 pixels aligns the 16-pixel icon with its top; taller
                // text centres it, so m_hFooter 30 gives iconY = y + 7. The bottom is whichever
                // ends lower, the icon or the text.
                int iconY = m_hFooter < 17 ? y : y + (m_hFooter - 16) / 2;
                Add(TaskDialogItemKind::Text, TaskDialogItemRole::FooterIcon, {10, iconY, 26, iconY + 16}, -1, u"");
                textX = 31;
                bottom = iconY + 16;
            }
            if (!m_in.footer.empty()) {
                Add(TextKind(), TaskDialogItemRole::Footer, {textX, y, m_r, y + m_hFooter}, -1, m_in.footer);
                bottom = std::max(bottom, y + m_hFooter);
            }
            y = bottom + 5;
        }

        // In footer-area mode the information goes below the footer at x 10. Only when expanded by
        // default does it write the third separator directly, at y + 5.
        if (!m_in.expandedInformation.empty() && footerArea) {
            TaskDialogRect rect{10, y + 15, m_r, y + 15 + m_hExpanded};
            Add(TextKind(), TaskDialogItemRole::ExpandedInformation, rect, -1, m_in.expandedInformation,
                expandedByDefault);
            if (expandedByDefault) {
                m_out.separators[2] = y + 5;
                y = rect.bottom + 5;
            }
        }
        m_y = y;
    }

    // With defaultButton 0, takes the first button item in placement order: command links, then
    // custom buttons, then common buttons. Otherwise takes the first button whose id matches. With
    // no match, defaultButtonId stays -1.
    void ChooseDefaultButton()
    {
        for (const TaskDialogLayoutItem& item : m_out.items) {
            bool button = item.role == TaskDialogItemRole::CommandLink ||
                          item.role == TaskDialogItemRole::CustomButton ||
                          item.role == TaskDialogItemRole::CommonButton;
            if (!button)
                continue;
            if (m_in.defaultButton == 0 || item.id == m_in.defaultButton) {
                m_out.defaultButtonId = item.id;
                return;
            }
        }
    }

    // Gives the non-button roles ids from firstFreeId upward in this fixed order, skipping absent
    // roles, so the ids stay contiguous. Only the first item of each role is numbered. Example:
    // firstFreeId 8 with only content and footer gives content 8 and footer 9.
    void AssignControlIds()
    {
        static constexpr std::pair<TaskDialogItemRole, int TaskDialogLayout::*> kOrder[] = {
            {TaskDialogItemRole::MainIcon, &TaskDialogLayout::mainIconId},
            {TaskDialogItemRole::MainInstruction, &TaskDialogLayout::mainInstructionId},
            {TaskDialogItemRole::Content, &TaskDialogLayout::contentId},
            {TaskDialogItemRole::ExpandedInformation, &TaskDialogLayout::expandedInformationId},
            {TaskDialogItemRole::ProgressBar, &TaskDialogLayout::progressBarId},
            {TaskDialogItemRole::ExpandoButton, &TaskDialogLayout::expandoButtonId},
            {TaskDialogItemRole::Verification, &TaskDialogLayout::verificationId},
            {TaskDialogItemRole::FooterIcon, &TaskDialogLayout::footerIconId},
            {TaskDialogItemRole::Footer, &TaskDialogLayout::footerId},
        };
        int next = m_out.firstFreeId;
        for (const auto& [role, field] : kOrder) {
            for (TaskDialogLayoutItem& item : m_out.items) {
                if (item.role == role) {
                    item.id = next;
                    m_out.*field = next;
                    ++next;
                    break;
                }
            }
        }
    }

    const TaskDialogLayoutInput& m_in;
    const TextMeasurer& m_measure;
    TaskDialogLayout& m_out;
    // The common-button flags, possibly with OK added; CommonPresent reads them.
    uint32_t m_common = 0;
    int m_n = 0;
    // The working width: the starting width, widened when the row is wider.
    int m_w = 0;
    // The bottom-row width in pixels.
    int m_b = 0;
    int m_t = 0;
    // The left and right text edges; m_r = m_l + m_t once Heights has run.
    int m_l = 10;
    int m_r = 10;
    int m_cw = 0;
    // The final cursor y, before the 5-pixel bottom margin.
    int m_y = 0;
    int m_hMain = 0;
    int m_hContent = 0;
    int m_hExpanded = 0;
    int m_hVerification = 0;
    int m_hFooter = 0;
};

}  // namespace

// Runs the builder on a fresh layout, so anything no step sets keeps the header's defaults, such
// as -1 ids and separators.
TaskDialogLayout TaskDialogLayout::Compute(const TaskDialogLayoutInput& input, const TextMeasurer& measurer)
{
    TaskDialogLayout layout;
    Builder(input, measurer, layout).Run();
    return layout;
}

// Linear search that returns the first item with the id, or null. The pointer is into items and
// lasts only while the layout is unchanged.
const TaskDialogLayoutItem* TaskDialogLayout::FindItem(int id) const
{
    for (const TaskDialogLayoutItem& item : items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

// Returns the first item with the role, or null. For radio buttons and buttons that is only the
// first of several.
const TaskDialogLayoutItem* TaskDialogLayout::FindRole(TaskDialogItemRole role) const
{
    for (const TaskDialogLayoutItem& item : items) {
        if (item.role == role)
            return &item;
    }
    return nullptr;
}

}  // namespace ZEL
