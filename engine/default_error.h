// The default error handler and the message line it composes.
#pragma once

#include <string>

#include "engine/error_launch.h"

namespace cf {

// Lets an open refused by a sharing violation and a failed append lock fail quietly (setting
// the network-error flag), answers 0 for a division by zero, and ends the program with the
// message for every other failure.
Value DEFERROR(ErrorObject& error);
// "Error DBCMD/2001  Area de trabajo no usada: DBSKIP" and the like.
std::string ERRORMESSAGE(const ErrorObject& error);
// Installs DEFERROR as the handler.
void ERRORSYS();

}  // namespace cf
