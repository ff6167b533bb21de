// Numbers read the way the C locale reads them, whatever locale the host has set: the script
// language and its texts always use a point for the decimals.
#ifndef BASE_C_NUMBERS_H
#define BASE_C_NUMBERS_H

double strtodC(const char* text, char** end);

#endif
