/*
 * Defines the category with warnings as its lowest default level, so its info messages stay hidden
 * unless logging rules enable them.
 */
#include "video/log.h"

namespace video {
Q_LOGGING_CATEGORY(lcVideo, "radio.video", QtWarningMsg)
}
