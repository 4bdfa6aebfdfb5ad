/*
 * A function-local static gives every caller the one notifier, built on the first call.
 */
#include "TBooksEvents.h"

TBooksEvents& BooksEvents() {
  static TBooksEvents events;
  return events;
}
