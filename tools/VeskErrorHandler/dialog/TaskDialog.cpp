/*
 * Turns a TaskDialogConfig into a prepared page and shows it: Run takes the reporter's language,
 * Prepare loads texts, button texts, drawn pictures, icons and fonts and then calls Layout, and a
 * TaskDialogWindow executes the page. A navigation hands back a new configuration, which the loop
 * prepares and shows in a fresh window. The singleton's language, measurer and animation switch
 * are shared by every page of a run, and Prepare reads m_language, so Run must set it before
 * preparing. Link markup is stripped only from the texts used for measuring; the shown texts keep
 * it.
 */
#include "VeskErrorHandler/dialog/TaskDialog.h"

#include <memory>

#include <QApplication>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "VeskErrorHandler/dialog/QtTextMeasurer.h"
#include "VeskErrorHandler/dialog/TaskDialogIcons.h"
#include "VeskErrorHandler/dialog/TaskDialogResources.h"
#include "VeskErrorHandler/dialog/TaskDialogWindow.h"
#include "VeskErrorHandler/texts/ReportLanguage.h"
#include "VeskErrorHandler/texts/ReportTextId.h"

namespace ZEL {
namespace {

// The & marks the mnemonic letter, which the measurer and controls handle as a prefix.
constexpr char16_t kDefaultExpandedControlText[] = u"Hide &details <<";
constexpr char16_t kDefaultCollapsedControlText[] = u"See &details >>";

const TaskDialogResources& ResourcesOf(const TaskDialogConfig& config)
{
    // Only texts fall back to the reporter's resources; LoadIcon uses config.instance directly and
    // skips resource icons when it is null.
    return config.instance != nullptr ? *config.instance : ReporterResources::Get();
}

// A text field as text: the string, or the string of its id in the page's language.
HRESULT LoadField(const TaskDialogConfig& config, uint16_t language, const TaskDialogText& field, std::u16string& out)
{
    // Cleared first so that a failed load leaves an empty string.
    out.clear();
    if (!field.IsId()) {
        out = field.GetString();
        return S_OK;
    }
    // An id that the resources lack is a failure, which stops Prepare.
    if (!ResourcesOf(config).LoadString(language, field.GetId(), out))
        return HresultFromError(kErrorResourceNameNotFound);
    return S_OK;
}

HRESULT LoadButtons(const TaskDialogConfig& config, uint16_t language, const std::vector<TaskDialogButton>& buttons,
                    std::vector<TaskDialogLayoutButton>& out)
{
    // The first failing button stops the loop; out then holds only the buttons before it.
    out.clear();
    for (const TaskDialogButton& button : buttons) {
        TaskDialogLayoutButton loaded;
        loaded.id = button.id;
        if (HRESULT result = LoadField(config, language, button.text, loaded.text); Failed(result))
            return result;
        out.push_back(std::move(loaded));
    }
    return S_OK;
}

std::u16string ExecutableFileName()
{
    // The default window title is the executable's name without its directory, e.g.
    // "/usr/bin/tool" gives "tool".
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdU16String();
}

QScreen* ScreenOf(const QWidget* owner)
{
    // Falls back to the primary screen, which may itself be null; Layout then uses a monitor width
    // of 0.
    if (owner != nullptr && owner->screen() != nullptr)
        return owner->screen();
    return QGuiApplication::primaryScreen();
}

}  // namespace

const QImage& TaskDialogPage::Picture(uint16_t id, int size) const
{
    // Returned by reference, so a static empty image gives out-of-range ids a reference that stays
    // valid.
    static const QImage kNone;
    if (id < kIconArrow || id > kIconInformation)
        return kNone;
    // The index is id - kIconArrow, e.g. kIconShield (10002) is slot 1. Sizes above 16 use the
    // 32-pixel pictures, whose arrow slots Prepare leaves null.
    return size > 16 ? icons32[id - kIconArrow] : icons16[id - kIconArrow];
}

TaskDialog& TaskDialog::Instance()
{
    // One instance for the process, so its language, measurer and animation setting persist
    // between runs.
    static TaskDialog dialog;
    return dialog;
}

std::u16string TaskDialog::ParseLinkMarkup(const std::u16string& text)
{
    // Case-sensitive, so lower-case tags are kept as text. E.g. u"See <A HREF=\"x\">log</A>."
    // gives "See log.": the opening tag up to its '>' is skipped, "log" is copied, and "</A>" is
    // dropped.
    static constexpr std::u16string_view kOpen = u"<A HREF=";
    static constexpr std::u16string_view kClose = u"</A>";
    std::u16string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        std::u16string_view rest = std::u16string_view(text).substr(at);
        if (rest.starts_with(kClose)) {
            // A closing tag is dropped even when no opening tag came before it.
            at += kClose.size();
        } else if (rest.starts_with(kOpen)) {
            size_t end = text.find(u'>', at + kOpen.size());
            // An opening tag without a '>' is kept verbatim with the rest of the text, and parsing
            // ends.
            if (end == std::u16string::npos) {
                out.append(rest);
                break;
            }
            at = end + 1;
        } else {
            out.push_back(text[at]);
            ++at;
        }
    }
    return out;
}

