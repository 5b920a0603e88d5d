// Filled by the window sources of app/ui, security/ui and device/ui.
