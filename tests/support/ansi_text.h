// "é" as the library's narrow texts hold it: in the thread's ANSI code page, which is UTF-8 in
// our Linux layer and 1252 under Wine for the English (United States) user the Windows test run
// pins (CodePage.AnsiPageIsTheOneTheTestsExpect checks it).
#ifndef TESTS_SUPPORT_ANSI_TEXT_H
#define TESTS_SUPPORT_ANSI_TEXT_H

#ifdef _WIN32
#define ANSI_E_ACUTE "\xE9"
#else
#define ANSI_E_ACUTE "\xC3\xA9"
#endif

#endif
