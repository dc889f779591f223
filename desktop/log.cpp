/*
 * Defines the lcDesktop logging category that desktop integration messages use.
 */
#include "desktop/log.h"

Q_LOGGING_CATEGORY(lcDesktop, "radio.desktop")
