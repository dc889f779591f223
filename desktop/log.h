#pragma once
// The desktop integration's logging category, "radio.desktop".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
