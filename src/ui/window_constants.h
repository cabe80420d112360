#pragma once
// The window's measures and title, shared by the main window, the panels
// and the overview's window.

namespace tabulome::ui {

// The form is two pages of this size, one above the other.
inline constexpr int kPageHeight = 768;
inline constexpr int kPageWidth = 1007;
inline constexpr const char* kProgramTitle = "Tabulome v1.0";

}  // namespace tabulome::ui
