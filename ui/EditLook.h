#pragma once
// How a one-line edit keeps its look when code changes it after the window is built.
//
// The visual style draws read-only edits on a grey ground through an attribute selector
// ([readOnly="true"]); a style sheet evaluates such selectors when it polishes a widget,
// not when the property changes later. An edit made read-only at creation and editable
// afterwards (or the other way round) would keep its first look. KeepEditLook re-applies
// the style whenever the edit's read-only or enabled state changes, so the ground always
// matches the state.
//
// A read-only edit filled by code shows the start of its text: a text longer than the
// field (a public key of 132 characters) shows its beginning, not its end.
//
// The widget factory (WidgetFactory.h) calls KeepEditLook for every edit it makes.
class QLineEdit;

void KeepEditLook(QLineEdit* edit);
