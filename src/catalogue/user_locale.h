// The user's locale, for the texts the library gives back for the user to read.
#ifndef CATALOGUE_USER_LOCALE_H
#define CATALOGUE_USER_LOCALE_H

#include <string>

// The decimal separator of the user's locale, asked for at each call, since the user may change
// it while the host runs. The C locale is left alone: it is the whole process's, and switching it
// would change how every other thread reads and prints numbers meanwhile.
std::string userDecimalSeparator();

// Every full stop of a number's text replaced by the user's decimal separator.
std::string withUserDecimalSeparator(const std::string& number);

#endif