HRESULT TaskDialog::LoadIcon(const TaskDialogConfig& config, const TaskDialogIcon& icon, bool main,
                             const TaskDialogPage& page, QImage& image)
{
    const int size = main ? 32 : 16;
    const uint32_t handleFlag = main ? TDF_USE_HICON_MAIN : TDF_USE_HICON_FOOTER;
    image = QImage();
    // With the handle flag only the caller's QIcon counts, and a null handle gives no icon and
    // S_OK. The scaling forces exactly size x size, whatever size the pixmap comes back at.
    if ((config.flags & handleFlag) != 0) {
        if (!icon.handle.isNull())
            image = icon.handle.pixmap(size, size).toImage().scaled(size, size);
        return S_OK;
    }
    // Standard ids come before resources and are copied from the page's drawn pictures, so Prepare
    // must draw those before loading icons.
    if (uint16_t standard = TaskDialogIcons::FromStandardId(icon.id); standard != 0) {
        image = page.Picture(standard, size);
        return S_OK;
    }
    if (icon.id == 0 || config.instance == nullptr)
        return S_OK;
    image = config.instance->LoadIcon(icon.id, size);
    // Only a missing main icon is an error; for a footer icon this function always returns S_OK.
    if (image.isNull() && main)
        return HresultFromError(kErrorResourceNameNotFound);
    return S_OK;
}

HRESULT TaskDialog::Prepare(const TaskDialogConfig& config, TaskDialogPage& page) const
{
    // Reset first so that nothing from an earlier page carries over.
    page = TaskDialogPage();
    page.config = config;
    page.language = m_language;
    const TaskDialogResources& resources = ResourcesOf(config);

    // The common buttons read their texts from the resources when there.
    for (size_t row = 0; row < kTaskDialogCommonButtons.size(); ++row) {
        page.commonButtonTexts[row] = kTaskDialogCommonButtons[row].text;
        std::u16string text;
        // The text id of row r is kTextButtonOk + r, so the resource ids must follow the table's
        // order. A missing text keeps the table's default.
        if (resources.LoadString(m_language, static_cast<uint16_t>(kTextButtonOk + row), text))
            page.commonButtonTexts[row] = text;
    }

    // Draws all six pictures at 16 pixels, and at 32 pixels except for the two arrows. A null
    // picture is reported as out of memory.
    for (uint16_t id = kIconArrow; id <= kIconInformation; ++id) {
        const size_t index = id - kIconArrow;
        page.icons16[index] = TaskDialogIcons::Draw(id, 16);
        if (page.icons16[index].isNull())
            return E_OUTOFMEMORY;
        if (id != kIconArrow && id != kIconArrowHot) {
            page.icons32[index] = TaskDialogIcons::Draw(id, 32);
            if (page.icons32[index].isNull())
                return E_OUTOFMEMORY;
        }
    }

    // Pairs each text field of the configuration with its page string; the first failure returns.
    const std::pair<const TaskDialogText*, std::u16string*> fields[] = {
        {&config.windowTitle, &page.windowTitle},
        {&config.mainInstruction, &page.mainInstruction},
        {&config.content, &page.content},
        {&config.expandedInformation, &page.expandedInformation},
        {&config.expandedControlText, &page.expandedControlText},
        {&config.collapsedControlText, &page.collapsedControlText},
        {&config.verificationText, &page.verificationText},
        {&config.footer, &page.footer},
    };
    for (const auto& [field, out] : fields) {
        if (HRESULT result = LoadField(config, m_language, *field, *out); Failed(result))
            return result;
    }
    // The defaults are applied after loading, so an id that loads an empty string also gets them.
    if (page.windowTitle.empty())
        page.windowTitle = ExecutableFileName();
    if (page.expandedControlText.empty())
        page.expandedControlText = kDefaultExpandedControlText;
    if (page.collapsedControlText.empty())
        page.collapsedControlText = kDefaultCollapsedControlText;
    if (HRESULT result = LoadButtons(config, m_language, config.buttons, page.buttons); Failed(result))
        return result;
    if (HRESULT result = LoadButtons(config, m_language, config.radioButtons, page.radioButtons); Failed(result))
        return result;

    if (HRESULT result = LoadIcon(config, config.mainIcon, true, page, page.mainIcon); Failed(result))
        return result;
    // Its result is dropped because a footer icon never fails.
    LoadIcon(config, config.footerIcon, false, page, page.footerIcon);

    // Both fonts carry their size explicitly, so that a painter of a control with the other
    // font does not fill it in from there.
    page.normalFont = QApplication::font();
    // QFontInfo resolves the pixel size even when the application font is set in points. The large
    // font is 1.5 times as tall in whole pixels, e.g. 13 gives 39 / 2 = 19.
    const int pixels = QFontInfo(page.normalFont).pixelSize();
    page.normalFont.setPixelSize(pixels);
    page.largeFont = page.normalFont;
    page.largeFont.setPixelSize(pixels * 3 / 2);

    // A measurer from SetTextMeasurer replaces the font metrics; otherwise a temporary
    // QtTextMeasurer lives only for this call.
    if (m_measurer != nullptr) {
        page.layout = Layout(page, *m_measurer);
    } else {
        page.layout = Layout(page, QtTextMeasurer(page.normalFont, page.largeFont));
    }
    return S_OK;
}

