#pragma once

// From now on the text box inside an editable list or a number box takes
// the accessible name of its control when it is shown (what a screen reader
// says while the caret is in it). Once per program.
void NameInnerEditors();
