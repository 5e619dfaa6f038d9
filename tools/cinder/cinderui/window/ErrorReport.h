#pragma once
// An outcome the window tells the player about and reports to the maker's servers: the box's
// title and text, the run's result record (an empty one when the outcome is not a run), the
// number under which it is reported, and whether an error box is shown at all.
#include <QString>

#include "cinder/types/PatchResultInfo.h"

namespace ZEL {

struct ErrorReport {
    QString title;
    QString text;  // already translated
    PatchResultInfo result;
    int code = 0;         // an error number (1001, 2019, ...) or a result code
    bool showBox = true;  // ReportError only
};

}  // namespace ZEL
