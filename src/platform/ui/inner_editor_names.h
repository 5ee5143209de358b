#pragma once

// From now on the parts Qt builds inside a control say what they are to a
// screen reader: the text box inside an editable list or a number box takes
// the accessible name of its control when it is shown (what a screen reader
// says while the caret is in it), and a tool bar's overflow button (shown
// when the bar is too narrow for its buttons) is named after its bar. Once
// per program.
void NameInnerControls();
