// Font sizes of the window definitions are in device-independent pixels (1/96
// inch), as the windows were designed; Qt reads the definitions' sizes as
// points. These routines give the windows the sizes they were designed with.
#pragma once

class QWidget;

// The application's default font: the platform's UI family, 12 pixels.
void UseDefaultFormFont();

// Turns every font size set by a window definition inside `form` (the form
// included) from points into the same number of pixels.
void UseDefinitionFontSizes(QWidget* form);
