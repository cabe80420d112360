#pragma once
// The window's measures, title and settings' name, shared by the main
// window, the panels and the overview's window.

namespace tabulome::ui {

// The form is two pages of this size, one above the other.
inline constexpr int kPageHeight = 768;
inline constexpr int kPageWidth = 1007;
inline constexpr const char* kProgramTitle = "Tabulome v1.0";
// What the window keeps across runs (the folder searched last) is stored
// under these names, the user's own settings.
inline constexpr const char* kSettingsOrganization = "Tabulome";
inline constexpr const char* kSettingsApplication = "tabulome";

}  // namespace tabulome::ui
