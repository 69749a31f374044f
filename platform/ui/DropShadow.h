// The drop shadow some controls of the window definitions carry: a soft dark
// shadow cast down and to the right. Decoration only.
#pragma once

class QWidget;

// Gives `control` its drop shadow; the control owns the effect.
void AddDropShadow(QWidget* control);
