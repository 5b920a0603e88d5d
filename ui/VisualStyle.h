#pragma once
// The application's visual style: a Qt style sheet named "Aqua Light Slate" over the
// Fusion style.
#include <QString>

class QApplication;

inline constexpr const char* kVisualStyleName = "Aqua Light Slate";

// The style sheet of a style by name; empty for an unknown name.
QString StyleSheetByName(const QString& name);
// Applies the named style to the application; false for an unknown name (nothing changes).
bool ApplyVisualStyle(QApplication& application, const QString& name);
// The name of the style applied last ("" before any).
QString AppliedVisualStyle();
