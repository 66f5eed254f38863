// The end of every print: the recorded document is shown in the print preview, from which the
// user prints it through the print dialog or goes back; a print that fails is reported in a
// message. The print dialog stays on for the next print.
#pragma once

namespace cf::app {

void previewAndPrint();

}  // namespace cf::app
