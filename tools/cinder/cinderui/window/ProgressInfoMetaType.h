#pragma once
// The progress record as a Qt meta type, for the queued signals that carry it.
#include <QMetaType>

#include "cinder/types/ProgressInfo.h"

Q_DECLARE_METATYPE(ProgressInfo)
