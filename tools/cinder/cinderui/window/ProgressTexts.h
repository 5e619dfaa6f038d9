#pragma once
// The short texts of the launcher's progress displays (sizes, rates, time left, phase and
// result names) and the drop shadow that its labels and balloons carry. GUI thread; no state of their own.
#include <QString>
#include <QtGlobal>

class QWidget;

namespace ZEL {

// "0.5KB", "1.00MB", "10.0MB", "1.00GB": one or two decimals, no unit above GB. The numbers of
// these texts are written as the launcher's language writes them (VeskSettings::NumberLocale).
QString FormatFileSize(qint64 bytes);
QString FormatTransferRate(qint64 bytesPerSecond);
// A negative count means no estimate yet.
QString FormatTimeRemaining(int seconds);
// The name of a run's phase (0 to 11); empty for other values.
QString PhaseName(int phase);
QString PatchResultName(int result);
// Makes the widget's background translucent and gives it a black shadow, 2 pixels down and
// right; the widget owns the effect.
void AddDropShadow(QWidget* widget);

}  // namespace ZEL
