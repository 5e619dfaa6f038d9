/*
 * Answers a page's text and icon lookups from the reporter's own string table through LoadTextIn
 * and from drawn pictures through TaskDialogIcons::Draw.
 */
#include "VeskErrorHandler/dialog/TaskDialogResources.h"

#include "VeskErrorHandler/dialog/TaskDialogIcons.h"
#include "VeskErrorHandler/texts/ReportTexts.h"

namespace ZEL {

// A function-local static, built on the first call.
const ReporterResources& ReporterResources::Get()
{
    static const ReporterResources resources;
    return resources;
}

bool ReporterResources::LoadString(uint16_t language, uint16_t id, std::u16string& text) const
{
    return LoadTextIn(language, id, text);
}

QImage ReporterResources::LoadIcon(uint16_t id, int size) const
{
    return TaskDialogIcons::Draw(id, size);
}

}  // namespace ZEL
