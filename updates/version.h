#pragma once
// The program's own version text, compared as text with the published one (never as a
// number). The updates page shows it in its hidden label.

#include <QByteArrayView>

namespace updates {

inline constexpr char kOwnVersion[] = "4.9.1.0";

// Whether the published version text names this program's version: the whole body, exactly,
// so that a trailing line break makes it another version text.
inline bool isOwnVersion(QByteArrayView published) {
    return published == QByteArrayView(kOwnVersion);
}

}  // namespace updates
