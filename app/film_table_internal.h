// What the film table's files share among the files that open, check and rebuild them.
#pragma once

#include "app/film_table.h"
#include "engine/error_object.h"
#include "engine/failure_scope.h"

namespace cf::app {

// The five orders, made on the open work area from its records, in the bag of that name (nil:
// the table's own bag).
void createOrders(const Value& bag);

// A failure to open or read one of the film table's own files, which the catalogue settles
// itself instead of ending: an open that fails for any reason but another program holding
// the file, a short read, contents that are not what they should be, a missing order.
bool isFilmFileFailure(const ErrorObject& error);

// Which file a settled failure was about.
TableOutcome damageOf(const CaughtFailure& failure);

}  // namespace cf::app
