#pragma once
// The program's own version text, compared as text with the published one (never as a
// number). The updates page shows it in its hidden label.

namespace updates {

inline constexpr char kOwnVersion[] = "4.9.1.0";

}  // namespace updates
