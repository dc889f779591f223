#pragma once
// The video folder's log category, "radio.video"; libmpv's own messages are routed into it.

#include <QLoggingCategory>

namespace video {
Q_DECLARE_LOGGING_CATEGORY(lcVideo)
}
