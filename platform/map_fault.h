// Copies out of read-only maps of files that another program may cut short at any moment.
//
// A page of a map that lies wholly past the end of its file raises SIGBUS when touched; the
// bytes past the end inside the file's last page read as zeros. A copy made here touches, after
// the bytes it copies, the first byte of the page that follows them (the probe): when that page
// is still in the file, every copied byte was too, and when it is not (or a copied page is
// gone), the fault is caught and the copy answers false, so that the caller reads the bytes
// from the file instead and sees exactly what a read sees (a short read past the end).
#pragma once

#include <cstddef>

namespace cf::platform {

// Copies length bytes from a map and then touches *probe; false, instead of a fault that
// ends the process, when either lies past the end of the mapped file.
bool copyFromMap(void* to, const void* from, size_t length, const void* probe);

// Installs the process's SIGBUS handler (on the stack that sigaltstack gave, when there is one):
// a fault inside copyFromMap goes back to it; every other one goes to `otherwise`, or, when
// that is nullptr, ends the process as SIGBUS does by default. Called by the fatal signal
// handler's installation, and by the first copy when nothing installed it before.
void handleBusFaults(void (*otherwise)(int signal));

}  // namespace cf::platform
