#include "engine/TavixGUI.h"

// Drawing comes with the display.
void TTavixGUI::Draw() {}
void TTavixGUI::ComputeMouseScale() {}
void TTavixGUIComponent::Draw() {}
void TTavixButton::Draw() {}
void TTavixEdit::Draw() {}
void TTavixBar::Draw() {}
void TTavixScrollBar::Draw() {}
