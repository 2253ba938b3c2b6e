#include "app/CalendarState.h"

int ShownYear = 0;
int ShownMonth = 1;
int ShownDay = 1;