TaskDialogLayout TaskDialog::Layout(const TaskDialogPage& page, const TextMeasurer& measurer) const
{
    const bool links = page.Has(TDF_ENABLE_HYPERLINKS);
    // With hyperlinks on, measuring uses the text without markup while the shown text keeps it;
    // without them both are the same.
    auto measuring = [links](const std::u16string& text) { return links ? ParseLinkMarkup(text) : text; };

    TaskDialogLayoutInput input;
    input.flags = page.config.flags;
    input.commonButtons = page.config.commonButtons;
    input.commonButtonTexts = page.commonButtonTexts;
    input.buttons = page.buttons;
    input.radioButtons = page.radioButtons;
    input.defaultButton = page.config.defaultButton;
    input.mainInstruction = page.mainInstruction;
    input.content = page.content;
    input.contentMeasure = measuring(page.content);
    input.expandedInformation = page.expandedInformation;
    input.expandedInformationMeasure = measuring(page.expandedInformation);
    input.expandedControlText = page.expandedControlText;
    input.collapsedControlText = page.collapsedControlText;
    input.verificationText = page.verificationText;
    input.footer = page.footer;
    input.footerMeasure = measuring(page.footer);
    input.hasMainIcon = !page.mainIcon.isNull();
    input.hasFooterIcon = !page.footerIcon.isNull();
    input.width = page.config.width;

    QScreen* screen = ScreenOf(page.config.parent);
    input.monitorWidth = screen != nullptr ? screen->geometry().width() : 0;
    // Dialog base units of the normal font: its average character width and its height.
    QFontMetrics metrics(page.normalFont);
    const int average =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The advance of the 52 letters divided by 26 is twice the average width, and (x + 1) / 2
    // rounds it, e.g. 364 pixels gives 364 / 26 = 14, then (14 + 1) / 2 = 7. Both units are kept
    // at least 1.
    input.baseWidth = std::max(1, (average / 26 + 1) / 2);
    input.baseHeight = std::max(1, metrics.height());
    return TaskDialogLayout::Compute(input, measurer);
}

HRESULT TaskDialog::Run(const TaskDialogConfig& config, int* button, int* radioButton, bool* verification)
{
    // Without a QApplication nothing is shown and no output is written.
    if (QApplication::instance() == nullptr)
        return E_UNEXPECTED;
    // The language is read again on every run, before the first Prepare uses it.
    m_language = ReportLanguage::GetId();
    TaskDialogConfig current = config;
    bool navigated = false;
    // The window of the page before stays until the next one exists, so that every page gets
    // a window of its own.
    std::unique_ptr<TaskDialogWindow> previous;
    for (;;) {
        TaskDialogPage page;
        if (HRESULT result = Prepare(current, page); Failed(result))
            return result;
        auto window = std::make_unique<TaskDialogWindow>(std::move(page), navigated, m_animationAllowed);
        // Reset only after the new window is built, so the old page's window is destroyed only
        // once its successor exists.
        previous.reset();
        window->Execute();
        // TakeNavigation fills current with the next page's configuration, which the loop prepares
        // next; every later window is told that it was navigated to.
        if (window->TakeNavigation(current)) {
            navigated = true;
            previous = std::move(window);
            continue;
        }
        // The outputs are written only when a page closes without navigating.
        if (button != nullptr)
            *button = window->GetPressedButton();
        if (radioButton != nullptr)
            *radioButton = window->GetRadioButton();
        if (verification != nullptr)
            *verification = window->GetVerification();
        return S_OK;
    }
}

HRESULT TaskDialogIndirect(const TaskDialogConfig& config, int* button, int* radioButton, bool* verification)
{
    // Every call goes through the one instance, sharing its measurer and animation setting.
    return TaskDialog::Instance().Run(config, button, radioButton, verification);
}

}  // namespace ZEL
