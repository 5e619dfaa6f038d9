#pragma once
// The task dialog: one page at a time in a modal Qt window, built from a TaskDialogConfig.
// TaskDialogIndirect runs pages until one closes for another reason than a navigation; every
// navigation shows the next page in a new window (TDN_CREATED, then TDN_NAVIGATED).
#include <cstdint>
#include <string>

#include "VeskErrorHandler/dialog/TaskDialogConfig.h"
#include "VeskErrorHandler/dialog/TaskDialogLayout.h"
#include "VeskErrorHandler/dialog/TaskDialogPage.h"

namespace ZEL {

class TextMeasurer;

class TaskDialog {
public:
    // The one task dialog of the process.
    static TaskDialog& Instance();

    // Shows the page of the configuration and those it navigates to. S_OK after the dialog
    // has closed, with the outputs (each may be null): the command id that closed it, the
    // checked radio button (-1 = none) and the verification state. A failed preparation
    // returns its result before anything is shown and writes no output. Needs a QApplication.
    HRESULT Run(const TaskDialogConfig& config, int* button, int* radioButton, bool* verification);

    // Loads the texts and pictures of a page and lays it out.
    HRESULT Prepare(const TaskDialogConfig& config, TaskDialogPage& page) const;
    // The layout of a prepared page (texts, flags and icons) with the measurer in use.
    TaskDialogLayout Layout(const TaskDialogPage& page, const TextMeasurer& measurer) const;
    // The icon of a configuration's icon field by the rules of the main (32 pixels) or the
    // footer icon (16 pixels). A main icon that cannot be had is an error; a footer icon is
    // then simply absent.
    static HRESULT LoadIcon(const TaskDialogConfig& config, const TaskDialogIcon& icon, bool main,
                            const TaskDialogPage& page, QImage& image);

    // The text for measuring: without link markup, recognised only in upper case
    // ("<A HREF=...>" and "</A>"); the link text stays.
    static std::u16string ParseLinkMarkup(const std::u16string& text);

    // Texts by id are loaded in this language; Run takes it from the reporter's language.
    uint16_t GetResourceLanguage() const { return m_language; }
    // Measures with the given measurer instead of the fonts' metrics (null: the fonts').
    void SetTextMeasurer(const TextMeasurer* measurer) { m_measurer = measurer; }
    // Expansion animates unless switched off.
    void SetAnimationAllowed(bool allowed) { m_animationAllowed = allowed; }
    bool IsAnimationAllowed() const { return m_animationAllowed; }

private:
    uint16_t m_language = 0;
    const TextMeasurer* m_measurer = nullptr;
    bool m_animationAllowed = true;
};

// The entry point of the report flow: TaskDialog::Instance().Run.
HRESULT TaskDialogIndirect(const TaskDialogConfig& config, int* button, int* radioButton, bool* verification);

}  // namespace ZEL
