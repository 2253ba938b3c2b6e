#pragma once

// The month the desktop calendar shows, and the day of it that is remembered.
// Set to today when the Options form is created; changed by the month arrows and the commands
// that move the desktop calendar.
extern int ShownYear;
extern int ShownMonth; // 1 to 12
extern int ShownDay;
